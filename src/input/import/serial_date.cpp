#include "import/serial_date.h"

#include <cstdint>

#include "core/number_text.h"

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant, "chrono-compatible
// low-level date algorithms", days_from_civil).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int64_t month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads exactly count digits at text[at...] into value.
bool digits(std::string_view text, std::size_t at, std::size_t count, int64_t& value) {
  if (text.size() < at + count) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// "hh:mm[:ss[.fff]]" at the start of text, as a fraction of a day; the rest (a zone) is left.
bool timeOfDay(std::string_view text, double& fraction) {
  int64_t hours = 0, minutes = 0;
  if (!digits(text, 0, 2, hours) || text.size() < 5 || text[2] != ':' ||
      !digits(text, 3, 2, minutes) || hours > 24 || minutes > 59) {
    return false;
  }
  double seconds = 0.0;
  std::size_t end = 5;
  if (text.size() > 5 && text[5] == ':') {
    end = 6;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    if (!parseNumber(text.substr(6, end - 6), seconds) || seconds < 0.0 || seconds >= 61.0)
      return false;
  }
  const std::string_view zone = text.substr(end);
  if (!(zone.empty() || zone == "Z" ||
        (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':'))) {
    return false;
  }
  fraction = (static_cast<double>(hours * 3600 + minutes * 60) + seconds) / 86400.0;
  return true;
}

}  // namespace

bool isoDateToSerial(std::string_view text, const CivilDate& nullDate, double& serial) {
  int64_t year = 0, month = 0, day = 0;
  if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !digits(text, 5, 2, month) || !digits(text, 8, 2, day) || month < 1 || month > 12 ||
      day < 1 || day > daysInMonth(year, month)) {
    return false;
  }
  double fraction = 0.0;
  if (text.size() > 10 && (text[10] != 'T' || !timeOfDay(text.substr(11), fraction))) return false;
  const int64_t days =
      daysFromCivil(year, month, day) - daysFromCivil(nullDate.year, nullDate.month, nullDate.day);
  serial = static_cast<double>(days) + fraction;
  return true;
}

bool isoDurationToDays(std::string_view text, double& days) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() != 'P') return false;
  text.remove_prefix(1);
  double total = 0.0;  // in seconds
  bool inTime = false, anyPart = false;
  while (!text.empty()) {
    if (text.front() == 'T' && !inTime) {
      inTime = true;
      text.remove_prefix(1);
      continue;
    }
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    double amount = 0.0;
    if (end == 0 || end == text.size() || !parseNumber(text.substr(0, end), amount)) return false;
    const char unit = text[end];
    if (!inTime && unit == 'D') {
      total += amount * 86400.0;
    } else if (inTime && unit == 'H') {
      total += amount * 3600.0;
    } else if (inTime && unit == 'M') {
      total += amount * 60.0;
    } else if (inTime && unit == 'S') {
      total += amount;
    } else {
      return false;
    }
    anyPart = true;
    text.remove_prefix(end + 1);
  }
  if (!anyPart) return false;
  days = (negative ? -total : total) / 86400.0;
  return true;
}
