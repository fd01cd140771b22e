#!/usr/bin/env python3
"""Independent reference values for the method-comparison tests (mpmath, 40 digits).

Run: python3 tests/stats/make_agreement_references.py > tests/stats/agreement_reference_data.ipp

Every value is computed from the textbook definition, directly: the Deming line and each of its
leave-one-out lines from their own sums, the weighted Deming iteration as Linnet gives it, every
Passing-Bablok angle listed and sorted, exact Student and normal quantiles. The inputs are the
doubles the tests hold (each decimal literal read as the double it denotes).
"""
import mpmath as mp

mp.mp.dps = 40
Z975 = mp.sqrt(2) * mp.erfinv(mp.mpf("0.95"))


def exact(values):
    return [mp.mpf(float(v)) for v in values]


def t975(df):
    df = mp.mpf(df)
    # The upper 2.5 % point: the regularized incomplete beta form of the two-tailed p is 0.05.
    p = lambda t: mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + t * t), regularized=True) - mp.mpf("0.05")
    return mp.findroot(p, mp.mpf(2))


def mean(v):
    return mp.fsum(v) / len(v)


def deming_line(x, y, lam, w=None):
    if w is None:
        w = [mp.mpf(1)] * len(x)
    sw = mp.fsum(w)
    mx = mp.fsum(a * b for a, b in zip(w, x)) / sw
    my = mp.fsum(a * b for a, b in zip(w, y)) / sw
    u = mp.fsum(c * (a - mx) ** 2 for a, c in zip(x, w))
    q = mp.fsum(c * (b - my) ** 2 for b, c in zip(y, w))
    p = mp.fsum(c * (a - mx) * (b - my) for a, b, c in zip(x, y, w))
    b1 = (lam * q - u + mp.sqrt((u - lam * q) ** 2 + 4 * lam * p * p)) / (2 * lam * p)
    return my - b1 * mx, b1


def jackknife(theta, without, t):
    n = len(without)
    pseudo = [n * theta - (n - 1) * v for v in without]
    m = mean(pseudo)
    se = mp.sqrt(mp.fsum((d - m) ** 2 for d in pseudo) / (n - 1)) / mp.sqrt(n)
    return theta, theta - t * se, theta + t * se, se


def line_limits(full, lines, levels, t):
    out = {"slope": jackknife(full[1], [b for a, b in lines], t),
           "intercept": jackknife(full[0], [a for a, b in lines], t)}
    for c in levels:
        bias = lambda a, b: a + (b - 1) * c
        out["bias%s" % c] = jackknife(bias(*full), [bias(a, b) for a, b in lines], t)
    return out


def deming_jackknife(x, y, lam, levels):
    n = len(x)
    full = deming_line(x, y, lam)
    lines = [deming_line(x[:i] + x[i + 1:], y[:i] + y[i + 1:], lam) for i in range(n)]
    return line_limits(full, lines, levels, t975(n - 2))


def weighted_iteration(x, y, lam, start):
    a, b = start
    rounds = 0
    while rounds < 30:
        w = []
        for xi, yi in zip(x, y):
            d = yi - (a + b * xi)
            xh = xi + lam * b * d / (1 + lam * b * b)
            yh = yi - d / (1 + lam * b * b)
            w.append(1 / ((xh + lam * yh) / (1 + lam)) ** 2)
        na, nb = deming_line(x, y, lam, w)
        rounds += 1
        done = abs(na - a) < mp.mpf("1e-6") and abs(nb - b) < mp.mpf("1e-6")
        a, b = na, nb
        if done:
            return (a, b), rounds, True
    return (a, b), rounds, False


def weighted_deming(x, y, lam, levels):
    n = len(x)
    full, rounds, converged = weighted_iteration(x, y, lam, deming_line(x, y, lam))
    # Each leave-one-out iteration starts at the line of all points.
    lines = [weighted_iteration(x[:i] + x[i + 1:], y[:i] + y[i + 1:], lam, full)[0] for i in range(n)]
    out = line_limits(full, lines, levels, t975(n - 2))
    out["rounds"] = rounds
    out["converged"] = converged
    return out


def median(v):
    v = sorted(v)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def passing_bablok(x, y):
    n = len(x)
    pairs = [(i, j) for i in range(n) for j in range(i + 1, n)]
    s = sum(mp.sign((x[j] - x[i]) * (y[j] - y[i])) for i, j in pairs)
    tau_positive = s > 0
    angles = []
    for i, j in pairs:
        if x[i] != x[j]:
            angles.append(mp.atan((y[j] - y[i]) / (x[j] - x[i])))
        elif y[i] != y[j]:
            angles.append(mp.pi / 2 if tau_positive else -mp.pi / 2)
    angles.sort()
    big_n = len(angles)
    q = mp.pi / 4
    if tau_positive:
        k = sum(1 for a in angles if a <= -q) + sum(1 for a in angles if a < -q)
    else:
        k = -(sum(1 for a in angles if a >= q) + sum(1 for a in angles if a > q))

    def pick(m):
        if m % 2:
            r = (m + 1) // 2
            return mp.tan(angles[r - 1]) if 1 <= r <= big_n else None
        r = m // 2
        return mp.tan((angles[r - 1] + angles[r]) / 2) if 1 <= r and r + 1 <= big_n else None

    c = int(mp.nint(Z975 * mp.sqrt(mp.mpf(n * (n - 1) * (2 * n + 5)) / 18)))
    b, lo, hi = pick(big_n + k), pick(big_n - c + k), pick(big_n + c + k)
    icpt = lambda slope: None if slope is None else median([yi - slope * xi for xi, yi in zip(x, y)])
    return {"N": big_n, "K": k, "C": c, "tau": tau_positive,
            "slope": (b, lo, hi), "intercept": (icpt(b), icpt(hi), icpt(lo))}


def cusum(x, y, a, b):
    fitted = [a + b * xi for xi in x]
    above = sum(1 for yi, f in zip(y, fitted) if yi > f)
    below = sum(1 for yi, f in zip(y, fitted) if yi < f)
    score = [mp.sqrt(mp.mpf(below) / above) if yi > f else (-mp.sqrt(mp.mpf(above) / below) if yi < f else 0)
             for yi, f in zip(y, fitted)]
    d = [(yi + xi / b - a) / mp.sqrt(1 + 1 / b ** 2) for xi, yi in zip(x, y)]
    order = sorted(range(len(x)), key=lambda i: d[i])
    run, largest = mp.mpf(0), mp.mpf(0)
    for i in order:
        run += score[i]
        largest = max(largest, abs(run))
    critical = mp.mpf("1.36") * mp.sqrt(below + 1)
    return above, below, largest, critical


def bland_altman(x, y, percent):
    n = len(x)
    m = [(a + b) / 2 for a, b in zip(x, y)]
    d = [b - a for a, b in zip(x, y)]
    if percent:
        d = [100 * di / mi for di, mi in zip(d, m)]
    bias = mean(d)
    s = mp.sqrt(mp.fsum((v - bias) ** 2 for v in d) / (n - 1))
    t = t975(n - 1)
    half_bias = t * s / mp.sqrt(n)
    half_limit = t * s * mp.sqrt(mp.mpf(1) / n + mp.mpf("1.96") ** 2 / (2 * (n - 1)))
    lower, upper = bias - mp.mpf("1.96") * s, bias + mp.mpf("1.96") * s
    mm, md = mean(m), mean(d)
    smm = mp.fsum((a - mm) ** 2 for a in m)
    slope = mp.fsum((a - mm) * (b - md) for a, b in zip(m, d)) / smm
    res = mp.fsum((b - md - slope * (a - mm)) ** 2 for a, b in zip(m, d))
    se = mp.sqrt(res / (n - 2) / smm)
    tt = slope / se
    p = mp.betainc(mp.mpf(n - 2) / 2, mp.mpf(1) / 2, 0, (n - 2) / (n - 2 + tt * tt), regularized=True)
    t2 = t975(n - 2)
    return {"bias": (bias, bias - half_bias, bias + half_bias), "sd": s,
            "lower": (lower, lower - half_limit, lower + half_limit),
            "upper": (upper, upper - half_limit, upper + half_limit),
            "trend": (slope, slope - t2 * se, slope + t2 * se), "trendP": p}


def concordance(x, y):
    n = len(x)
    mx, my = mean(x), mean(y)
    sx2 = mp.fsum((a - mx) ** 2 for a in x) / n
    sy2 = mp.fsum((b - my) ** 2 for b in y) / n
    sxy = mp.fsum((a - mx) * (b - my) for a, b in zip(x, y)) / n
    rc = 2 * sxy / (sx2 + sy2 + (mx - my) ** 2)
    r = sxy / mp.sqrt(sx2 * sy2)
    u = (mx - my) / mp.sqrt(mp.sqrt(sx2 * sy2))
    var = ((1 - r ** 2) * rc ** 2 / ((1 - rc ** 2) * r ** 2) + 2 * rc ** 3 * (1 - rc) * u ** 2 / (r * (1 - rc ** 2) ** 2)
           - rc ** 4 * u ** 4 / (2 * r ** 2 * (1 - rc ** 2) ** 2)) / (n - 2)
    z = mp.atanh(rc)
    h = Z975 * mp.sqrt(var)
    return rc, mp.tanh(z - h), mp.tanh(z + h), r, rc / r


def num(v):
    if v is None:
        return "kNone"
    return mp.nstr(v, 17, min_fixed=-30, max_fixed=30) if v != 0 else "0.0"


def array(name, values):
    return "inline const std::vector<double> %s = {%s};" % (name, ", ".join(repr(float(v)) for v in values))


DATA = {
    # Bland & Altman (1986) PEFR, first readings: Wright meter (x) and mini meter (y).
    "kWright": [494, 395, 516, 434, 476, 557, 413, 442, 650, 433, 417, 656, 267, 478, 178, 423, 427],
    "kMini": [512, 430, 520, 428, 500, 600, 364, 380, 658, 445, 432, 626, 260, 477, 259, 350, 451],
    # A laboratory comparison over two decades with errors proportional to the level.
    "kLabX": [1.2, 2.5, 3.1, 4.8, 5.5, 7.3, 8.9, 10.4, 12.7, 15.2, 18.8, 22.5, 27.3, 33.1, 40.6, 49.8,
              61.2, 75.5, 92.4, 113.7],
    "kLabY": [1.3, 2.4, 3.4, 4.6, 6.1, 7.0, 9.8, 10.9, 12.1, 16.5, 19.9, 21.4, 29.0, 34.8, 43.1, 47.9,
              65.3, 79.8, 97.1, 120.4],
    # Passing & Bablok's shape: six points.
    "kSixX": [1, 2, 3, 4, 5, 6],
    "kSixY": [2, 1.2, 4.1, 3.5, 6.3, 3],
    # Ties in x (vertical pairs, +pi/2) and one repeated point (skipped).
    "kTiesX": [1, 2, 2, 3, 4, 4, 4, 5, 6, 7, 7, 8],
    "kTiesY": [1.5, 2, 3, 2.5, 4, 5, 4, 6.5, 6, 8, 7, 9],
    # One slope of exactly -1: at -pi/4, so counted once by <= and not by <, an odd offset.
    "kMinusOneX": [0, 1, 2, 3, 4, 5, 6, 7, 8],
    "kMinusOneY": [0, 2, 1, 3, 5, 5.5, 6, 8, 7.5],
    # A falling relation with ties in x (-pi/2) and slopes of exactly +1 (tau < 0, odd offset).
    "kFallingX": [1, 2, 3, 3, 4, 5, 6, 6, 7, 8],
    "kFallingY": [9, 8.5, 9.5, 7.5, 6, 7, 4, 3, 3.5, 1],
    # Kendall's tau exactly 0, with one vertical pair (which then counts as -pi/2).
    "kFlatX": [1, 2, 3, 4, 5, 3],
    "kFlatY": [1, 2, 3, 2, 1, 5],
    # The cumulative-sum example (least-squares line: largest |cusum| 2).
    "kCusumX": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
    "kCusumY": [1, 3, 2, 4, 6, 5, 7, 9, 8, 10],
}
LEVELS = [5, 20, 100]

print("// Generated by tests/stats/make_agreement_references.py (mpmath, 40 digits); do not edit.")
print("// kNone marks a limit whose rank lies outside the angles.")
for k, v in DATA.items():
    print(array(k, v))
print("inline const std::vector<double> kLabLevels = {5, 20, 100};")
X = {k: exact(v) for k, v in DATA.items()}


def triple(name, t):
    print("inline constexpr Expected %s = {%s, %s, %s};" % (name, num(t[0]), num(t[1]), num(t[2])))


for label, xs, ys, lam in (("kDemingPefr", "kWright", "kMini", 1), ("kDemingLab", "kLabX", "kLabY", 1),
                           ("kDemingLabRatio", "kLabX", "kLabY", mp.mpf(2.5))):
    r = deming_jackknife(X[xs], X[ys], lam, LEVELS)
    print("// %s: Deming line of %s on %s, lambda %s, jackknife limits." % (label, ys, xs, lam))
    for key in ("slope", "intercept", "bias5", "bias20", "bias100"):
        triple("%s_%s" % (label, key), r[key])
    print("inline constexpr double %s_slopeSe = %s;" % (label, num(r["slope"][3])))

r = weighted_deming(X["kLabX"], X["kLabY"], 1, LEVELS)
print("// kWeightedLab: weighted Deming (constant CV) of kLabY on kLabX, lambda 1.")
for key in ("slope", "intercept", "bias5", "bias20", "bias100"):
    triple("kWeightedLab_%s" % key, r[key])
print("inline constexpr int kWeightedLab_rounds = %d;" % r["rounds"])
print("inline constexpr bool kWeightedLab_converged = %s;" % ("true" if r["converged"] else "false"))

for label, xs, ys in (("kPbSix", "kSixX", "kSixY"), ("kPbTies", "kTiesX", "kTiesY"),
                      ("kPbMinusOne", "kMinusOneX", "kMinusOneY"), ("kPbFalling", "kFallingX", "kFallingY"),
                      ("kPbFlat", "kFlatX", "kFlatY"), ("kPbLab", "kLabX", "kLabY")):
    r = passing_bablok(X[xs], X[ys])
    print("// %s: Passing-Bablok of %s on %s: N %d, K %d, C %d, tau %s." % (label, ys, xs, r["N"], r["K"], r["C"],
                                                                         "positive" if r["tau"] else "not positive"))
    print("inline constexpr PassingBablokCounts %s_counts = {%d, %d, %d, %s};" % (
        label, r["N"], r["K"], r["C"], "true" if r["tau"] else "false"))
    triple("%s_slope" % label, r["slope"])
    triple("%s_intercept" % label, r["intercept"])

# The cusum example with its least-squares line, and the lab data with their Passing-Bablok line.
cx, cy = X["kCusumX"], X["kCusumY"]
mx, my = mean(cx), mean(cy)
b = mp.fsum((a - mx) * (c - my) for a, c in zip(cx, cy)) / mp.fsum((a - mx) ** 2 for a in cx)
a = my - b * mx
for label, xs, ys, line in (("kCusumLeastSquares", cx, cy, (a, b)),
                            ("kCusumLab", X["kLabX"], X["kLabY"],
                             (passing_bablok(X["kLabX"], X["kLabY"])["intercept"][0],
                              passing_bablok(X["kLabX"], X["kLabY"])["slope"][0]))):
    above, below, largest, critical = cusum(xs, ys, *line)
    print("inline constexpr CusumExpected %s = {%s, %s, %d, %d, %s, %s};" % (
        label, num(line[0]), num(line[1]), above, below, num(largest), num(critical)))

for label, percent in (("kBlandAltmanPefr", False), ("kBlandAltmanPefrPercent", True)):
    r = bland_altman(X["kWright"], X["kMini"], percent)
    for key in ("bias", "lower", "upper", "trend"):
        triple("%s_%s" % (label, key), r[key])
    print("inline constexpr double %s_sd = %s;" % (label, num(r["sd"])))
    print("inline constexpr double %s_trendP = %s;" % (label, num(r["trendP"])))
for label, xs, ys in (("kConcordancePefr", "kWright", "kMini"), ("kConcordanceLab", "kLabX", "kLabY")):
    rc, lo, hi, r, cb = concordance(X[xs], X[ys])
    triple(label, (rc, lo, hi))
    print("inline constexpr double %s_r = %s;" % (label, num(r)))
    print("inline constexpr double %s_cb = %s;" % (label, num(cb)))
print("inline constexpr double kStudent975[][2] = {%s};" % ", ".join(
    "{%d, %s}" % (df, num(t975(df))) for df in (1, 2, 3, 5, 10, 15, 30, 100, 4093)))
print("inline constexpr double kNormal975 = %s;" % num(Z975))
