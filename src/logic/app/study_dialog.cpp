#include "app/study_dialog.h"

#include <algorithm>

#include "app/pair_run.h"
#include "app/study_report.h"
#include "core/safe_output.h"

namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The description's text fields and the form's, in the dialog's order.
struct TextField {
  std::string StudyForm::*form;
  std::string StudyDescription::*study;
};
constexpr TextField kTextFields[] = {
    {&StudyForm::studyId, &StudyDescription::studyId},
    {&StudyForm::title, &StudyDescription::title},
    {&StudyForm::analyte, &StudyDescription::analyte},
    {&StudyForm::units, &StudyDescription::units},
    {&StudyForm::site, &StudyDescription::site},
    {&StudyForm::operatorName, &StudyDescription::operatorName},
    {&StudyForm::dates, &StudyDescription::dates},
    {&StudyForm::allowableBias, &StudyDescription::allowableBias},
    {&StudyForm::reviewer, &StudyDescription::reviewer},
    {&StudyForm::approver, &StudyDescription::approver},
};

bool sameDescription(const StudyDescription& a, const StudyDescription& b) {
  return studyDescriptionJson(a) == studyDescriptionJson(b);
}

}  // namespace

std::vector<int> reportColumnNumbers(const Worksheet& sheet) {
  std::vector<int> columns;
  if (!fewerThanTwoSelected(sheet)) {
    const int last = lastSelectedIndex(sheet);
    for (int k = 0; k <= last; ++k) columns.push_back(selectionEntry(sheet, k) + 1);
    return columns;
  }
  Worksheet numeric = sheet;
  if (!selectNumericColumns(numeric)) return columns;
  return reportColumnNumbers(numeric);
}

StudyForm studyForm(const StudyDescription& study, const Worksheet& sheet,
                    const std::vector<int>& columns, bool axesSwitched) {
  StudyForm form;
  for (const TextField& field : kTextFields) form.*field.form = study.*field.study;
  std::vector<bool> comparative(columns.size(), false);
  if (!columns.empty())
    for (const auto& [a, b] : reportPairPlan(static_cast<int>(columns.size()) - 1, false))
      comparative[static_cast<size_t>(axesSwitched ? b : a)] = true;
  for (size_t k = 0; k < columns.size(); ++k) {
    const int column = columns[k];
    StudyFormColumn& entry = form.columns.emplace_back();
    entry.column = column;
    entry.heading = "Column " + std::to_string(column) + "  " +
                    shownColumnName(sheet, column - 1) + "  " +
                    (comparative[k] ? "comparative (x)" : "candidate (y)");
    if (const StudyProcedure* procedure = procedureOfColumn(study, column)) {
      entry.name = procedure->name;
      entry.instrument = procedure->instrument;
      entry.reagentLot = procedure->reagentLot;
    }
  }
  return form;
}

StudyDescription studyFromForm(const StudyForm& form, const StudyDescription& before) {
  StudyDescription study;
  for (const TextField& field : kTextFields) study.*field.study = trimmed(form.*field.form);
  const auto shown = [&form](int column) {
    return std::any_of(form.columns.begin(), form.columns.end(),
                       [column](const StudyFormColumn& c) { return c.column == column; });
  };
  std::vector<StudyProcedure> procedures;
  for (const StudyProcedure& procedure : before.procedures)
    if (!shown(procedure.column)) procedures.push_back(procedure);
  for (const StudyFormColumn& c : form.columns) {
    StudyProcedure procedure{c.column, trimmed(c.name), trimmed(c.instrument),
                             trimmed(c.reagentLot)};
    if (!procedure.name.empty() || !procedure.instrument.empty() || !procedure.reagentLot.empty())
      procedures.push_back(std::move(procedure));
  }
  std::stable_sort(procedures.begin(), procedures.end(),
                   [](const StudyProcedure& a, const StudyProcedure& b) {
                     return a.column < b.column;
                   });
  study.procedures = std::move(procedures);
  return study;
}

bool askStudyDescription(WindowSystem& ws, AppState& state, WindowHandle owner,
                         StudyDescription& study) {
  const std::string& worksheetPath = state.flags.currentFileName;
  const std::string keptPath = studyFileBeside(worksheetPath);
  StudyDescription kept;
  std::string reason;
  if (!readStudyBeside(worksheetPath, kept, reason)) {
    kept = StudyDescription{};
    ws.messageBox(owner, "The study description " + keptPath + " is not used: " + reason,
                  kProgramTitle, MessageIcon::Exclamation, MessageButtons::Ok);
  }
  StudyForm form = studyForm(kept, state.worksheet, reportColumnNumbers(state.worksheet),
                             state.settings.switchAxes != 0);
  if (!ws.editStudy(owner, form)) return false;
  study = studyFromForm(form, kept);
  if (worksheetPath.empty() || sameDescription(study, kept)) return true;
  OutputFailure failure;
  if (!writeFileSafely(keptPath, studyDescriptionJson(study), failure))
    ws.messageBox(owner, "The study description was not kept as " + keptPath + ": " +
                             failure.text(),
                  "Output error", MessageIcon::Exclamation, MessageButtons::Ok);
  return true;
}
