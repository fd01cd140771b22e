// What a method-comparison study is, as the report that files it names it: the study's
// identity, the analyte, the procedures compared, who measured where and when, the
// acceptance criterion, and who reviews and approves it. Every field is optional: the report
// shows a missing one as a blank line to fill in by hand. Kept as a small JSON file (given to
// velmora-batch report --study, and beside a worksheet as <worksheet>.study.json for the
// desktop's next report).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A measurement procedure of one worksheet column.
struct StudyProcedure {
  int column = 0;            // 1-based worksheet column
  std::string name;          // the procedure or method
  std::string instrument;    // analyser or instrument
  std::string reagentLot;
};

struct StudyDescription {
  std::string studyId;        // the study's identity, printed on every page
  std::string title;
  std::string analyte;
  std::string units;
  std::string site;
  std::string operatorName;
  std::string dates;          // when the samples were measured, as written
  std::string allowableBias;  // per decision level, as --allowable-bias takes it
  std::string reviewer;
  std::string approver;
  std::vector<StudyProcedure> procedures;  // by column, in the file's order
};

// Reads a study description from its JSON text: an object of the string fields "studyId",
// "title", "analyte", "units", "site", "operator", "dates", "allowableBias", "reviewer",
// "approver" and "procedures", an array of objects with "column" (a whole number from 1) and
// the strings "name", "instrument" and "reagentLot". False, with the reason, for text that is
// not such an object (an unknown field included, so that a misspelt one is not lost).
bool readStudyDescription(std::string_view json, StudyDescription& study, std::string& reason);

// The JSON text of a study description that readStudyDescription reads back to the same; empty
// fields are left out.
std::string studyDescriptionJson(const StudyDescription& study);

// The procedure of a column, or nullptr.
const StudyProcedure* procedureOfColumn(const StudyDescription& study, int column);

// The name of the file that keeps the study description beside a worksheet: its path with
// ".study.json" appended.
std::string studyFileBeside(const std::string& worksheetPath);
