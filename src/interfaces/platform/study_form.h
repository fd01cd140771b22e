// The fields of the Study dialog: what a method-comparison study is, as the user fills it in
// before a report is written. Every field is plain text and may stay empty.
#pragma once

#include <string>
#include <vector>

// The procedure that measured one report column.
struct StudyFormColumn {
  int column = 0;        // 1-based worksheet column
  std::string heading;   // how the dialog names the column: "Column 2  GLUCOSE"
  std::string name;      // the procedure or method
  std::string instrument;
  std::string reagentLot;
  friend bool operator==(const StudyFormColumn&, const StudyFormColumn&) = default;
};

struct StudyForm {
  std::string studyId;
  std::string title;
  std::string analyte;
  std::string units;
  std::string site;
  std::string operatorName;
  std::string dates;          // when the samples were measured, as written
  std::string allowableBias;  // per decision level
  std::string reviewer;
  std::string approver;
  std::vector<StudyFormColumn> columns;  // the report's columns, in order
  friend bool operator==(const StudyForm&, const StudyForm&) = default;
};
