// The dialog half of the Qt window system: template dialogs, message boxes, the beep and
// the open-file dialog.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_system.h"

namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// A DOS pattern such as *.WK1 matches whatever the case of the name; on a case-sensitive
// file system that takes the pattern in upper and in lower case.
QString caseBlindPatterns(const std::string& pattern) {
  QStringList patterns;
  for (const QString& p : qtText(pattern).split(' ', Qt::SkipEmptyParts))
    for (const QString& variant : {p, p.toUpper(), p.toLower()})
      if (!patterns.contains(variant)) patterns << variant;
  return patterns.join(' ');
}

// "Lotus Files (*.WK1)" with "*.WK1" becomes "Lotus Files (*.WK1 *.wk1)": Qt reads the
// patterns from the parentheses that end a filter.
QString qtNameFilter(const std::string& description, const std::string& pattern) {
  QString text = qtText(description).trimmed();
  if (text.endsWith(')')) {
    const qsizetype open = text.lastIndexOf('(');
    if (open >= 0) text = text.left(open).trimmed();
  }
  return text + " (" + caseBlindPatterns(pattern) + ")";
}

}  // namespace

int QtWindowSystem::runModalDialog(WindowHandle owner, const DialogTemplate& dialog,
                                   DialogProc proc) {
  const int result = runQtDialog(widgetOf(owner), dialog, proc);
  uncovered(owner);
  return result;
}

MessageResult QtWindowSystem::messageBox(WindowHandle owner, const std::string& text,
                                         const std::string& title, MessageIcon icon,
                                         MessageButtons buttons) {
  const bool yesNo = buttons == MessageButtons::YesNo;
  QMessageBox box(toQtIcon(icon), qtText(title), qtText(text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, widgetOf(owner));
  box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
  box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
  const int pressed = box.exec();
  uncovered(owner);
  if (!yesNo) return MessageResult::Ok;
  return pressed == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
}

void QtWindowSystem::beep(BeepKind) { QApplication::beep(); }

namespace {

// The file dialog for opening or for saving; saving asks before it replaces a file.
OpenFileResult runFileDialog(QWidget* parent, const OpenFileRequest& request, bool save) {
  QFileDialog dialog(parent, qtText(request.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.fileMustExist && !save ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
  QStringList filters;
  for (const auto& [description, pattern] : request.filters)
    filters << qtNameFilter(description, pattern);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.filterIndex - 1]);
  // A default extension with wildcards names no file that could be opened.
  const QString suffix = qtText(request.defaultExtension);
  if (!suffix.isEmpty() && !suffix.contains('?') && !suffix.contains('*'))
    dialog.setDefaultSuffix(suffix);
  dialog.setDirectory(QDir::currentPath());
  if (!request.initialPath.empty()) {
    const QFileInfo initial(qtText(request.initialPath));
    if (initial.isDir()) {
      dialog.setDirectory(initial.absoluteFilePath());
    } else {
      dialog.setDirectory(initial.absolutePath());
      dialog.selectFile(initial.fileName());
    }
  }
  // The toolkit's own dialog lists the files in detail, each name whole.
  dialog.setViewMode(QFileDialog::Detail);
  for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
    view->setTextElideMode(Qt::ElideNone);
  for (QTreeView* tree : dialog.findChildren<QTreeView*>())
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  OpenFileResult result;
  result.path = request.initialPath;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (accepted && !dialog.selectedFiles().isEmpty()) {
    result.chosen = true;
    result.path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  }
  return result;
}

}  // namespace

OpenFileResult QtWindowSystem::chooseOpenFile(WindowHandle owner, const OpenFileRequest& request) {
  OpenFileResult result = runFileDialog(widgetOf(owner), request, false);
  uncovered(owner);
  return result;
}

OpenFileResult QtWindowSystem::chooseSaveFile(WindowHandle owner, const OpenFileRequest& request) {
  OpenFileResult result = runFileDialog(widgetOf(owner), request, true);
  uncovered(owner);
  return result;
}

int QtWindowSystem::chooseSheet(WindowHandle owner, const std::string& file,
                                const std::vector<std::string>& sheets, int initial) {
  QStringList items;
  for (const std::string& sheet : sheets) items << QString::fromStdString(sheet);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(
      widgetOf(owner), QStringLiteral("Load"),
      QString::fromStdString(QFileInfo(QString::fromStdString(file)).fileName().toStdString() +
                             " has several sheets. Load which one?"),
      items, initial, false, &ok);
  uncovered(owner);
  if (!ok) return -1;
  const qsizetype index = items.indexOf(chosen);
  return index < 0 ? initial : static_cast<int>(index);
}
