// DESCRIPTION
//   A bias is shown acceptable when its whole confidence interval lies within the allowable
//   bias and shown not acceptable when the whole interval lies outside it; an interval that
//   reaches across a bound shows neither (the study is too small or the bias too close to the
//   bound to decide).
// REFERENCE
//   CLSI EP09c (2018), Measurement procedure comparison and bias estimation using patient
//   samples, section on comparing the estimated bias with the allowable bias.
#include "stats/agreement/acceptance.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <utility>

double allowableAt(const AllowableBias& allowable, double level) {
  return allowable.percent ? std::fabs(level) * allowable.value / 100.0 : allowable.value;
}

bool parseAllowableBias(std::string_view text, std::vector<AllowableBias>& out) {
  std::vector<AllowableBias> list;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(",; \t", at), text.size());
    std::string_view piece = text.substr(at, end - at);
    at = end + 1;
    if (piece.empty()) {
      if (end == text.size()) break;
      continue;
    }
    AllowableBias a;
    if (piece.back() == '%') {
      a.percent = true;
      piece.remove_suffix(1);
    }
    const auto [next, error] = std::from_chars(piece.data(), piece.data() + piece.size(), a.value);
    if (piece.empty() || error != std::errc() || next != piece.data() + piece.size() ||
        !std::isfinite(a.value) || !(a.value > 0.0))
      return false;
    list.push_back(a);
  }
  out = std::move(list);
  return true;
}

BiasVerdict judgeBias(const IntervalEstimate& bias, double allowed) {
  if (!std::isfinite(bias.low) || !std::isfinite(bias.high) || !(allowed > 0.0) ||
      !std::isfinite(allowed))
    return BiasVerdict::None;
  if (bias.low >= -allowed && bias.high <= allowed) return BiasVerdict::Acceptable;
  if (bias.low > allowed || bias.high < -allowed) return BiasVerdict::NotAcceptable;
  return BiasVerdict::NotShown;
}

const char* verdictText(BiasVerdict verdict) {
  switch (verdict) {
    case BiasVerdict::Acceptable: return "acceptable";
    case BiasVerdict::NotAcceptable: return "not acceptable";
    case BiasVerdict::NotShown: return "not shown either way";
    case BiasVerdict::None: break;
  }
  return "";
}

const char* verdictShortText(BiasVerdict verdict) {
  return verdict == BiasVerdict::NotShown ? "not shown" : verdictText(verdict);
}

const char* verdictKey(BiasVerdict verdict) {
  switch (verdict) {
    case BiasVerdict::Acceptable: return "acceptable";
    case BiasVerdict::NotAcceptable: return "not-acceptable";
    case BiasVerdict::NotShown: return "not-shown";
    case BiasVerdict::None: break;
  }
  return nullptr;
}
