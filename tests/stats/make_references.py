#!/usr/bin/env python3
"""Independent reference values for the statistics tests (mpmath, 30 digits).

Run: python3 tests/stats/make_references.py [FOLDER]
Writes the data files of the probability, pair-statistics, rank-test, location-test and
pair-extraction tests (*_reference_data.ipp) into FOLDER, by default beside this script.
Each value is computed from the textbook definition (exact special functions, exact
distributions, the rank tests from their rank sums), not from the program's approximations,
so the tests compare with tolerances that those approximations need. The deviates of the
perturbation are worked in single precision, step by step as the generator defines them.
"""
import math
import os
import struct
import sys

import mpmath as mp

mp.mp.dps = 30


def num(v):
    """A double literal of the value, 17 significant digits; 0.0 for one below every double."""
    if abs(mp.mpf(v)) < mp.mpf("4.9e-324"):
        return "0.0"
    text = mp.nstr(mp.mpf(v), 17, min_fixed=-30, max_fixed=30)
    return text if any(c in text for c in ".e") else text + ".0"


def vector(name, values):
    return "inline const std::vector<double> %s = {%s};" % (name, ", ".join(repr(float(v)) for v in values))


def scalar(name, value, comment=None):
    line = "inline constexpr double %s = %s;" % (name, num(value))
    return ("// %s\n" % comment if comment else "") + line


def student_p(t, df):
    """Two-tailed p of Student's t: the regularized incomplete beta I_{df/(df+t^2)}(df/2, 1/2)."""
    t = mp.mpf(t)
    df = mp.mpf(df)
    return mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + t * t), regularized=True)


def normal_p(z):
    """Two-tailed p of a standard normal z: erfc(|z| / sqrt 2)."""
    return mp.erfc(abs(mp.mpf(z)) / mp.sqrt(2))


def mean(v):
    return mp.fsum(v) / len(v)


def deming(x, y, lam):
    """Pearson's r with its t test and Fisher limits, the Deming line of variance ratio lam
    with the residual sd and standard errors of the results table."""
    n = len(x)
    x = [mp.mpf(v) for v in x]
    y = [mp.mpf(v) for v in y]
    mx, my = mean(x), mean(y)
    sxx = mp.fsum((a - mx) ** 2 for a in x)
    syy = mp.fsum((b - my) ** 2 for b in y)
    sxy = mp.fsum((a - mx) * (b - my) for a, b in zip(x, y))
    r = sxy / mp.sqrt(sxx * syy)
    slope = (mp.sqrt((sxx - lam * syy) ** 2 + 4 * lam * sxy ** 2) + lam * syy - sxx) / (2 * lam * sxy)
    t = r * mp.sqrt((n - 2) / (1 - r * r)) if abs(r) < 1 else mp.inf
    h = mp.mpf(1.96) / mp.sqrt(n - 3)
    res = mp.sqrt(abs((syy - slope ** 2 * sxx) / (n - 2)))
    return dict(n=n, mx=mx, sxx=sxx, r=r, p=student_p(t, n - 2), low=mp.tanh(mp.atanh(r) - h),
                high=mp.tanh(mp.atanh(r) + h), slope=slope, intercept=my - mx * slope,
                residualSd=res, slopeSe=res / mp.sqrt(sxx),
                interceptSe=res * mp.sqrt(mx * mx / sxx + mp.mpf(1) / n), varX=sxx / (n - 1))


def deming_fit(x, y, lam):
    """The Deming line (slope, intercept) of the points, lam = VarX/VarY of the errors."""
    mx, my = mean(x), mean(y)
    sxx = mp.fsum((a - mx) ** 2 for a in x)
    syy = mp.fsum((b - my) ** 2 for b in y)
    sxy = mp.fsum((a - mx) * (b - my) for a, b in zip(x, y))
    slope = (lam * syy - sxx + mp.sqrt((sxx - lam * syy) ** 2 + 4 * lam * sxy ** 2)) / (2 * lam * sxy)
    return slope, my - slope * mx


def t_quantile(df):
    """t(0.975, df): the root of the two-tailed Student p = 0.05."""
    return mp.findroot(lambda t: student_p(t, df) - mp.mpf("0.05"), mp.mpf(2))


def jackknife_se(full, without):
    """Tukey's pseudo-values n·θ - (n-1)·θ₋ᵢ; their sd over √n."""
    n = len(without)
    pseudo = [n * full - (n - 1) * v for v in without]
    m = mp.fsum(pseudo) / n
    return mp.sqrt(mp.fsum((p - m) ** 2 for p in pseudo) / (n - 1) / n)


def deming_jackknife(x, y, lam, band_at=()):
    """The delete-one jackknife of the Deming line (Linnet 1990): every fit again without each
    point, limits θ ± t(0.975, n-2)·SE of slope and intercept, and the band at each x of
    band_at, the same for the line's height b0 + b1·x there."""
    x = [mp.mpf(v) for v in x]
    y = [mp.mpf(v) for v in y]
    lam = mp.mpf(lam)
    n = len(x)
    b1, b0 = deming_fit(x, y, lam)
    fits = [deming_fit(x[:i] + x[i + 1:], y[:i] + y[i + 1:], lam) for i in range(n)]
    t = t_quantile(n - 2)
    out = dict(t=t)
    for name, full, values in (("slope", b1, [f[0] for f in fits]),
                               ("intercept", b0, [f[1] for f in fits])):
        se = jackknife_se(full, values)
        out[name + "Low"] = full - t * se
        out[name + "High"] = full + t * se
    out["band"] = [t * jackknife_se(b0 + b1 * mp.mpf(a), [f[1] + f[0] * mp.mpf(a) for f in fits])
                   for a in band_at]
    return out


def mid_ranks(values):
    """Ranks 1..n of the values, tied values at their mean rank."""
    order = sorted(values)
    first, last = {}, {}
    for i, v in enumerate(order, 1):
        first.setdefault(v, i)
        last[v] = i
    return [mp.mpf(first[v] + last[v]) / 2 for v in values]


def spearman(x, y):
    """Spearman's coefficient as Pearson's r of the mid-ranks, with its t test on n - 2 df."""
    rx, ry = mid_ranks(x), mid_ranks(y)
    mx, my = mean(rx), mean(ry)
    sxy = mp.fsum((a - mx) * (b - my) for a, b in zip(rx, ry))
    rs = sxy / mp.sqrt(mp.fsum((a - mx) ** 2 for a in rx) * mp.fsum((b - my) ** 2 for b in ry))
    n = len(x)
    return rs, student_p(rs * mp.sqrt((n - 2) / (1 - rs * rs)), n - 2)


def wilcoxon_z(x, y):
    """Signed-rank z of the non-zero differences: (smaller rank sum - n(n+1)/4) / sqrt(n(n+1)(2n+1)/24)."""
    d = [mp.mpf(a) - mp.mpf(b) for a, b in zip(x, y) if a != b]
    n = len(d)
    ranks = mid_ranks([abs(v) for v in d])
    plus = mp.fsum(r for r, v in zip(ranks, d) if v > 0)
    minus = mp.fsum(r for r, v in zip(ranks, d) if v < 0)
    return (min(plus, minus) - mp.mpf(n) * (n + 1) / 4) / mp.sqrt(mp.mpf(n) * (n + 1) * (2 * n + 1) / 24)


def mann_whitney_z(x, y):
    """Rank-sum z of x among x and y pooled, with the continuity correction of one half."""
    nx, ny = len(x), len(y)
    rx = mp.fsum(mid_ranks([mp.mpf(v) for v in x] + [mp.mpf(v) for v in y])[:nx])
    big_n = nx + ny
    return (rx + mp.mpf(1) / 2 - nx * mp.mpf(big_n + 1) / 2) / mp.sqrt(mp.mpf(nx) * ny * (big_n + 1) / 12)


def welch(x, y):
    """Welch's t of mean x - mean y and its p on the Welch-Satterthwaite degrees of freedom."""
    x = [mp.mpf(v) for v in x]
    y = [mp.mpf(v) for v in y]
    vx = mp.fsum((a - mean(x)) ** 2 for a in x) / (len(x) - 1) / len(x)
    vy = mp.fsum((b - mean(y)) ** 2 for b in y) / (len(y) - 1) / len(y)
    t = (mean(x) - mean(y)) / mp.sqrt(vx + vy)
    df = (vx + vy) ** 2 / (vx ** 2 / (len(x) - 1) + vy ** 2 / (len(y) - 1))
    return t, student_p(t, df)


def paired(x, y):
    """Paired t of the differences, on n - 1 df."""
    d = [mp.mpf(a) - mp.mpf(b) for a, b in zip(x, y)]
    n = len(d)
    sd = mp.sqrt(mp.fsum((v - mean(d)) ** 2 for v in d) / (n - 1))
    t = mean(d) / (sd / mp.sqrt(n))
    return t, student_p(t, n - 1)


def ramp(n, first, step):
    return [first + step * i for i in range(n)]


def probability():
    out = []
    out.append("// erfc(x): {x, value}.")
    out.append("inline constexpr ErfcCase kErfcCases[] = {%s};" % ", ".join(
        "{%s, %s}" % (x, num(mp.erfc(x))) for x in (-1.5, -0.3, 0.0, 0.2, 0.7, 1.0, 2.0, 3.5)))
    out.append("// ln Gamma(x): {x, value, tolerance of the series}.")
    out.append("inline constexpr LogGammaCase kLogGammaCases[] = {%s};" % ", ".join(
        "{%s, %s, %s}" % (x, num(mp.loggamma(x)), tol)
        for x, tol in ((0.5, "2e-10"), (1.5, "2e-10"), (2.5, "2e-10"), (5.0, "2e-10"),
                       (10.25, "5e-10"), (100.0, "1e-9"))))
    out.append("// The regularized incomplete beta I_x(a, b): {a, b, x, value}.")
    out.append("inline constexpr BetaCase kBetaCases[] = {%s};" % ", ".join(
        "{%s, %s, %s, %s}" % (a, b, x, num(mp.betainc(a, b, 0, x, regularized=True)))
        for a, b, x in ((1.0, 0.5, 0.3), (2.0, 0.5, 0.9), (5.0, 0.5, 0.5), (15.0, 0.5, 0.95),
                        (0.7, 2.0, 0.2), (3.0, 4.0, 0.6), (2.0, 0.5, 1.0), (2.0, 0.5, 0.0))))
    out.append("// Two-tailed Student p: {t, df, value, tolerance}.")
    out.append("inline constexpr StudentCase kStudentCases[] = {%s};" % ", ".join(
        "{%s, %s, %s, %s}" % (t, df, num(student_p(t, df)), tol)
        for t, df, tol in ((2.228, 10, "1e-7"), (12.706, 1, "1e-7"), (1.0, 3, "1e-7"),
                           (-2.5, 7.5, "1e-7"), (4.0, 30, "1e-9"), (0.0, 12, "0.0"))))
    out.append(scalar("kErfcMinusOne", mp.erfc(-1)))
    out.append(scalar("kNormalP196", normal_p(1.96), "Two-tailed normal p of 1.96."))
    return out


GENERAL_X = [1.5, 2.25, 3.0, 4.75, 5.5, 6.0, 7.25, 9.0]
GENERAL_Y = [2.0, 2.5, 4.5, 4.0, 6.5, 5.75, 8.0, 8.5]
BAND_Y = [1.1, 2.3, 2.8, 4.4, 4.9, 6.2]


def pair_statistics():
    out = [vector("kGeneralX", GENERAL_X), vector("kGeneralY", GENERAL_Y)]
    g = deming(GENERAL_X, GENERAL_Y, mp.mpf(2.5))
    out.append("// kGeneral: kGeneralY on kGeneralX, lambda 2.5; bandAt4 with the table's t of 6 df, 2.447.")
    for key in ("r", "p", "low", "high", "slope", "intercept", "residualSd", "varX"):
        out.append(scalar("kGeneral_%s" % key, g[key]))
    j = deming_jackknife(GENERAL_X, GENERAL_Y, 2.5, band_at=(4.0, 4.90625, 9.0))
    out.append("// The delete-one jackknife of that line: limits and t(0.975, 6); the band at 4, at the")
    out.append("// mean of x (4.90625) and at 9.")
    for key in ("slopeLow", "slopeHigh", "interceptLow", "interceptHigh", "t"):
        out.append(scalar("kGeneralJackknife_%s" % key, j[key]))
    for name, value in zip(("bandAt4", "bandAtMean", "bandAt9"), j["band"]):
        out.append(scalar("kGeneralJackknife_%s" % name, value))
    rs, _ = spearman(GENERAL_X, GENERAL_Y)
    out.append(scalar("kGeneral_spearmanR", rs))
    f = deming([1, 2, 3, 4], [2, 1, 4, 3], 1)
    out.append("// kFour: 2 1 4 3 on 1 2 3 4, lambda 1.")
    for key in ("r", "p", "low", "high"):
        out.append(scalar("kFour_%s" % key, f[key]))
    rs, _ = spearman([1, 2, 3, 4], [2, 1, 4, 3])
    h = mp.mpf(1.96)
    out.append(scalar("kFour_spearmanLow", mp.tanh(mp.atanh(rs) - h)))
    out.append(scalar("kFour_spearmanHigh", mp.tanh(mp.atanh(rs) + h)))
    out.append(scalar("kFour_mannWhitneyZ", mann_whitney_z([1, 2, 3, 4], [2, 1, 4, 3])))
    out.append(vector("kBandY", BAND_Y))
    b = deming_jackknife(ramp(6, 1, 1), BAND_Y, 1, band_at=(1.5, 3.5, 5.5))
    out.append("// kBandY on 1 .. 6, lambda 1: the jackknife limits and the band at 1.5, 3.5 and 5.5.")
    for key in ("slopeLow", "slopeHigh", "interceptLow", "interceptHigh"):
        out.append(scalar("kBandJackknife_%s" % key, b[key]))
    for name, value in zip(("at15", "at35", "at55"), b["band"]):
        out.append(scalar("kBandJackknife_%s" % name, value))
    out.append("// Deming lines whose one-pass slope numerator cancels: {slope, intercept}.")
    for name, xs, ys, lam in (("kThousandths", (1, 2, 3, 4), ("0.001", "0.003", "0.002", "0.004"), "1e-10"),
                              ("kWideX", (1e8, 2e8, 3e8, 4e8), (1, 3, 2, 4), 1),
                              ("kLeastSquaresEnd", (1, 2, 3, 4), (2, 1, 4, 3), "1e-10")):
        slope, intercept = deming_fit([mp.mpf(v) for v in xs], [mp.mpf(v) for v in ys], mp.mpf(lam))
        out.append(scalar(name + "_slope", slope))
        out.append(scalar(name + "_intercept", intercept))
    out.append(scalar("kNoEvidenceLimit6", mp.tanh(mp.mpf(1.96) / mp.sqrt(3)),
                      "The Fisher limit of r = 0 with 6 pairs."))
    return out


def rank_tests():
    out = []
    _, p = spearman([1, 2, 2, 3], [1, 2, 3, 4])
    out.append(scalar("kSpearmanTiedX_p", p, "Spearman of 1 2 3 4 on 1 2 2 3 (tied x)."))
    rs, p = spearman([1, 2, 3, 4, 5], [1, 3, 2, 4, 5])
    out.append(scalar("kSpearmanOneSwap_p", p, "Spearman of one swap among five, rs %s." % mp.nstr(rs, 6)))
    z = wilcoxon_z([1, 0, 3, 4], [0, 2, 0, 0])
    out.append("// Wilcoxon of the differences 1 -2 3 4.")
    out.append(scalar("kWilcoxon1234_z", z))
    out.append(scalar("kWilcoxon1234_p", normal_p(z)))
    signed = [-v if i < 1000 else v for i, v in enumerate(ramp(4000, 1, 1))]
    out.append(scalar("kWilcoxon4000_z", wilcoxon_z(signed, [0] * 4000),
                      "Wilcoxon of the differences 1 .. 4000, the first thousand negative."))
    cases = (("k123Against456", [1, 2, 3], [4, 5, 6], True),
             ("kTenAgainstTen", ramp(10, 1, 1), ramp(10, 2, 1), True),
             ("kConstantEqual", [5] * 4, [5] * 4, False),
             ("kConstantDifferent", [5] * 4, [6] * 4, False),
             ("k4000Against4000", ramp(4000, 1, 1), ramp(4000, 2000.5, 1), False))
    for label, x, y, with_welch in cases:
        z = mann_whitney_z(x, y)
        out.append("// %s: Mann-Whitney%s." % (label, " and Welch" if with_welch else ""))
        out.append(scalar("%s_mannWhitneyZ" % label, z))
        out.append(scalar("%s_mannWhitneyP" % label, normal_p(z)))
        if with_welch:
            t, p = welch(x, y)
            out.append(scalar("%s_welchT" % label, t))
            out.append(scalar("%s_welchP" % label, p))
    return out


def location_tests():
    out = []
    t, p = paired([1, 0, 3, 4], [0, 2, 0, 0])
    out.append("// Paired t of the differences 1 -2 3 4.")
    out.append(scalar("kPaired1234_t", t))
    out.append(scalar("kPaired1234_p", p))
    t, p = welch(ramp(10, 1, 1), ramp(10, 3.5, 1))
    out.append("// Welch of 1 .. 10 against 3.5 .. 12.5: equal variances, 18 degrees of freedom.")
    out.append(scalar("kWelchShifted_t", t))
    out.append(scalar("kWelchShifted_p", p))
    return out


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def deviates(count, state=1):
    """The generator: LCG 22695477 s + 1, uniforms (s >> 16) & 0x7FFF, the polar method in
    single precision (every float result rounded); a^2 + b^2 is formed in double, where it is
    exact, and rounded once to the float s."""
    out = []
    while len(out) < count:
        while True:
            state = (state * 22695477 + 1) % 2 ** 32
            ua = (state >> 16) & 0x7FFF
            state = (state * 22695477 + 1) % 2 ** 32
            ub = (state >> 16) & 0x7FFF
            a = f32(2.0 * ua / 32768 - 1)
            b = f32(2.0 * ub / 32768 - 1)
            s = f32(a * a + b * b)
            if 0 < s < 1:
                break
        f = f32(math.sqrt(-2 * math.log(s) / s))
        out += [f32(b * f), f32(a * f)]
    return out


def centre_state():
    """The first state from which the next two uniforms are both 16384 (s = 0, rejected)."""
    inverse = pow(22695477, -1, 2 ** 32)
    for high in (0, 1):
        for low in range(65536):
            s1 = (high << 31) | (16384 << 16) | low
            s2 = (s1 * 22695477 + 1) % 2 ** 32
            if (s2 >> 16) & 0x7FFF == 16384:
                return ((s1 - 1) * inverse) % 2 ** 32, s2
    raise ValueError("no state")


def pair_extraction():
    state, after = centre_state()
    return ["// The first deviates from the generator's start.",
            "inline constexpr float kFirstDeviates[] = {%s};" % ", ".join(repr(v) + "f" for v in deviates(6)),
            "// A state whose next two uniforms are both the centre, and the deviate drawn after it.",
            "inline constexpr uint32_t kCentreState = %du;" % state,
            "inline constexpr float kDeviateAfterCentre = %rf;" % deviates(1, after)[0]]


FILES = {
    "probability_reference_data.ipp": probability,
    "pair_statistics_reference_data.ipp": pair_statistics,
    "rank_tests_reference_data.ipp": rank_tests,
    "location_tests_reference_data.ipp": location_tests,
    "pair_extraction_reference_data.ipp": pair_extraction,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, lines in FILES.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write("// Generated by tests/stats/make_references.py (mpmath, 30 digits); do not edit.\n")
            f.write("\n".join(lines()) + "\n")


if __name__ == "__main__":
    main()
