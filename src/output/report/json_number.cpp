#include "report/json_number.h"

#include <cmath>

#include "stats/pair_result_fields.h"

bool figureHasNumber(double value) { return std::isfinite(value); }

nlohmann::ordered_json jsonNumber(double value) {
  if (figureHasNumber(value)) return value;
  return nullptr;
}

void appendJsonNumber(std::string& out, double value) {
  out += figureHasNumber(value) ? shortestNumberText(value) : "null";
}

std::string delimitedNumber(double value) {
  return figureHasNumber(value) ? shortestNumberText(value) : std::string();
}

std::string terminalSafeJson(const std::string& json) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const auto byte = static_cast<unsigned char>(json[i]);
    // Outside strings JSON is ASCII, so these bytes can only stand inside a string.
    if (byte == 0x7F) {
      out += "\\u007f";
    } else if (byte == 0xC2 && i + 1 < json.size() &&
               static_cast<unsigned char>(json[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(json[i + 1]) <= 0x9F) {
      const auto code = static_cast<unsigned char>(json[++i]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0x0F];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}
