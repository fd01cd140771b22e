#!/usr/bin/env python3
"""Independent reference values for the method-study tests (mpmath, 40 digits).

Run: python3 tests/stats/make_method_study_references.py > tests/stats/method_study_reference_data.ipp

Each value comes from its textbook definition, computed directly: the generalized ESD steps by
removing the farthest value and recomputing mean and s (Rosner 1983), the regression-based
limits by the two least-squares fits (Bland & Altman 1999, 3.2), percentiles at rank p(n + 1)
and their order-statistic ranks from binomial sums, the exact limits' intervals from the
non-central t distribution function integrated over the chi-square density, Kendall's tau by
listing every pair, the bias band's limits as the jackknife of the bias at each x itself (its
pseudo-values), not through a covariance matrix. The sheets are made here by a fixed linear
congruential generator and rounded as a laboratory reports, so they hold ties.
"""
import mpmath as mp

mp.mp.dps = 40


def exact(values):
    return [mp.mpf(float(v)) for v in values]


def num(v):
    if v is None:
        return "kNone"
    return mp.nstr(v, 17, min_fixed=-30, max_fixed=30) if v != 0 else "0.0"


def student_cdf(t, df):
    df = mp.mpf(df)
    x = df / (df + t * t)
    tail = mp.betainc(df / 2, mp.mpf(1) / 2, 0, x, regularized=True) / 2
    return 1 - tail if t > 0 else tail


def student_quantile(p, df):
    return mp.findroot(lambda t: student_cdf(t, df) - p, mp.mpf(2) if p > 0.5 else mp.mpf(-2))


def normal_cdf(z):
    # erfc keeps the digits of a far tail.
    return mp.erfc(-z / mp.sqrt(2)) / 2


def noncentral_t_cdf(t, df, delta):
    # P((Z + delta)/sqrt(V/df) <= t) = integral over v of the chi-square density times
    # P(Z <= t*sqrt(v/df) - delta).
    df = mp.mpf(df)
    k = df / 2
    dens = lambda v: mp.exp((k - 1) * mp.log(v) - v / 2 - k * mp.log(2) - mp.loggamma(k))
    f = lambda v: dens(v) * normal_cdf(t * mp.sqrt(v / df) - delta)
    return mp.quad(f, [0, df / 4, df, 2 * df, 4 * df, mp.inf])


def noncentral_t_quantile(p, df, delta):
    return mp.findroot(lambda t: noncentral_t_cdf(t, df, delta) - p, delta)


def mean(v):
    return mp.fsum(v) / len(v)


def sd(v):
    m = mean(v)
    return mp.sqrt(mp.fsum((a - m) ** 2 for a in v) / (len(v) - 1))


# --- generalized ESD ---------------------------------------------------------------------
def gesd(values, alpha, h):
    left = list(enumerate(values))
    n = len(values)
    steps = []
    for i in range(1, h + 1):
        vals = [v for _, v in left]
        m, s = mean(vals), sd(vals)
        j = max(range(len(left)), key=lambda k: (abs(left[k][1] - m), -k))
        r = abs(left[j][1] - m) / s
        p = 1 - mp.mpf(alpha) / (2 * (n - i + 1))
        t = student_quantile(p, n - i - 1)
        lam = (n - i) * t / mp.sqrt((n - i - 1 + t * t) * (n - i + 1))
        steps.append((left[j][0], r, lam))
        del left[j]
    last = max([i + 1 for i, s in enumerate(steps) if s[1] > s[2]], default=0)
    return steps, sorted(s[0] for s in steps[:last])


def differences(x, y, relative):
    if relative:
        return [(b - a) / ((a + b) / 2) for a, b in zip(x, y)]
    return [b - a for a, b in zip(x, y)]


def four_e(x, y):
    a = [abs(v) for v in differences(x, y, False)]
    r = [abs(v) for v in differences(x, y, True)]
    la, lr = 4 * mean(a), 4 * mean(r)
    return [i for i in range(len(x)) if a[i] > la and r[i] > lr]


# --- limits of agreement -------------------------------------------------------------------
def least_squares(m, v):
    mm, mv = mean(m), mean(v)
    b = mp.fsum((a - mm) * (c - mv) for a, c in zip(m, v)) / mp.fsum((a - mm) ** 2 for a in m)
    return mv - b * mm, b


def regression_limits(x, y):
    m = [(a + b) / 2 for a, b in zip(x, y)]
    d = [b - a for a, b in zip(x, y)]
    b0, b1 = least_squares(m, d)
    c0, c1 = least_squares(m, [abs(di - b0 - b1 * mi) for mi, di in zip(m, d)])
    return b0, b1, c0, c1, mp.mpf("1.96") * mp.sqrt(mp.pi / 2)


def binom_cdf(k, n, p):
    return mp.fsum(mp.binomial(n, j) * p ** j * (1 - p) ** (n - j) for j in range(0, k + 1)) if k >= 0 else mp.mpf(0)


def percentile(sorted_v, p):
    n = len(sorted_v)
    r = p * (n + 1)
    if r < 1 or r > n:
        return None
    w = int(mp.floor(r))
    if r == w:
        return sorted_v[w - 1]
    return sorted_v[w - 1] + (r - w) * (sorted_v[w] - sorted_v[w - 1])


def percentile_interval(sorted_v, p, conf):
    n = len(sorted_v)
    tail = (1 - conf) / 2
    cdf = [binom_cdf(k, n, p) for k in range(n)]  # P(Bin <= k)
    lows = [l for l in range(1, n + 1) if cdf[l - 1] <= tail]
    highs = [u for u in range(1, n + 1) if cdf[u - 1] >= 1 - tail]
    l = max(lows) if lows else 0
    u = min(highs) if highs else 0
    cover = cdf[u - 1] - cdf[l - 1] if l and u else None
    return (percentile(sorted_v, p), sorted_v[l - 1] if l else None, sorted_v[u - 1] if u else None,
            l, u, cover)


def exact_limits(x, y, conf):
    d = differences(x, y, False)
    n = len(d)
    b, s = mean(d), sd(d)
    delta = mp.mpf("1.96") * mp.sqrt(n)
    tail = (1 - conf) / 2
    ql = noncentral_t_quantile(tail, n - 1, delta)
    qh = noncentral_t_quantile(1 - tail, n - 1, delta)
    r = mp.sqrt(n)
    upper = (b + mp.mpf("1.96") * s, b + s * ql / r, b + s * qh / r)
    lower = (b - mp.mpf("1.96") * s, b - s * qh / r, b - s * ql / r)
    return lower, upper


# --- Kendall ------------------------------------------------------------------------------
def kendall(x, y):
    n = len(x)
    c = d = tx = ty = 0
    for i in range(n):
        for j in range(i + 1, n):
            sx = mp.sign(x[j] - x[i])
            sy = mp.sign(y[j] - y[i])
            if sx == 0:
                tx += 1
            if sy == 0:
                ty += 1
            if sx * sy > 0:
                c += 1
            elif sx * sy < 0:
                d += 1
    n0 = n * (n - 1) // 2

    def groups(v):
        out = {}
        for a in v:
            out[a] = out.get(a, 0) + 1
        return [g for g in out.values() if g > 1]

    gx, gy = groups(x), groups(y)
    N = mp.mpf(n)
    v = (N * (N - 1) * (2 * N + 5) - sum(t * (t - 1) * (2 * t + 5) for t in gx) - sum(u * (u - 1) * (2 * u + 5) for u in gy)) / 18 \
        + mp.mpf(sum(t * (t - 1) * (t - 2) for t in gx)) * sum(u * (u - 1) * (u - 2) for u in gy) / (9 * N * (N - 1) * (N - 2)) \
        + mp.mpf(sum(t * (t - 1) for t in gx)) * sum(u * (u - 1) for u in gy) / (2 * N * (N - 1))
    s = c - d
    tau = s / mp.sqrt(mp.mpf(n0 - tx) * (n0 - ty))
    z = s / mp.sqrt(v)
    p = 2 * normal_cdf(-abs(z))
    return c, d, tx, ty, tau, z, p


# --- bias band: the jackknife of the bias at x -----------------------------------------------
def deming_line(x, y, lam=1):
    mx, my = mean(x), mean(y)
    u = mp.fsum((a - mx) ** 2 for a in x)
    q = mp.fsum((b - my) ** 2 for b in y)
    p = mp.fsum((a - mx) * (b - my) for a, b in zip(x, y))
    b1 = (lam * q - u + mp.sqrt((u - lam * q) ** 2 + 4 * lam * p * p)) / (2 * lam * p)
    return my - b1 * mx, b1


def band_at(x, y, at, conf):
    n = len(x)
    full = deming_line(x, y)
    lines = [deming_line(x[:i] + x[i + 1:], y[:i] + y[i + 1:]) for i in range(n)]
    bias = lambda a, b: a + (b - 1) * at
    theta = bias(*full)
    pseudo = [n * theta - (n - 1) * bias(a, b) for a, b in lines]
    m = mean(pseudo)
    se = mp.sqrt(mp.fsum((v - m) ** 2 for v in pseudo) / (n - 1)) / mp.sqrt(n)
    t = student_quantile(1 - (1 - conf) / 2, n - 2)
    return theta, theta - t * se, theta + t * se


# --- the sheets ----------------------------------------------------------------------------
class Lcg:
    def __init__(self, seed):
        self.s = seed

    def uniform(self):
        self.s = (6364136223846793005 * self.s + 1442695040888963407) % 2 ** 64
        return mp.mpf(self.s >> 11) / 2 ** 53

    def normal(self):
        # Box-Muller on two uniforms
        u1, u2 = self.uniform(), self.uniform()
        return mp.sqrt(-2 * mp.log(1 - u1)) * mp.cos(2 * mp.pi * u2)


def sheet(seed, n, step, offset, scale, outliers=()):
    g = Lcg(seed)
    xs, ys = [], []
    for i in range(n):
        t = 2 + 198 * g.uniform() ** 2
        x = t * (1 + mp.mpf("0.03") * g.normal())
        y = offset + scale * t * (1 + mp.mpf("0.03") * g.normal())
        xs.append(float(mp.nint(x / step) * step))
        ys.append(float(mp.nint(y / step) * step))
    for i, factor in outliers:
        ys[i] = float(mp.nint(mp.mpf(xs[i]) * factor / step) * step)
    return xs, ys


NIST = [-0.25, 0.68, 0.94, 1.15, 1.20, 1.26, 1.26, 1.34, 1.38, 1.43, 1.49, 1.49, 1.55, 1.56, 1.58,
        1.65, 1.69, 1.70, 1.76, 1.77, 1.81, 1.91, 1.94, 1.96, 1.99, 2.06, 2.09, 2.10, 2.14, 2.15,
        2.23, 2.24, 2.26, 2.35, 2.37, 2.40, 2.47, 2.54, 2.62, 2.64, 2.90, 2.92, 2.92, 2.93, 3.21,
        3.26, 3.30, 3.59, 3.68, 4.30, 4.64, 5.34, 5.42, 6.01]
# A study of 60 pairs on integers (ties), offset 0.5 and slope 1.04, two gross errors.
STUDY_X, STUDY_Y = sheet(22, 60, 1, mp.mpf("0.5"), mp.mpf("1.04"), outliers=((7, 1.6), (41, 0.55)))
# 240 pairs to 0.1, enough for both limits of the 2.5th percentile's interval.
WIDE_X, WIDE_Y = sheet(2207, 240, mp.mpf("0.1"), mp.mpf("-1.2"), mp.mpf("0.97"))
# Bland & Altman's PEFR readings (1986), Wright (x) and mini meter (y).
PEFR_X = [494, 395, 516, 434, 476, 557, 413, 442, 650, 433, 417, 656, 267, 478, 178, 423, 427]
PEFR_Y = [512, 430, 520, 428, 500, 600, 364, 380, 658, 445, 432, 626, 260, 477, 259, 350, 451]
CONFIDENCES = ["0.90", "0.95", "0.99"]


def array(name, values):
    return "inline const std::vector<double> %s = {%s};" % (name, ", ".join(repr(float(v)) for v in values))


def ints(values):
    return "{%s}" % ", ".join(str(v) for v in values)


print("// Generated by tests/stats/make_method_study_references.py (mpmath, 40 digits); do not edit.")
print("// kNone marks a figure that does not exist.")
for name, v in (("kNist", NIST), ("kStudyX", STUDY_X), ("kStudyY", STUDY_Y), ("kWideX", WIDE_X),
                ("kWideY", WIDE_Y), ("kPefrX", PEFR_X), ("kPefrY", PEFR_Y)):
    print(array(name, v))
X = {k: exact(v) for k, v in (("nist", NIST), ("sx", STUDY_X), ("sy", STUDY_Y), ("wx", WIDE_X),
                              ("wy", WIDE_Y), ("px", PEFR_X), ("py", PEFR_Y))}

print("inline const std::vector<EsdCase> kEsdCases = {")
for label, values, alpha, h in (("NIST example, h 10", X["nist"], "0.05", 10),
                                ("NIST example, h 10, alpha 0.01", X["nist"], "0.01", 10),
                                ("study, relative", differences(X["sx"], X["sy"], True), "0.05", 5),
                                ("study, absolute", differences(X["sx"], X["sy"], False), "0.05", 5),
                                ("wide, relative", differences(X["wx"], X["wy"], True), "0.05", 5)):
    steps, outliers = gesd(values, alpha, h)
    print('  {"%s", %s, %d, {%s}, %s},' % (label, alpha, h,
          ", ".join("{%d, %s, %s}" % (p, num(r), num(l)) for p, r, l in steps), ints(outliers)))
print("};")
print("inline const std::vector<int> kStudyFourE = %s;" % ints(four_e(X["sx"], X["sy"])))
print("inline const std::vector<int> kWideFourE = %s;" % ints(four_e(X["wx"], X["wy"])))

print("inline const std::vector<RegressionCase> kRegressionCases = {")
for label, xs, ys in (("study", "sx", "sy"), ("wide", "wx", "wy"), ("PEFR", "px", "py")):
    print('  {"%s", %s},' % (label, ", ".join(num(v) for v in regression_limits(X[xs], X[ys]))))
print("};")

print("inline const std::vector<PercentileCase> kPercentileCases = {")
for label, xs, ys in (("study", "sx", "sy"), ("wide", "wx", "wy"), ("PEFR", "px", "py")):
    d = sorted(differences(X[xs], X[ys], False))
    for conf in CONFIDENCES:
        for p in ("0.025", "0.975"):
            v, lo, hi, l, u, cover = percentile_interval(d, mp.mpf(p), mp.mpf(conf))
            print('  {"%s", %s, %s, %s, %s, %s, %d, %d, %s},' % (label, conf, p, num(v), num(lo), num(hi), l, u, num(cover)))
print("};")

print("inline const std::vector<ExactLimitsCase> kExactLimitsCases = {")
for label, xs, ys in (("study", "sx", "sy"), ("PEFR", "px", "py")):
    for conf in CONFIDENCES:
        lower, upper = exact_limits(X[xs], X[ys], mp.mpf(conf))
        print('  {"%s", %s, {%s}, {%s}},' % (label, conf, ", ".join(num(v) for v in lower),
                                            ", ".join(num(v) for v in upper)))
print("};")

print("inline const std::vector<KendallCase> kKendallCases = {")
for label, xs, ys in (("study", "sx", "sy"), ("wide", "wx", "wy"), ("PEFR", "px", "py")):
    c, d, tx, ty, tau, z, p = kendall(X[xs], X[ys])
    print('  {"%s", %d, %d, %d, %d, %s, %s, %s},' % (label, c, d, tx, ty, num(tau), num(z), num(p)))
print("};")

print("inline const std::vector<BandCase> kBandCases = {")
for label, xs, ys in (("study", "sx", "sy"), ("PEFR", "px", "py")):
    lo, hi = min(X[xs]), max(X[xs])
    for conf in CONFIDENCES:
        for k in (0, 25, 50, 100):
            at = lo + (hi - lo) * k / 100 if k < 100 else hi
            print('  {"%s", %s, %d, %s, {%s}},' % (label, conf, k, num(at), ", ".join(num(v) for v in band_at(X[xs], X[ys], at, mp.mpf(conf)))))
print("};")
