#!/usr/bin/env node
// extract_positions.mjs - positions with their game result from PGN games, for the tuner.
//
//   node bench/tuner/extract_positions.mjs GAMES.pgn... > positions.txt
//        [--skip-plies 8] [--match-dir ../shared/tools/match]
//
// Each output line is "FEN;RESULT;GAME": RESULT the game's score for white (1, 0.5, 0),
// GAME the game's number from 0 (the tuner holds out whole games).
// A position is kept when
//   - it is at least --skip-plies plies after the game's start position (the opening),
//   - the side to move is not in check,
//   - the move played from it is neither a capture nor a promotion, and the move that led
//     to it was not a capture (a recapture would be pending),
//   - the game ended with a result (1-0, 0-1, 1/2-1/2).
// The tuner drops, on top of these, positions where the side to move has a capture or a
// promotion with a positive exchange gain. Moves are replayed with chess.js, the match
// runner's referee (found beside the repository, or with --match-dir).
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
let matchDir = null;
let skipPlies = 8;
const files = [];
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--skip-plies")
        skipPlies = Number(argv[++i]);
    else if (argv[i] === "--match-dir")
        matchDir = path.resolve(argv[++i]);
    else
        files.push(argv[i]);
}
if (!files.length || !Number.isInteger(skipPlies) || skipPlies < 0) {
    process.stderr.write("usage: extract_positions.mjs [--skip-plies N] [--match-dir DIR] GAMES.pgn...\n");
    process.exit(2);
}
if (!matchDir) {
    // ../shared/tools/match beside the repository, or beside the main repository of a worktree.
    const roots = [root];
    try {
        const common = execFileSync("git", ["-C", root, "rev-parse", "--git-common-dir"],
            { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
        if (common)
            roots.push(path.dirname(path.resolve(root, common)));
    } catch {
        // not a git checkout: the repository's own neighbour only
    }
    const tries = roots.map(r => path.resolve(r, "..", "shared", "tools", "match"));
    matchDir = tries.find(d => fs.existsSync(path.join(d, "match.mjs"))) ?? tries[0];
}
const chessPath = path.join(matchDir, "node_modules", "chess.js", "dist", "esm", "chess.js");
if (!fs.existsSync(chessPath)) {
    process.stderr.write(`chess.js not found under ${matchDir} (give --match-dir)\n`);
    process.exit(2);
}
const { Chess } = await import(pathToFileURL(chessPath).href);

const scoreOf = { "1-0": "1", "0-1": "0", "1/2-1/2": "0.5" };
let games = 0, kept = 0, bad = 0;
const out = [];
for (const file of files) {
    const text = fs.readFileSync(file, "utf8");
    for (const record of text.split(/\n(?=\[Event )/)) {
        if (!record.trim())
            continue;
        const result = /\[Result "([^"]*)"\]/.exec(record);
        if (!result || !(result[1] in scoreOf))
            continue;
        const score = scoreOf[result[1]];
        // The movetext without comments, variations, move numbers and the result.
        const fen = /\[FEN "([^"]*)"\]/.exec(record);
        const movetext = record.replace(/^\[.*\]\s*$/gm, "").replace(/\{[^}]*\}/g, " ")
            .replace(/\([^)]*\)/g, " ").replace(/\$\d+/g, " ").replace(/\d+\.(\.\.)?/g, " ")
            .replace(/(1-0|0-1|1\/2-1\/2|\*)\s*$/, " ");
        const replay = new Chess(fen ? fen[1] : undefined);
        const moves = [];
        const positions = [];
        try {
            for (const san of movetext.split(/\s+/).filter(Boolean)) {
                positions.push({ fen: replay.fen(), check: replay.inCheck() });
                moves.push(replay.move(san));
            }
        } catch {
            bad++;
            continue;
        }
        games++;
        let lastWasCapture = false;
        moves.forEach((m, ply) => {
            const quietMove = !m.captured && !m.promotion;
            if (ply >= skipPlies && quietMove && !lastWasCapture && !positions[ply].check) {
                out.push(`${positions[ply].fen};${score};${games - 1}`);
                kept++;
            }
            lastWasCapture = !!m.captured;
        });
    }
}
process.stdout.write(out.join("\n") + (out.length ? "\n" : ""));
process.stderr.write(`${games} games, ${kept} positions${bad ? `, ${bad} unreadable games` : ""}\n`);
