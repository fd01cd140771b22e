// The real Qt control panel, built from the KNOPPEN template and driven offscreen: the widgets
// carry the template's ids, texts and the defaults, and user actions reach the panel's rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <QStyle>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/qt/qt_dialog.h"
#include "resources/knoppen_dialog.h"
#include "resources/listselect_dialog.h"
#include "selection/selection_list.h"
#include "worksheet/worksheet.h"

namespace {

template <typename Widget>
Widget* control(QWidget* dialog, int id) {
  for (Widget* w : dialog->findChildren<Widget*>())
    if (w->property(kControlIdProperty).toInt() == id) return w;
  return nullptr;
}

void pressKey(QWidget* target, int key, const QString& text = {},
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Replaces an edit field's text the way a user does: select all, then type each character.
void typeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  pressKey(edit, Qt::Key_A, {}, Qt::ControlModifier);
  for (QChar c : text) pressKey(edit, c.toUpper().unicode(), QString(c));
}

QDialog* openDialog(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return qobject_cast<QDialog*>(w);
  return nullptr;
}

// Runs the dialog; the script acts on it once it is open. A guard ends a dialog that the
// script left open, so that a failing test reports instead of waiting forever.
int runWithScript(const DialogTemplate& dialog, const DialogProc& proc,
                  const std::function<void(QDialog&)>& script) {
  QTimer::singleShot(0, [&] {
    QDialog* open = openDialog(dialog.name.c_str());
    ASSERT_NE(open, nullptr);
    QTimer::singleShot(20000, open, [open] { open->done(-99); });
    script(*open);
  });
  return runQtDialog(nullptr, dialog, proc);
}

class QtControlPanel : public ::testing::Test {
 protected:
  DialogProc proc() {
    return [this](DialogControls& d, const DialogMessage& m) {
      if (m.kind == DialogMessage::Kind::Command) commands.push_back(m.id);
      const int r = KNOPPENPROC(settings, d, m);
      if (m.kind == DialogMessage::Kind::Command && m.id == PanelId::kIterations) iterationsSeen.push_back(settings.iterations);
      return r;
    };
  }
  AnalysisSettings settings;
  std::vector<int> commands;
  std::vector<int> iterationsSeen;
};

TEST_F(QtControlPanel, WidgetsShowTheTemplateAndTheDefaults) {
  const DialogTemplate& t = knoppenDialog();
  const int result = runWithScript(t, proc(), [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Stat Kalvet Orvandel");
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    for (const ControlSpec& c : t.controls) {
      const QString text = QString::fromLatin1(c.text.c_str());
      switch (c.kind) {
        case ControlKind::PushButton: {
          auto* b = control<QPushButton>(&d, c.id);
          ASSERT_NE(b, nullptr) << c.id;
          EXPECT_EQ(b->text(), text);
          EXPECT_FALSE(b->autoDefault() || b->isDefault()) << c.id;
          break;
        }
        case ControlKind::CheckBox: {
          auto* b = control<QCheckBox>(&d, c.id);
          ASSERT_NE(b, nullptr) << c.id;
          EXPECT_EQ(b->text(), text);
          break;
        }
        case ControlKind::RadioButton: {
          auto* b = control<QRadioButton>(&d, c.id);
          ASSERT_NE(b, nullptr) << c.id;
          EXPECT_EQ(b->text(), text);
          break;
        }
        case ControlKind::Edit:
          EXPECT_NE(control<QLineEdit>(&d, c.id), nullptr) << c.id;
          break;
        case ControlKind::StaticText: {
          bool found = false;
          for (QLabel* l : d.findChildren<QLabel*>()) found = found || l->text() == text;
          EXPECT_TRUE(found) << c.text;
          break;
        }
        default:
          break;
      }
      // Every control lies inside the panel.
      if (c.id >= 0) {
        QWidget* w = control<QWidget>(&d, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_TRUE(d.rect().contains(w->geometry())) << c.id;
      }
    }

    struct Field {
      int id;
      const char* text;
    };
    const Field fields[] = {{PanelId::kIterations, "200"}, {PanelId::kRandomize, "10.0"}, {PanelId::kVarianceRatio, "1"},  {PanelId::kMaxX, " 1E+06"},
                            {PanelId::kMaxY, "1E+06"}, {PanelId::kMaxP, "1"}, {PanelId::kPicOutput, ""}, {PanelId::kEditorName, "WRITE.EXE"}};
    for (const Field& f : fields) EXPECT_EQ(control<QLineEdit>(&d, f.id)->text(), f.text) << f.id;
    EXPECT_EQ(control<QLineEdit>(&d, PanelId::kPicOutput)->maxLength(), 39);
    EXPECT_EQ(control<QLineEdit>(&d, PanelId::kEditorName)->maxLength(), 39);

    const int checked[] = {PanelId::kRegressionLine, PanelId::kIdentityLine,
                           PanelId::kRegressionMode, PanelId::kTicksIn};
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
      const int id = b->property(kControlIdProperty).toInt();
      if (!b->isCheckable()) continue;
      const bool expected = std::find(std::begin(checked), std::end(checked), id) != std::end(checked);
      EXPECT_EQ(b->isChecked(), expected) << id;
    }

    // The twelve command buttons (the original nine, Agreement, Bias and Report) do not
    // overlap.
    std::vector<QRect> buttons;
    for (QPushButton* b : d.findChildren<QPushButton*>()) buttons.push_back(b->geometry());
    ASSERT_EQ(buttons.size(), 12u);
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) EXPECT_FALSE(buttons[i].intersects(buttons[j]));

    control<QPushButton>(&d, 7)->click();
  });
  EXPECT_EQ(result, 7);
}

TEST_F(QtControlPanel, UserActionsReachThePanelRules) {
  const int result = runWithScript(knoppenDialog(), proc(), [&](QDialog& d) {
    control<QCheckBox>(&d, PanelId::kConfidenceBands)->click();
    EXPECT_EQ(settings.confidenceBands, 1);

    // The tick buttons and the mode buttons are separate groups.
    control<QRadioButton>(&d, PanelId::kTicksOut)->click();
    EXPECT_EQ(settings.tickDirection, TickDirection::Outside);
    EXPECT_TRUE(control<QRadioButton>(&d, PanelId::kTicksOut)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(&d, PanelId::kTicksIn)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&d, PanelId::kRegressionMode)->isChecked());
    control<QRadioButton>(&d, PanelId::kNonPaired)->click();
    EXPECT_EQ(settings.testMode, TestMode::NonPaired);
    EXPECT_TRUE(control<QRadioButton>(&d, PanelId::kTicksOut)->isChecked());

    typeInto(control<QLineEdit>(&d, PanelId::kIterations), "500");
    EXPECT_EQ(iterationsSeen, (std::vector<int>{21, 50, 500}));

    QLineEdit* pic = control<QLineEdit>(&d, PanelId::kPicOutput);
    typeInto(pic, "graph.pic");
    EXPECT_EQ(pic->text(), "GRAPH.PIC");
    EXPECT_STREQ(settings.picOutputName, "GRAPH.PIC");
    control<QCheckBox>(&d, PanelId::kAutoSave)->click();  // AutoSave on keeps the name
    control<QCheckBox>(&d, PanelId::kAutoSave)->click();  // off empties it
    EXPECT_EQ(pic->text(), "");
    EXPECT_STREQ(settings.picOutputName, "");

    // A field that does not scroll takes only what it can show.
    QLineEdit* maxP = control<QLineEdit>(&d, PanelId::kMaxP);
    typeInto(maxP, QString(40, '1'));
    EXPECT_LT(maxP->text().size(), 40);
    EXPECT_GT(maxP->text().size(), 3);

    // Enter does not end the panel; Escape is the dialog manager's cancel, id 2.
    pressKey(maxP, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    pressKey(maxP, Qt::Key_Escape);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(commands.back(), 2);
}

// A dialog without caption: icon, default button, multi-column list, ended from the procedure.
TEST(QtDialog, ListDefaultButtonAndCloseRequests) {
  DialogTemplate t;
  t.name = "LISTTEST";
  t.width = 160;
  t.height = 120;
  t.controls = {
      {-1, ControlKind::Icon, "", 8, 8, 0, 0, 0},
      {101, ControlKind::ListBox, "", 5, 30, 150, 60,
       ControlStyle::kMultiColumn | ControlStyle::kExtendedSelect},
      {1, ControlKind::DefaultButton, "OK", 70, 100, 26, 14, ControlStyle::kTabStop},
  };
  std::vector<int> commands;
  std::vector<bool> selected;
  const DialogProc proc = [&](DialogControls& d, const DialogMessage& m) {
    if (m.kind == DialogMessage::Kind::InitDialog) {
      for (const char* line : {"1  Noname", "2  Glucose", "3  Height"}) d.addListLine(101, line);
      return 1;
    }
    if (m.kind != DialogMessage::Kind::Command) return 0;
    commands.push_back(m.id);
    if (m.id != 1) return 0;
    for (int i = 0; i < 3; ++i) selected.push_back(d.isListLineSelected(101, i));
    d.endDialog(7);
    return 1;
  };
  const int result = runWithScript(t, proc, [&](QDialog& d) {
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    auto* list = control<QListWidget>(&d, CommandId::kLoad);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list->isWrapping());
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    d.close();  // a close request is the cancel command, which this procedure ignores
    EXPECT_TRUE(d.isVisible());
    pressKey(list, Qt::Key_Return);  // Enter presses the default button
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(selected, (std::vector<bool>{true, false, true}));
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[commands.size() - 2], 2);
  EXPECT_EQ(commands.back(), 1);
}

TEST(QtDialog, EndingWhileOpeningReturnsAtOnce) {
  DialogTemplate t;
  t.name = "ENDSATONCE";
  t.width = 50;
  t.height = 20;
  const int result = runQtDialog(nullptr, t, [](DialogControls& d, const DialogMessage&) {
    d.endDialog(42);
    return 1;
  });
  EXPECT_EQ(result, 42);
}


// The real selection list: the lines of the named columns in one wrapping list with extended
// selection; Escape and a close request leave it open; OK writes the chosen columns.
TEST(QtSelectionList, ChosenLinesBecomeTheSelection) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, 5, 7, reason)) << reason;
  const char* names[] = {"'Sample", "'Glucose", "'Lactate", "'", "'Urea", "'Creat", "'Sodium"};
  for (int c = 0; c < 7; ++c) sheet.columnNames[static_cast<size_t>(c)] = names[c];
  sheet.lastLabelledColumn = 6;
  const DialogTemplate dialog = listSelectDialog();
  const int result = runWithScript(
      dialog, [&sheet](DialogControls& d, const DialogMessage& m) {
        return SELECTLISTDLGPROC(sheet, d, m);
      },
      [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select two or more tests by CTRL+Mouseclick");
        auto* list = control<QListWidget>(&d, kSelectListId);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 6);  // column 3 shows an empty name: no line
        EXPECT_EQ(list->item(0)->text(), "1  Sample");
        EXPECT_EQ(list->item(3)->text(), "5  Urea");
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        list->item(1)->setSelected(true);
        list->item(3)->setSelected(true);
        list->item(5)->setSelected(true);
        auto* ok = control<QPushButton>(&d, kSelectOkId);
        ASSERT_NE(ok, nullptr);
        ok->click();
      });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<int16_t>(sheet.selection.begin(), sheet.selection.begin() + 4),
            (std::vector<int16_t>{1, 4, 6, 0}));
}

// Escape and the close box cancel the list: nothing is written, the dialog ends with Cancel.
TEST(QtSelectionList, EscapeAndTheCloseBoxCancel) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(createWorksheet(sheet, 5, 4, reason)) << reason;
    for (int c = 0; c < 4; ++c) sheet.columnNames[static_cast<size_t>(c)] = "'C" + std::to_string(c);
    sheet.lastLabelledColumn = 3;
    sheet.selection[0] = 2;
    sheet.selection[1] = 3;
    const int result = runWithScript(
        listSelectDialog(),
        [&sheet](DialogControls& d, const DialogMessage& m) {
          return SELECTLISTDLGPROC(sheet, d, m);
        },
        [escape](QDialog& d) {
          auto* list = control<QListWidget>(&d, kSelectListId);
          ASSERT_NE(list, nullptr);
          list->item(0)->setSelected(true);
          list->item(1)->setSelected(true);
          EXPECT_NE(control<QPushButton>(&d, kSelectCancelId), nullptr);
          if (escape)
            pressKey(list, Qt::Key_Escape);
          else
            d.close();
        });
    EXPECT_EQ(result, kSelectCancelId);
    EXPECT_EQ(sheet.selection[0], 2);
    EXPECT_EQ(sheet.selection[1], 3);
  }
}

// Every line shows whole, whatever its length and that of the lines before it: each column of
// the wrapping list is as wide as its widest line, and there are as many columns as it takes.
TEST(QtSelectionList, LongAndShortNamesShowWhole) {
  Worksheet sheet;
  std::string reason;
  // Enough lines to need several columns even when the list has grown with the screen.
  const int columns = 240;
  ASSERT_TRUE(createWorksheet(sheet, 5, columns, reason)) << reason;
  // Short names first and last, so that a list that sizes every line by one of them cuts the
  // long ones.
  const char* stems[] = {"'Na", "'POC_Meter", "'Glucose_Hexokinase_La", "'K",
                         "'Reference_Method_Enzymatic_UV"};
  for (int c = 0; c < columns; ++c)
    sheet.columnNames[static_cast<size_t>(c)] = stems[c % 5] + std::to_string(c);
  sheet.lastLabelledColumn = columns - 1;
  const int result = runWithScript(
      listSelectDialog(),
      [&sheet](DialogControls& d, const DialogMessage& m) {
        return SELECTLISTDLGPROC(sheet, d, m);
      },
      [columns](QDialog& d) {
        auto* list = control<QListWidget>(&d, kSelectListId);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), columns);
        EXPECT_EQ(list->item(0)->text(), "1  Na0");
        EXPECT_EQ(list->item(2)->text(), "3  Glucose_Hexokinase_La2");
        EXPECT_EQ(list->item(14)->text(), "15 Reference_Method_Enzymatic_UV14");
        list->doItemsLayout();
        // The style draws a line's text inside its cell less this margin on either side, and
        // cuts it with an ellipsis where it does not fit.
        const int margin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QFontMetrics metrics(list->font());
        std::set<int> columnLefts;
        for (int i = 0; i < list->count(); ++i) {
          QListWidgetItem* item = list->item(i);
          const QRect cell = list->visualItemRect(item);
          EXPECT_GE(cell.width() - 2 * margin, metrics.horizontalAdvance(item->text()))
              << item->text().toStdString();
          columnLefts.insert(cell.left());
          // Lines follow each other down a column, then continue in the next one.
          if (i > 0) {
            const QRect before = list->visualItemRect(list->item(i - 1));
            EXPECT_TRUE(cell.top() > before.top() || cell.left() >= before.right())
                << item->text().toStdString();
          }
        }
        EXPECT_GT(columnLefts.size(), 1u);
        EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
        control<QPushButton>(&d, kSelectOkId)->click();
      });
  EXPECT_EQ(result, 0);
}

}  // namespace
