#!/usr/bin/env python3
"""Independent reference values for the statistics tests (mpmath, 30 digits).

Run: python3 tests/stats/make_references.py
Each value is computed from the textbook definition (exact special functions, exact
distributions), not from the program's approximations, so the tests compare with tolerances
that those approximations need.
"""
import math
import mpmath as mp

mp.mp.dps = 30


def student_p(t, df):
    t = mp.mpf(t)
    df = mp.mpf(df)
    return mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + t * t), regularized=True)


def normal_p(z):
    return mp.erfc(abs(mp.mpf(z)) / mp.sqrt(2))


print("erfc:", [(x, mp.nstr(mp.erfc(x), 17)) for x in (-1.5, -0.3, 0.0, 0.2, 0.7, 1.0, 2.0, 3.5)])
print("lgamma:", [(x, mp.nstr(mp.loggamma(x), 17)) for x in (0.5, 1.0, 1.5, 2.5, 5.0, 10.25, 100.0)])
print("betainc:", [((a, b, x), mp.nstr(mp.betainc(a, b, 0, x, regularized=True), 17))
                   for a, b, x in ((1.0, 0.5, 0.3), (2.0, 0.5, 0.9), (5.0, 0.5, 0.5),
                                   (15.0, 0.5, 0.95), (0.7, 2.0, 0.2), (3.0, 4.0, 0.6))])
print("student p:", [((t, df), mp.nstr(student_p(t, df), 17))
                     for t, df in ((2.228, 10), (12.706, 1), (1.0, 3), (-2.5, 7.5), (4.0, 30))])
print("normal p(1.96):", mp.nstr(normal_p(1.96), 17))


def pearson(x, y, lam):
    n = len(x)
    mx = mp.fsum(x) / n
    my = mp.fsum(y) / n
    sxx = mp.fsum((a - mx) ** 2 for a in x)
    syy = mp.fsum((b - my) ** 2 for b in y)
    sxy = mp.fsum((a - mx) * (b - my) for a, b in zip(x, y))
    r = sxy / mp.sqrt(sxx * syy)
    slope = (mp.sqrt((sxx - lam * syy) ** 2 + 4 * lam * sxy ** 2) + lam * syy - sxx) / (2 * lam * sxy)
    intercept = my - mx * slope
    t = r * mp.sqrt((n - 2) / (1 - r * r))
    z = mp.atanh(r)
    h = mp.mpf(1.96) / mp.sqrt(n - 3)
    res = mp.sqrt(abs((syy - slope ** 2 * sxx) / (n - 2)))
    return dict(r=r, p=student_p(t, n - 2), low=mp.tanh(z - h), high=mp.tanh(z + h),
                slope=slope, intercept=intercept, residualSd=res,
                slopeSe=res / mp.sqrt(sxx), interceptSe=res * mp.sqrt(mx * mx / sxx + mp.mpf(1) / n))


x = [mp.mpf(v) for v in (1.5, 2.25, 3.0, 4.75, 5.5, 6.0, 7.25, 9.0)]
y = [mp.mpf(v) for v in (2.0, 2.5, 4.5, 4.0, 6.5, 5.75, 8.0, 8.5)]
print("pearson lambda 2.5:", {k: mp.nstr(v, 17) for k, v in pearson(x, y, mp.mpf(2.5)).items()})
print("pearson 1234 2143 lambda 1:",
      {k: mp.nstr(v, 17) for k, v in pearson([1, 2, 3, 4], [2, 1, 4, 3], 1).items()})

# Spearman with ties (x 1 2 2 3 against y 1 2 3 4): tie-corrected coefficient and its t test.
rs = mp.mpf(9) / (2 * mp.sqrt(22.5))
print("spearman ties:", mp.nstr(rs, 17), mp.nstr(student_p(rs * mp.sqrt(2 / (1 - rs * rs)), 2), 17))
print("wilcoxon 1 -2 3 4:", mp.nstr((2 - 5) / mp.sqrt(7.5), 17), mp.nstr(normal_p((2 - 5) / mp.sqrt(7.5)), 17))
print("mann-whitney 123 456:", mp.nstr((6.5 - 10.5) / mp.sqrt(5.25), 17))

# Large-sample counts: the rank tests with 4000 values, where 16- and 32-bit counts overflow.
m = 4000
# Wilcoxon: differences d_i = i (i = 1..m), the first 1000 negative: T = sum 1..1000.
T = mp.mpf(1000 * 1001) / 2
print("wilcoxon 4000:", mp.nstr((T - m * (m + 1) / mp.mpf(4)) / mp.sqrt(mp.mpf(m) * (m + 1) * (2 * m + 1) / 24), 17))
# Mann-Whitney: x column 1..4000, y column 2000.5..5999.5 (interleaved, no ties).
def mid_ranks(values):
    order = sorted(values)
    first = {}
    last = {}
    for i, v in enumerate(order, 1):
        first.setdefault(v, i)
        last[v] = i
    return [mp.mpf(first[v] + last[v]) / 2 for v in values]


xs = [mp.mpf(k) for k in range(1, 4001)]
ys = [mp.mpf(k) + mp.mpf(1999.5) for k in range(1, 4001)]
rx = mp.fsum(mid_ranks(xs + ys)[:4000])
N = 8000
print("mann-whitney 4000:", mp.nstr((rx + 0.5 - 4000 * mp.mpf(N + 1) / 2) / mp.sqrt(mp.mpf(4000) * 4000 * (N + 1) / 12), 17))

# The generator: LCG 22695477 s + 1 from state 1, uniforms (s >> 16) & 0x7FFF, polar method in
# single precision (every float result rounded with struct); a^2 + b^2 is formed in double,
# where it is exact, and rounded once to the float s.
import struct


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def deviates(count, state=1):
    out = []
    while len(out) < count:
        while True:
            state = (state * 22695477 + 1) % 2**32
            ua = (state >> 16) & 0x7FFF
            state = (state * 22695477 + 1) % 2**32
            ub = (state >> 16) & 0x7FFF
            a = f32(2.0 * ua / 32768 - 1)
            b = f32(2.0 * ub / 32768 - 1)
            s = f32(a * a + b * b)
            if 0 < s < 1:
                break
        f = f32(math.sqrt(-2 * math.log(s) / s))
        out += [f32(b * f), f32(a * f)]
    return out, state


print("first deviates:", [repr(v) for v in deviates(6)[0]])

# A state from which the next two uniforms are both 16384 (s = 0, rejected).
inverse = pow(22695477, -1, 2**32)
for high in (0, 1):
    for low in range(65536):
        s1 = (high << 31) | (16384 << 16) | low
        s2 = (s1 * 22695477 + 1) % 2**32
        if (s2 >> 16) & 0x7FFF == 16384:
            s0 = ((s1 - 1) * inverse) % 2**32
            print("s = 0 from state", s0, "then deviates", [repr(v) for v in deviates(1, s2)[0][:1]])

# Further p values of the rank and location tests.
print("spearman 0.9 on 3 df:", mp.nstr(student_p(0.9 * mp.sqrt(3 / mp.mpf(0.19)), 3), 15))
print("paired 1 -2 3 4:", mp.nstr(mp.mpf(1.5) / mp.sqrt(mp.mpf(7) / 4), 17),
      mp.nstr(student_p(mp.mpf(1.5) / mp.sqrt(mp.mpf(7) / 4), 3), 15))
print("welch 123 456:", mp.nstr(-3 / mp.sqrt(mp.mpf(2) / 3), 17), mp.nstr(student_p(-3 / mp.sqrt(mp.mpf(2) / 3), 4), 15))
v = mp.mpf(55) / 6
print("welch ten:", mp.nstr(-1 / mp.sqrt(2 * v / 10), 17), mp.nstr(student_p(-1 / mp.sqrt(2 * v / 10), 18), 15))
rx10 = mp.fsum(mid_ranks([mp.mpf(k) for k in range(1, 11)] + [mp.mpf(k) for k in range(2, 12)])[:10])
print("mann-whitney ten:", mp.nstr((rx10 + 0.5 - 10 * mp.mpf(21) / 2) / mp.sqrt(mp.mpf(100) * 21 / 12), 17))

# The general pair of the Pearson tests with its band half-width at x = 4 (tCritical 2.447, df 6).
ref = pearson(x, y, mp.mpf(2.5))
mx = mp.fsum(x) / len(x)
sxx = mp.fsum((a - mx) ** 2 for a in x)
print("band at 4:", mp.nstr(mp.mpf(2.447) * ref["residualSd"] * mp.sqrt((4 - mx) ** 2 / sxx + mp.mpf(1) / len(x)), 17))
# Its Spearman coefficient (no ties): 1 - 6 d / (n^3 - n), and the limits of r = 0 with n = 6.
print("limits of 0, n 6:", mp.nstr(mp.tanh(mp.mpf(1.96) / mp.sqrt(3)), 17))
print("limits of 0, n 8:", mp.nstr(mp.tanh(mp.mpf(1.96) / mp.sqrt(5)), 17))


# The Deming line's limits and band from the delete-one jackknife (Linnet 1990): every fit
# again without each point, Tukey's pseudo-values n·θ - (n-1)·θ₋ᵢ, SE = sd(pseudo)/√n, limits
# θ ± t(0.975, n-2)·SE; the band at x is the same for the line's height b0 + b1·x there.
def deming_fit(x, y, lam):
    n = len(x)
    mx = mp.fsum(x) / n
    my = mp.fsum(y) / n
    sxx = mp.fsum((a - mx) ** 2 for a in x)
    syy = mp.fsum((b - my) ** 2 for b in y)
    sxy = mp.fsum((a - mx) * (b - my) for a, b in zip(x, y))
    slope = (lam * syy - sxx + mp.sqrt((sxx - lam * syy) ** 2 + 4 * lam * sxy ** 2)) / (2 * lam * sxy)
    return slope, my - slope * mx


def t_quantile(df):
    return mp.findroot(lambda t: student_p(t, df) - mp.mpf("0.05"), mp.mpf(2))


def jackknife_se(full, without):
    n = len(without)
    pseudo = [n * full - (n - 1) * v for v in without]
    mean = mp.fsum(pseudo) / n
    return mp.sqrt(mp.fsum((p - mean) ** 2 for p in pseudo) / (n - 1) / n)


def deming_jackknife(x, y, lam, band_at=()):
    x = [mp.mpf(v) for v in x]
    y = [mp.mpf(v) for v in y]
    lam = mp.mpf(lam)
    n = len(x)
    b1, b0 = deming_fit(x, y, lam)
    fits = [deming_fit(x[:i] + x[i + 1:], y[:i] + y[i + 1:], lam) for i in range(n)]
    t = t_quantile(n - 2)
    out = dict(t=t, slope=b1, intercept=b0)
    for name, full, values in (("slope", b1, [f[0] for f in fits]),
                               ("intercept", b0, [f[1] for f in fits])):
        se = jackknife_se(full, values)
        out[name + "Low"] = full - t * se
        out[name + "High"] = full + t * se
    for at in band_at:
        at = mp.mpf(at)
        out["band(%s)" % mp.nstr(at, 6)] = t * jackknife_se(b0 + b1 * at, [f[1] + f[0] * at for f in fits])
    return out


def show(label, values):
    print(label, {k: mp.nstr(v, 17) for k, v in values.items()})


show("jackknife lambda 2.5:", deming_jackknife(
    (1.5, 2.25, 3.0, 4.75, 5.5, 6.0, 7.25, 9.0), (2.0, 2.5, 4.5, 4.0, 6.5, 5.75, 8.0, 8.5), 2.5,
    band_at=(4.0, 4.90625, 9.0)))
show("jackknife ramp 6:", deming_jackknife((1, 2, 3, 4, 5, 6), (1.1, 2.3, 2.8, 4.4, 4.9, 6.2), 1,
                                           band_at=(1.5, 3.5, 5.5)))
# Deming slopes whose one-pass numerator cancels.
show("x 1..4, y .001 .003 .002 .004, lambda 1e-10:", dict(zip(("slope", "intercept"), deming_fit(
    [mp.mpf(v) for v in (1, 2, 3, 4)], [mp.mpf(v) for v in ("0.001", "0.003", "0.002", "0.004")],
    mp.mpf("1e-10")))))
show("x 1e8..4e8, y 1 3 2 4, lambda 1:", dict(zip(("slope", "intercept"), deming_fit(
    [mp.mpf(v) for v in (1e8, 2e8, 3e8, 4e8)], [mp.mpf(v) for v in (1, 3, 2, 4)], mp.mpf(1)))))
show("x 1 2 3 4, y 2 1 4 3, lambda 1e-10:", dict(zip(("slope", "intercept"), deming_fit(
    [mp.mpf(v) for v in (1, 2, 3, 4)], [mp.mpf(v) for v in (2, 1, 4, 3)], mp.mpf("1e-10")))))
