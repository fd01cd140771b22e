// The Study dialog on Qt, driven offscreen: the form's fields are shown in their edits and
// the table, what the user types comes back on OK, and Cancel leaves the form as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "platform/qt/qt_window_system.h"

namespace {

StudyForm sampleForm() {
  StudyForm form;
  form.studyId = "GLU-7";
  form.analyte = "Glucose";
  form.operatorName = "J. M\xC3\xBCller";  // UTF-8
  form.allowableBias = "0.3,5%";
  form.columns = {{2, "Column 2  Gluk\xE9", "Hexokinase", "A1", "L7"},  // a Latin-1 label
                  {3, "Column 3  New", "", "", ""}};
  return form;
}

// Runs the dialog; act gets it once it is shown, and must end it.
bool runDialog(QtWindowSystem& ws, StudyForm& form, const std::function<void(QDialog&)>& act) {
  bool acted = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || acted) return;
    acted = true;
    poll.stop();
    act(*dialog);
  });
  poll.start(5);
  const bool ok = ws.editStudy(kNoWindow, form);
  EXPECT_TRUE(acted);
  return ok;
}

QLineEdit* edit(QDialog& dialog, const char* name) {
  auto* e = dialog.findChild<QLineEdit*>(name);
  EXPECT_NE(e, nullptr) << name;
  return e;
}

void press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  box->button(which)->click();
}

TEST(StudyDialogQt, ShowsEveryFieldAndGivesBackWhatWasTypedOnOk) {
  QtWindowSystem ws;
  StudyForm form = sampleForm();
  const bool ok = runDialog(ws, form, [](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Study");
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
      if (l->buddy() && qobject_cast<QLineEdit*>(l->buddy())) labels << l->text().remove('&');
    EXPECT_EQ(labels, (QStringList{"Study ID", "Title", "Analyte", "Units", "Site", "Operator",
                                   "Measurement dates", "Allowable bias", "Reviewer",
                                   "Approver"}));
    EXPECT_EQ(edit(dialog, "studyId")->text(), "GLU-7");
    EXPECT_EQ(edit(dialog, "operator")->text(), QString::fromUtf8("J. M\xC3\xBCller"));
    EXPECT_EQ(edit(dialog, "allowableBias")->text(), "0.3,5%");
    EXPECT_EQ(edit(dialog, "title")->text(), "");
    auto* table = dialog.findChild<QTableWidget*>("procedures");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Procedure");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Instrument");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Reagent lot");
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QString::fromUtf8("Column 2  Gluk\xC3\xA9"));
    EXPECT_EQ(table->item(0, 0)->text(), "Hexokinase");
    EXPECT_EQ(table->item(0, 2)->text(), "L7");
    EXPECT_EQ(table->item(1, 0)->text(), "");

    edit(dialog, "title")->setText("Glucose on the new analyser");
    edit(dialog, "reviewer")->setText(QString::fromUtf8("\xC3\x85. Reviewer"));
    edit(dialog, "studyId")->clear();
    table->item(1, 1)->setText("Analyser B");
    press(dialog, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(form.studyId, "");
  EXPECT_EQ(form.title, "Glucose on the new analyser");
  EXPECT_EQ(form.reviewer, "\xC3\x85. Reviewer");
  EXPECT_EQ(form.operatorName, "J. M\xC3\xBCller");
  EXPECT_EQ(form.analyte, "Glucose");
  ASSERT_EQ(form.columns.size(), 2u);
  EXPECT_EQ(form.columns[0].column, 2);
  EXPECT_EQ(form.columns[0].heading, "Column 2  Gluk\xE9") << "the heading is not the user's";
  EXPECT_EQ(form.columns[0].name, "Hexokinase");
  EXPECT_EQ(form.columns[1].instrument, "Analyser B");
}

TEST(StudyDialogQt, CancelAndEscapeLeaveTheFormAsItWas) {
  QtWindowSystem ws;
  const std::function<void(QDialog&)> ends[] = {
      [](QDialog& dialog) { press(dialog, QDialogButtonBox::Cancel); },
      [](QDialog& dialog) { dialog.reject(); },
  };
  for (const auto& end : ends) {
    StudyForm form = sampleForm();
    const bool ok = runDialog(ws, form, [&](QDialog& dialog) {
      edit(dialog, "site")->setText("Lab 2");
      dialog.findChild<QTableWidget*>("procedures")->item(0, 0)->setText("Changed");
      end(dialog);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(form, sampleForm());
  }
}

}  // namespace
