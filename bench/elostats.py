"""Elo arithmetic for paired games: score to Elo, the pentanomial and trinomial estimates with
their 95% intervals, and the generalized sequential probability ratio test (GSPRT).

A pair is the two games of one opening with the colours swapped; its score (0, 1/4, 1/2, 3/4
or 1 per game) counts into one of five classes, the pentanomial. Its variance holds the
correlation of the two games, so the interval is narrower and honest where the trinomial one
(each game on its own) is too wide.

The test is the one fishtest uses in its "logistic" form: elo0 and elo1
are logistic Elo differences (score s = 1 / (1 + 10^(-elo/400))). For each hypothesis the
distribution of the outcomes that is the likeliest given the observed frequencies and has
the hypothesis's expected score is found (maximum likelihood under a mean constraint), and
the log-likelihood ratio of the two is the statistic (Van den Bergh, "A generalized SPRT").
"""
import math

PENTA_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)
TRI_SCORES = (0.0, 0.5, 1.0)
Z95 = 1.959964


def score_of_elo(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def elo_of_score(s):
    if s <= 0.0:
        return -math.inf
    if s >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / s - 1.0)


def bounds(alpha, beta):
    """The LLR bounds (lower: accept H0, upper: accept H1)."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def pentanomial(pairs):
    """Counts of pair scores 0, 1/2, 1, 3/2, 2 (A's points in the two games) from a list of
    (points of game 1, points of game 2)."""
    counts = [0] * 5
    for a, b in pairs:
        counts[int(round(2 * (a + b)))] += 1
    return counts


def mean_sd(counts, scores):
    n = sum(counts)
    if not n:
        return None, None
    mu = sum(c * a for c, a in zip(counts, scores)) / n
    var = sum(c * (a - mu) ** 2 for c, a in zip(counts, scores)) / n
    return mu, math.sqrt(var)


def elo_interval(counts, scores=PENTA_SCORES):
    """(Elo, lower 95% bound, upper 95% bound) from outcome counts; None without games."""
    mu, sd = mean_sd(counts, scores)
    if mu is None:
        return None
    se = sd / math.sqrt(sum(counts))
    return elo_of_score(mu), elo_of_score(mu - Z95 * se), elo_of_score(mu + Z95 * se)


def _mle(p, scores, s):
    """The distribution nearest to p (in likelihood) with mean s: p_i / (1 + x (a_i - s)),
    x the root of sum p_i (a_i - s) / (1 + x (a_i - s)) = 0 (a decreasing function of x)."""
    d = [a - s for a in scores]
    lo = -1.0 / max(d) + 1e-12
    hi = 1.0 / -min(d) - 1e-12

    def f(x):
        return sum(pi * di / (1.0 + x * di) for pi, di in zip(p, d))

    for _ in range(100):
        mid = (lo + hi) / 2.0
        if f(mid) > 0:
            lo = mid
        else:
            hi = mid
    x = (lo + hi) / 2.0
    q = [pi / (1.0 + x * di) for pi, di in zip(p, d)]
    t = sum(q)
    return [qi / t for qi in q]


def llr(counts, elo0, elo1, scores=PENTA_SCORES):
    """Log-likelihood ratio of H1 (Elo = elo1) against H0 (Elo = elo0), logistic Elo."""
    n = sum(counts)
    if not n:
        return 0.0
    # Classes not seen yet get a tiny weight, so that the constrained distributions exist.
    reg = [c if c else 1e-3 for c in counts]
    t = sum(reg)
    p = [c / t for c in reg]
    p0 = _mle(p, scores, score_of_elo(elo0))
    p1 = _mle(p, scores, score_of_elo(elo1))
    return n * sum(pi * math.log(a / b) for pi, a, b in zip(p, p1, p0))


def fmt_elo(iv):
    """"+12.3 [-4.0, +28.9]" for an elo_interval result."""
    if iv is None:
        return "-"

    def f(x):
        return f"{x + 0.0:+.1f}" if math.isfinite(x) else ("+inf" if x > 0 else "-inf")

    return f"{f(iv[0])} [{f(iv[1])}, {f(iv[2])}]"
