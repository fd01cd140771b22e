// A day of the calendar, as the results file's header prints it.
#pragma once

struct CalendarDate {
  int year = 1998, month = 1, day = 1;
};
