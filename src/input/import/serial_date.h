// Dates and times as spreadsheet serial numbers: days since a null date, the time of day as
// the fraction of a day.
#pragma once

#include <string_view>

struct CivilDate {
  int year = 1899, month = 12, day = 30;  // the null date of 1900-based workbooks
};

// The 1904-based null date of workbooks that say date1904.
inline constexpr CivilDate kNullDate1904{1904, 1, 1};

// An ISO 8601 date "YYYY-MM-DD", optionally with "Thh:mm[:ss[.fff]]" and a zone ("Z" or
// "+hh:mm"), which is ignored: the serial number of that moment counted from nullDate.
// False for any other text or an impossible date.
bool isoDateToSerial(std::string_view text, const CivilDate& nullDate, double& serial);

// An ISO 8601 duration "PnDTnHnMn.nS" (parts optional, an optional leading '-') in days.
bool isoDurationToDays(std::string_view text, double& days);
