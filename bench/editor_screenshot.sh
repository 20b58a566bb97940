#!/bin/sh
# editor_screenshot.sh - shows traitpad's window under Xvfb and saves one PNG per tab.
# Usage: bench/editor_screenshot.sh [TRAITPAD [OUTDIR]]
#   TRAITPAD defaults to build/editor/traitpad, OUTDIR to build/screenshots.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
traitpad=${1:-$here/build/editor/traitpad}
outdir=${2:-$here/build/screenshots}
mkdir -p "$outdir"
n=0
for tab in search evaluation piece_values; do
    # 96 dpi, as on the desktop the window was laid out for.
    xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
        env QT_QPA_PLATFORM=xcb "$traitpad" --screenshot "$outdir/traitpad_$tab.png" --tab $n
    echo "$outdir/traitpad_$tab.png"
    n=$((n + 1))
done
