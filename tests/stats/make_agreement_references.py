#!/usr/bin/env python3
"""Independent reference values for the method-comparison tests (mpmath, 40 digits).

Run: python3 tests/stats/make_agreement_references.py > tests/stats/agreement_reference_data.ipp

Every value is computed from the textbook definition, directly: the Deming line and each of its
leave-one-out lines from their own sums, the weighted Deming iteration as Linnet gives it, every
Passing-Bablok angle listed and sorted, exact Student and normal quantiles. The inputs are the
doubles the tests hold (each decimal literal read as the double it denotes).
"""
import random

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
    if p == 0:
        # No covariance: the horizontal line where x spreads more, else no direction at all.
        return (my, mp.mpf(0)) if lam * q < u else None
    b1 = (lam * q - u + mp.sqrt((u - lam * q) ** 2 + 4 * lam * p * p)) / (2 * lam * p)
    return my - b1 * mx, b1


def jackknife(theta, without, t):
    n = len(without)
    pseudo = [n * theta - (n - 1) * v for v in without]
    m = mean(pseudo)
    se = mp.sqrt(mp.fsum((d - m) ** 2 for d in pseudo) / (n - 1)) / mp.sqrt(n)
    return theta, theta - t * se, theta + t * se, se


def line_limits(full, lines, levels, t):
    if any(line is None for line in lines):
        # A line without one of the points is not defined: no limits.
        out = {"slope": (full[1], None, None, None), "intercept": (full[0], None, None, None)}
        for c in levels:
            out["bias%s" % c] = (full[0] + (full[1] - 1) * c, None, None, None)
        return out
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


def weighted_iteration(x, y, lam, start, scale=None, old_rule=False):
    """Linnet's iteration. The rule of the program: settled when a refit moves the fitted values
    at both ends of the x range of all points by at most 1e-12 of their largest |y|; old_rule:
    the published tables' rule, both coefficients changing by less than 1e-6."""
    a, b = start
    xlo, xhi, ymax = scale if scale else (min(x), max(x), max(abs(v) for v in y))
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
        if old_rule:
            done = abs(na - a) < mp.mpf("1e-6") and abs(nb - b) < mp.mpf("1e-6")
        else:
            allowed = mp.mpf("1e-12") * ymax
            done = abs((na - a) + (nb - b) * xlo) <= allowed and abs((na - a) + (nb - b) * xhi) <= allowed
        a, b = na, nb
        if done:
            return (a, b), rounds, True
    return (a, b), rounds, False


def weighted_deming(x, y, lam, levels, old_rule=False):
    n = len(x)
    scale = (min(x), max(x), max(abs(v) for v in y))
    full, rounds, converged = weighted_iteration(x, y, lam, deming_line(x, y, lam), scale, old_rule)
    # Each leave-one-out iteration starts at the line of all points.
    lines = [weighted_iteration(x[:i] + x[i + 1:], y[:i] + y[i + 1:], lam, full, scale, old_rule)[0]
             for i in range(n)]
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
    # Every slope (a vertical pair: +-infinity, its angle +-pi/2), sorted.
    slopes = []
    for i, j in pairs:
        if x[i] != x[j]:
            slopes.append((y[j] - y[i]) / (x[j] - x[i]))
        elif y[i] != y[j]:
            slopes.append(mp.inf if tau_positive else -mp.inf)
    slopes.sort()
    angles = [mp.pi / 2 * mp.sign(v) if mp.isinf(v) else mp.atan(v) for v in slopes]
    big_n = len(angles)
    if all(mp.isinf(v) for v in slopes):
        # Every x equal: no line of y on x.
        return {"N": big_n, "K": 0, "C": 0, "tau": tau_positive,
                "slope": (None, None, None), "intercept": (None, None, None)}
    q = mp.pi / 4
    if tau_positive:
        k = sum(1 for a in angles if a <= -q) + sum(1 for a in angles if a < -q)
    else:
        k = -(sum(1 for a in angles if a >= q) + sum(1 for a in angles if a > q))

    def pick(m):
        if m % 2:
            r = (m + 1) // 2
            return slopes[r - 1] if 1 <= r <= big_n else None
        r = m // 2
        if not (1 <= r and r + 1 <= big_n):
            return None
        if slopes[r - 1] == slopes[r]:
            return slopes[r]
        return mp.tan((angles[r - 1] + angles[r]) / 2)

    c = int(mp.nint(Z975 * mp.sqrt(mp.mpf(n * (n - 1) * (2 * n + 5)) / 18)))
    b, lo, hi = pick(big_n + k), pick(big_n - c + k), pick(big_n + c + k)
    # A vertical line has no intercept.
    icpt = lambda slope: None if slope is None or mp.isinf(slope) else median([yi - slope * xi for xi, yi in zip(x, y)])
    return {"N": big_n, "K": k, "C": c, "tau": tau_positive,
            "slope": (b, lo, hi), "intercept": (icpt(b), icpt(hi), icpt(lo))}


def cusum(x, y, a, b):
    fitted = [a + b * xi for xi in x]
    above = sum(1 for yi, f in zip(y, fitted) if yi > f)
    below = sum(1 for yi, f in zip(y, fitted) if yi < f)
    score = [mp.sqrt(mp.mpf(below) / above) if yi > f else (-mp.sqrt(mp.mpf(above) / below) if yi < f else 0)
             for yi, f in zip(y, fitted)]
    if above + below == 0:
        score = [0] * len(x)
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
    if mp.isinf(v):
        return "kInf" if v > 0 else "-kInf"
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

# Sheets drawn from Python's own generator with fixed seeds (the doubles are printed).
# Slope near -1/lambda (lambda 1), n = 65, drawn once (t ~ U(1, 10), x = t + N(0, 0.3),
# y = 22 - t + N(0, 0.3)): the weight family's factor 1 + lambda*b1 changes sign between
# leave-one-out lines, where the series of the program gives up and the direct iteration holds.
DATA["kNearMinusOneX"] = [2.1604895727932267, 1.3952651475043407, 5.2741373835505598, 6.75233671481418, 7.9826772109325956, 3.5221312861656213, 4.9928121939633456, 7.1769013212650812, 3.9542210988001121, 6.685840492824104, 5.3964653131654963, 6.2881315254421519, 1.5294364211730078, 3.2377161330996538, 5.6897323983310129, 5.9586220545103217, 0.73131893390071356, 1.4001684970784405, 9.4294317888871486, 1.4514713776988162, 7.8825441467382715, 5.526222961564013, 6.9076714680078268, 8.1322214824843151, 8.0630789475982727, 4.7814512990406488, 7.8235069281608283, 8.114324821194943, 9.3519593020514442, 8.7957339479561352, 9.5332944366920245, 4.9622788630651788, 6.5466293104162183, 4.813392276885299, 6.6688276146786434, 8.0329200076442344, 7.5595954319098215, 4.8398229215722539, 5.4011552877327302, 4.7541327429258375, 9.2538374739661187, 1.3028044789275519, 7.3650497990575614, 5.1523115409357656, 4.2769731527126496, 4.8816562079711554, 0.39737962703090668, 3.589879778785801, 2.4997046433740571, 5.5650369095909564, 5.7981814912740237, 5.2183627694671966, 4.9137317117332451, 9.4941112579950975, 5.2221941559006142, 5.2717022250211789, 6.3477109703459389, 5.1565174338465374, 4.5602488893818203, 7.4729852241519668, 6.3324016337509121, 5.9781012135575233, 3.6464835677199741, 4.8496767405877712, 6.0068042845047378]
DATA["kNearMinusOneY"] = [19.464197485557815, 20.736097590348912, 16.535548407634924, 15.025275404019514, 13.468075933903823, 18.563841363356321, 16.429161605643799, 14.137221317977, 17.974990256195348, 15.559547616625107, 16.108149652224618, 15.88159400318527, 20.550841172769541, 18.649068540139591, 16.291770969796762, 16.664344068106537, 20.811182905938068, 20.339433116617922, 12.839761443689905, 21.026987141813713, 14.207442976559619, 17.240090136704051, 15.831083184632236, 14.321298829899773, 14.236471919641986, 17.735973378548071, 13.845300052638468, 14.032360507485695, 13.39150353573741, 13.274714666730572, 12.301877912364271, 17.704631766737648, 15.377318408371162, 17.806162625207381, 14.804167641357413, 13.904367008868427, 13.918049253999767, 16.425177849085674, 16.093268292698518, 17.232754112448735, 13.221423990611726, 21.037124628547812, 14.452562306257388, 16.778771759300096, 17.614655582165739, 17.51120780326297, 20.576556737633052, 18.132306139042683, 19.688302338004505, 15.9217956682589, 16.466618444723704, 16.122931848437315, 17.695175005574661, 13.380714814155585, 16.400947766479646, 16.107451998954037, 16.343890605512808, 16.711994910094443, 17.39307001397129, 14.535191248520301, 15.607877898063673, 16.343758258802307, 19.826665118435642, 16.762658188268883, 16.303282244677948]
_off = random.Random(7)
# An offset of 1e9: x = 1e9 + U(0, 1), y = x + N(0, 0.01).
DATA["kOffsetX"] = [1e9 + _off.random() for _ in range(30)]
DATA["kOffsetY"] = [v + _off.gauss(0, 0.01) for v in DATA["kOffsetX"]]
DATA.update({
    # Every x equal: no line; four x equal and one apart: vertical pairs at the median.
    "kAllXEqualX": [5, 5, 5, 5, 5], "kAllXEqualY": [1, 2, 3, 4, 6],
    "kMostlyTiedX": [1, 1, 1, 1, 2], "kMostlyTiedY": [1, 2, 3, 4, 2],
    # A leave-one-out covariance exactly 0 in exact arithmetic (about 1e-17 in doubles).
    "kZeroCovX": [1, 2, 3, 2, 3, 3, 3], "kZeroCovY": [1, 3, 1, 3, 3, 1, 1],
    # Points exactly on lines.
    "kOnLineX": list(range(1, 21)), "kOnLineY": [2 * v + 1 for v in range(1, 21)],
    "kOnLineHalfY": [0.5 * v + 0.25 for v in range(1, 21)],
    "kOnLineFallingY": [100 - 3 * v for v in range(1, 21)],
    # A sheet whose figures all exist at unit scale, to be scaled by 2^600 and 2^-600.
    "kScaleX": [1, 3, 2, 5, 4, 6, 8, 7], "kScaleY": [2, 1, 4, 3, 6, 5, 9, 8],
})
LEVELS = [5, 20, 100]

print("// Generated by tests/stats/make_agreement_references.py (mpmath, 40 digits); do not edit.")
print("// kNone marks a figure that does not exist, kInf a slope on a vertical pair.")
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
old = weighted_deming(X["kLabX"], X["kLabY"], 1, LEVELS, old_rule=True)
print("// kWeightedLab: weighted Deming (constant CV) of kLabY on kLabX, lambda 1.")
worst = mp.mpf(0)
for key in ("slope", "intercept", "bias5", "bias20", "bias100"):
    triple("kWeightedLab_%s" % key, r[key])
    for a, b in zip(r[key][:3], old[key][:3]):
        worst = max(worst, abs(a - b) / abs(a))
print("// The published tables' rule (|change| < 1e-6) gives these to a relative %s (%d digits);"
      % (mp.nstr(worst, 2), int(-mp.log10(worst))))
print("// it stopped after %d rounds, this rule after %d." % (old["rounds"], r["rounds"]))
print("inline constexpr int kWeightedLab_rounds = %d;" % r["rounds"])
print("inline constexpr bool kWeightedLab_converged = %s;" % ("true" if r["converged"] else "false"))

for label, xs, ys in (("kPbSix", "kSixX", "kSixY"), ("kPbTies", "kTiesX", "kTiesY"),
                      ("kPbMinusOne", "kMinusOneX", "kMinusOneY"), ("kPbFalling", "kFallingX", "kFallingY"),
                      ("kPbFlat", "kFlatX", "kFlatY"), ("kPbLab", "kLabX", "kLabY"),
                      ("kPbAllXEqual", "kAllXEqualX", "kAllXEqualY"),
                      ("kPbMostlyTied", "kMostlyTiedX", "kMostlyTiedY"),
                      ("kPbOnLine", "kOnLineX", "kOnLineY")):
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

# A leave-one-out line without direction: the limits do not exist.
r = deming_jackknife(X["kZeroCovX"], X["kZeroCovY"], 1, [])
print("// kDemingZeroCov: a leave-one-out covariance exactly 0 (lambda 1).")
triple("kDemingZeroCov_slope", r["slope"])
triple("kDemingZeroCov_intercept", r["intercept"])

# The Passing-Bablok line and the cusum of points exactly on lines.
for label, ys in (("kCusumOnLine", "kOnLineY"), ("kCusumOnLineHalf", "kOnLineHalfY"),
                  ("kCusumOnLineFalling", "kOnLineFallingY")):
    pb = passing_bablok(X["kOnLineX"], X[ys])
    line = (pb["intercept"][0], pb["slope"][0])
    above, below, largest, critical = cusum(X["kOnLineX"], X[ys], *line)
    print("inline constexpr CusumExpected %s = {%s, %s, %d, %d, %s, %s};" % (
        label, num(line[0]), num(line[1]), above, below, num(largest), num(critical)))

# An offset of 1e9: Deming with its jackknife at Xc = 1e9 + 0.5, and the weighted line.
level = mp.mpf(1e9 + 0.5)
r = deming_jackknife(X["kOffsetX"], X["kOffsetY"], 1, [level])
print("inline constexpr double kOffsetLevel = %s;" % repr(1e9 + 0.5))
for key, name in (("slope", "slope"), ("intercept", "intercept"), ("bias%s" % level, "bias")):
    triple("kDemingOffset_%s" % name, r[key])
    print("inline constexpr double kDemingOffset_%sSe = %s;" % (name, num(r[key][3])))
r = weighted_deming(X["kOffsetX"], X["kOffsetY"], 1, [])
triple("kWeightedOffset_slope", r["slope"])
triple("kWeightedOffset_intercept", r["intercept"])
print("inline constexpr bool kWeightedOffset_converged = %s;" % ("true" if r["converged"] else "false"))

# Slope near -1: every leave-one-out line is defined.
r = weighted_deming(X["kNearMinusOneX"], X["kNearMinusOneY"], 1, [])
triple("kWeightedNearMinusOne_slope", r["slope"])
triple("kWeightedNearMinusOne_intercept", r["intercept"])

# The scale sheet at 2^0, 2^600 and 2^-600 (mpmath has no overflow).
print("struct ScaledFigures {\n  int exponent;\n  Expected deming, demingIntercept, weighted, weightedIntercept, "
      "concordance, bias;\n  double sd;\n  Expected trend;\n  double trendP;\n};")
rows = []
for e in (0, 600, -600):
    f = mp.mpf(2) ** e
    sx = [v * f for v in X["kScaleX"]]
    sy = [v * f for v in X["kScaleY"]]
    d = deming_jackknife(sx, sy, 1, [])
    w = weighted_deming(sx, sy, 1, [])
    c = concordance(sx, sy)
    b = bland_altman(sx, sy, False)
    t = lambda v: "{%s, %s, %s}" % (num(v[0]), num(v[1]), num(v[2]))
    rows.append("{%d, %s, %s, %s, %s, %s, %s, %s, %s, %s}" % (
        e, t(d["slope"]), t(d["intercept"]), t(w["slope"]), t(w["intercept"]), t(c[:3]), t(b["bias"]),
        num(b["sd"]), t(b["trend"]), num(b["trendP"])))
print("inline const ScaledFigures kScaled[] = {%s};" % ",\n    ".join(rows))
