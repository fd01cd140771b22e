// The desktop half of the Qt window system: menus, the status line, options kept in
// QSettings, the progress window, the clipboard and the table windows.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_proc_window.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_system.h"

namespace {

// The store of kept options: the user's configuration folder, velmora/velmora.ini.
QSettings preferenceStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, "velmora", "velmora");
}

class QtRunProgress : public RunProgress {
 public:
  QtRunProgress(QWidget* parent, const QString& title)
      : dialog_(title, QObject::tr("Cancel"), 0, 0, parent) {
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setMinimumDuration(0);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumWidth(360);
    dialog_.show();
    QApplication::processEvents();
  }
  bool advance(int done, const std::string& text) override {
    dialog_.setLabelText(qtText(text));
    dialog_.setValue(std::max(0, done));
    QApplication::processEvents();
    return !dialog_.wasCanceled();
  }
  void setTotal(int total) { dialog_.setMaximum(std::max(0, total)); }
  QProgressDialog dialog_;
};

// A table item that sorts by its number when it has one.
class TableItem : public QTableWidgetItem {
 public:
  TableItem(const TableCell& cell) : QTableWidgetItem(qtText(cell.text)), cell_(cell) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (!cell.tip.empty()) setToolTip(qtText(cell.tip));
    if (cell.numeric) setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (cell.greyed) {
      setForeground(QColor(150, 150, 150));
      setBackground(QColor(238, 238, 238));
    }
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* item = dynamic_cast<const TableItem*>(&other);
    if (item && cell_.numeric && item->cell_.numeric) return cell_.number < item->cell_.number;
    if (item && cell_.numeric != item->cell_.numeric) return cell_.numeric;
    return QTableWidgetItem::operator<(other);
  }

 private:
  TableCell cell_;
};

constexpr int kRowRole = Qt::UserRole + 1;

}  // namespace

void QtWindowSystem::setMenus(WindowHandle window, const std::vector<Menu>& menus) {
  if (auto* w = static_cast<QtProcWindow*>(widgetOf(window))) w->setMenus(menus);
}

void QtWindowSystem::showStatus(WindowHandle window, const std::string& text) {
  if (auto* w = static_cast<QtProcWindow*>(widgetOf(window))) w->showStatus(qtText(text));
}

bool QtWindowSystem::readPreference(const std::string& key, std::string& value) {
  const QVariant stored = preferenceStore().value(qtText(key));
  // A value written as a list (an ini line with commas read back) is joined again.
  if (stored.typeId() == QMetaType::QStringList) {
    value = stored.toStringList().join(',').toStdString();
    return true;
  }
  if (!stored.isValid()) return false;
  value = stored.toString().toStdString();
  return true;
}

void QtWindowSystem::writePreference(const std::string& key, const std::string& value) {
  QSettings store = preferenceStore();
  store.setValue(qtText(key), qtText(value));
  store.sync();
}

std::unique_ptr<RunProgress> QtWindowSystem::beginProgress(WindowHandle owner,
                                                           const std::string& title, int total) {
  auto progress = std::make_unique<QtRunProgress>(widgetOf(owner), qtText(title));
  progress->setTotal(total);
  return progress;
}

bool QtWindowSystem::copyText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(qtText(text));
  return true;
}

bool QtWindowSystem::copyPicture(int width, int height,
                                 const std::function<void(Surface&)>& draw) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || width <= 0 || height <= 0) return false;
  std::string png, svg, reason;
  if (!renderToImageBytes("png", width, height, draw, png, reason) ||
      !renderToImageBytes("svg", width, height, draw, svg, reason))
    return false;
  auto* data = new QMimeData;
  data->setImageData(QImage::fromData(QByteArray::fromStdString(png), "PNG"));
  data->setData("image/png", QByteArray::fromStdString(png));
  data->setData("image/svg+xml", QByteArray::fromStdString(svg));
  clipboard->setMimeData(data);
  return true;
}

void QtWindowSystem::showTable(WindowHandle owner, const TableView& table) {
  QDialog dialog(widgetOf(owner));
  dialog.setObjectName("tableWindow");
  dialog.setWindowTitle(qtText(table.title));
  dialog.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QTableWidget(static_cast<int>(table.rows.size()),
                                static_cast<int>(table.columns.size()), &dialog);
  grid->setObjectName("table");
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->setWordWrap(false);
  const std::set<int> marked(table.markedColumns.begin(), table.markedColumns.end());
  for (int c = 0; c < static_cast<int>(table.columns.size()); ++c) {
    auto* head = new QTableWidgetItem(qtText(table.columns[static_cast<size_t>(c)]));
    if (static_cast<size_t>(c) < table.columnTips.size())
      head->setToolTip(qtText(table.columnTips[static_cast<size_t>(c)]));
    if (marked.count(c)) {
      QFont bold = head->font();
      bold.setBold(true);
      head->setFont(bold);
      head->setText(head->text() + QStringLiteral(" \u2713"));
    }
    grid->setHorizontalHeaderItem(c, head);
  }
  for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
    const auto& cells = table.rows[static_cast<size_t>(r)];
    for (int c = 0; c < static_cast<int>(cells.size()) && c < grid->columnCount(); ++c) {
      auto* item = new TableItem(cells[static_cast<size_t>(c)]);
      item->setData(kRowRole, r);
      if (marked.count(c) && !cells[static_cast<size_t>(c)].greyed)
        item->setBackground(QColor(255, 248, 214));
      grid->setItem(r, c, item);
    }
  }
  grid->verticalHeader()->setVisible(false);
  grid->setSortingEnabled(table.sortable);
  if (table.sortable) grid->sortItems(0, Qt::AscendingOrder);
  grid->resizeColumnsToContents();
  layout->addWidget(grid);
  if (!table.note.empty()) {
    auto* note = new QLabel(qtText(table.note), &dialog);
    note->setTextFormat(Qt::PlainText);
    layout->addWidget(note);
  }
  auto* buttons = new QHBoxLayout;
  auto selectedRows = [grid] {
    std::vector<int> rows;
    std::set<int> seen;
    // In the order shown (after sorting), each row once.
    for (int view = 0; view < grid->rowCount(); ++view) {
      QTableWidgetItem* item = grid->item(view, 0);
      if (!item) continue;
      bool selected = false;
      for (int c = 0; c < grid->columnCount() && !selected; ++c)
        if (grid->item(view, c) && grid->item(view, c)->isSelected()) selected = true;
      const int row = item->data(kRowRole).toInt();
      if (selected && seen.insert(row).second) rows.push_back(row);
    }
    return rows;
  };
  if (table.copyRows) {
    auto* copy = new QPushButton(QObject::tr("&Copy rows"), &dialog);
    copy->setObjectName("copyRows");
    copy->setToolTip(QObject::tr("The selected rows as tab-separated text (Ctrl+C)"));
    auto doCopy = [this, &table, selectedRows] {
      std::vector<int> rows = selectedRows();
      copyText(table.copyRows(rows));
    };
    QObject::connect(copy, &QPushButton::clicked, &dialog, doCopy);
    auto* shortcut = new QShortcut(QKeySequence::Copy, &dialog);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, doCopy);
    buttons->addWidget(copy);
  }
  WindowHandle self = kNoWindow;
  if (table.saveAs) {
    auto* save = new QPushButton(QObject::tr("&Save as..."), &dialog);
    save->setObjectName("saveAs");
    QObject::connect(save, &QPushButton::clicked, &dialog, [&table, owner] { table.saveAs(owner); });
    buttons->addWidget(save);
  }
  (void)self;
  buttons->addStretch();
  auto* close = new QPushButton(QObject::tr("Close"), &dialog);
  close->setObjectName("close");
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  const QScreen* screen = dialog.screen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  int wanted = grid->verticalHeader()->width() + 40;
  for (int c = 0; c < grid->columnCount(); ++c) wanted += grid->columnWidth(c);
  dialog.resize(std::min(room.width() * 9 / 10, std::max(480, wanted)),
                std::min(room.height() * 8 / 10,
                         std::max(320, 120 + grid->rowCount() * grid->verticalHeader()->defaultSectionSize())));
  dialog.exec();
  uncovered(owner);
}
