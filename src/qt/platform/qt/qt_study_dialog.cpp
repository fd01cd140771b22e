// The Study dialog on Qt: the study's fields as a form of line edits and, per report column,
// its procedure, instrument and reagent lot as a table row.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_system.h"

namespace {

constexpr std::size_t kFieldBytes = 4096;

struct FormField {
  const char* key;    // the line edit's object name
  const char* label;  // with its accelerator
  std::string StudyForm::*field;
  const char* hint;   // shown while the field is empty
};

constexpr std::array<FormField, 10> kFormFields = {{
    {"studyId", "Study &ID", &StudyForm::studyId, "printed on every page"},
    {"title", "&Title", &StudyForm::title, ""},
    {"analyte", "&Analyte", &StudyForm::analyte, ""},
    {"units", "&Units", &StudyForm::units, ""},
    {"site", "&Site", &StudyForm::site, ""},
    {"operator", "&Operator", &StudyForm::operatorName, ""},
    {"dates", "Measurement &dates", &StudyForm::dates, ""},
    {"allowableBias", "Allowable &bias", &StudyForm::allowableBias,
     "per decision level"},
    {"reviewer", "&Reviewer", &StudyForm::reviewer, ""},
    {"approver", "A&pprover", &StudyForm::approver, ""},
}};

// The table's columns: the procedure fields of a report column.
constexpr std::array<std::pair<const char*, std::string StudyFormColumn::*>, 3> kProcedureFields = {{
    {"Procedure", &StudyFormColumn::name},
    {"Instrument", &StudyFormColumn::instrument},
    {"Reagent lot", &StudyFormColumn::reagentLot},
}};

}  // namespace

bool QtWindowSystem::editStudy(WindowHandle owner, StudyForm& form) {
  QDialog dialog(widgetOf(owner));
  dialog.setObjectName("studyDialog");
  dialog.setWindowTitle("Study");
  auto* layout = new QVBoxLayout(&dialog);
  auto* intro = new QLabel(
      "What the report files. Every field may stay empty: the report leaves a line to fill "
      "in by hand. The description is kept beside the worksheet for the next report.");
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* fields = new QFormLayout;
  std::array<QLineEdit*, kFormFields.size()> edits{};
  for (std::size_t i = 0; i < kFormFields.size(); ++i) {
    const FormField& f = kFormFields[i];
    auto* edit = new QLineEdit(qtText(form.*f.field));
    edit->setObjectName(f.key);
    edit->setPlaceholderText(f.hint);
    edit->setMinimumWidth(320);
    auto* label = new QLabel(f.label);
    label->setBuddy(edit);
    fields->addRow(label, edit);
    edits[i] = edit;
  }
  layout->addLayout(fields);

  auto* heading = new QLabel("Procedures of the report's columns");
  layout->addWidget(heading);
  auto* table = new QTableWidget(static_cast<int>(form.columns.size()),
                                 static_cast<int>(kProcedureFields.size()));
  table->setObjectName("procedures");
  QStringList columnTitles;
  for (const auto& [title, member] : kProcedureFields) columnTitles << title;
  table->setHorizontalHeaderLabels(columnTitles);
  QStringList rowTitles;
  for (std::size_t r = 0; r < form.columns.size(); ++r) {
    const StudyFormColumn& column = form.columns[r];
    rowTitles << qtText(column.heading);
    for (std::size_t c = 0; c < kProcedureFields.size(); ++c)
      table->setItem(static_cast<int>(r), static_cast<int>(c),
                     new QTableWidgetItem(qtText(column.*kProcedureFields[c].second)));
  }
  table->setVerticalHeaderLabels(rowTitles);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Up to eight rows without a scroll bar.
  const int rows = std::min<int>(8, std::max<int>(1, table->rowCount()));
  table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                          rows * table->verticalHeader()->defaultSectionSize() + 4);
  heading->setBuddy(table);
  layout->addWidget(table, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 0)));

  const bool accepted = dialog.exec() == QDialog::Accepted;
  uncovered(owner);
  if (!accepted) return false;
  for (std::size_t i = 0; i < kFormFields.size(); ++i)
    form.*kFormFields[i].field = textBytes(edits[i]->text(), kFieldBytes);
  for (std::size_t r = 0; r < form.columns.size(); ++r)
    for (std::size_t c = 0; c < kProcedureFields.size(); ++c) {
      const QTableWidgetItem* item = table->item(static_cast<int>(r), static_cast<int>(c));
      form.columns[r].*kProcedureFields[c].second =
          item ? textBytes(item->text(), kFieldBytes) : std::string();
    }
  return true;
}
