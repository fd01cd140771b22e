// DESCRIPTION
//   Thin wrappers over Boost.Math (boost/math/distributions), whose Student t quantile inverts
//   the incomplete beta function to full double precision (Shaw 2006, "New methods for
//   simulation of the Student t distribution", J Comp Finance 9(3); refined by Halley steps) and
//   whose normal quantile is the inverse complementary error function of the same library.
// NOTES
//   The error policy returns NaN (or the limit) instead of throwing: the engine has no
//   exceptions, and a value without an answer is decided here, once.
//   The quantiles are pure functions of their arguments and the analyses of a sheet ask for
//   the same few again and again (one per number of points), so each thread keeps the last
//   answers, keyed by the arguments' bits: an answer from there is the very value a new
//   evaluation would give.
// REFERENCE
//   Boost.Math documentation, "Students t Distribution", "Noncentral T Distribution",
//   "Normal Distribution" and "Binomial Distribution".
#include "stats/agreement/exact_distributions.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "stats/agreement/answer_table.h"

namespace {

using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isProbability(double p) { return p > 0.0 && p < 1.0; }

}  // namespace

double studentQuantile(double p, double df) {
  if (!isProbability(p) || !(df > 0.0)) return kNaN;
  thread_local AnswerTable<double, 2048> answers;
  return answers(p, df, 0.0, [&] {
    const boost::math::students_t_distribution<double, QuietPolicy> t(df);
    return boost::math::quantile(t, p);
  });
}

double normalQuantile(double p) {
  if (!isProbability(p)) return kNaN;
  thread_local AnswerTable<double, 16> answers;
  return answers(p, 0.0, 0.0, [&] {
    const boost::math::normal_distribution<double, QuietPolicy> z(0.0, 1.0);
    return boost::math::quantile(z, p);
  });
}

double studentTwoTailedProbability(double t, double df) {
  if (std::isnan(t) || !(df > 0.0)) return kNaN;
  // The upper tail of |t|, doubled; at |t| = infinity the tail is 0.
  if (std::isinf(t)) return 0.0;
  const boost::math::students_t_distribution<double, QuietPolicy> dist(df);
  return 2.0 * boost::math::cdf(boost::math::complement(dist, std::fabs(t)));
}

double normalProbability(double z) {
  if (std::isnan(z)) return kNaN;
  if (std::isinf(z)) return z > 0.0 ? 1.0 : 0.0;
  const boost::math::normal_distribution<double, QuietPolicy> dist(0.0, 1.0);
  return boost::math::cdf(dist, z);
}

double noncentralStudentQuantile(double p, double df, double delta) {
  if (!isProbability(p) || !(df > 0.0) || !std::isfinite(delta)) return kNaN;
  thread_local AnswerTable<double, 4096> answers;
  return answers(p, df, delta, [&] {
    const boost::math::non_central_t_distribution<double, QuietPolicy> dist(df, delta);
    return boost::math::quantile(dist, p);
  });
}

double binomialProbability(long long k, long long n, double p) {
  if (k < 0) return 0.0;
  if (k >= n) return 1.0;
  if (!(p >= 0.0 && p <= 1.0)) return kNaN;
  const boost::math::binomial_distribution<double, QuietPolicy> dist(static_cast<double>(n), p);
  return boost::math::cdf(dist, static_cast<double>(k));
}
