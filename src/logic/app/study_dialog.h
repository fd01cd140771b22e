// The Study dialog of the Report command: the study description kept beside the worksheet,
// shown for the report's columns, edited by the user and kept again for the next report.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/study_form.h"
#include "platform/window_system.h"
#include "report/study_description.h"

// The 1-based worksheet columns a report of the sheet takes now: the selected ones, or the
// columns that hold numbers when fewer than two are selected (as buildStudyReport takes them).
std::vector<int> reportColumnNumbers(const Worksheet& sheet);

// The form of a study description for the report's columns: each column with its heading
// and the procedure the description names for it (empty when it names none). The heading
// names the column's role as the page's procedures table does: "comparative (x)" when the
// column is the comparative method of one of the report's pairs (reportPairPlan over the
// columns in their order, the second column of a pair with axesSwitched), else "candidate (y)".
StudyForm studyForm(const StudyDescription& study, const Worksheet& sheet,
                    const std::vector<int>& columns, bool axesSwitched);

// The study description of a filled-in form, each text without the blanks around it. The
// procedures of columns the form does not show are kept from before, so that a report of
// other columns loses none of them; a procedure with every field empty is left out.
StudyDescription studyFromForm(const StudyForm& form, const StudyDescription& before);

// Reads the description kept beside the worksheet (a damaged one is named in a box and the
// dialog starts empty), shows it in the Study dialog for the report's columns and, on OK,
// gives the description as the user left it in study and keeps it beside the worksheet
// through safe output when it changed (a failure to keep it is told in a box; the report
// still goes on). False when the user cancelled: no report is wanted.
bool askStudyDescription(WindowSystem& ws, AppState& state, WindowHandle owner,
                         StudyDescription& study);
