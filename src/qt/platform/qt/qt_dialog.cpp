#include "platform/qt/qt_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/qt/qt_dropped_file.h"
#include "platform/qt/qt_text.h"

namespace {

// The command id the dialog manager sends for Escape and for a close request.
constexpr int kCancelId = 2;
constexpr int kIconPixels = 32;

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down. Edges are converted rather than sizes, so that neighbouring controls meet.
struct DialogUnits {
  double unitX = 2.0, unitY = 2.0;

  explicit DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    unitX = metrics.horizontalAdvance(letters) / static_cast<double>(letters.size()) / 4.0;
    unitY = metrics.height() / 8.0;
  }
  int toX(int units) const { return static_cast<int>(std::lround(units * unitX)); }
  int toY(int units) const { return static_cast<int>(std::lround(units * unitY)); }
  QRect rect(int x, int y, int width, int height) const {
    return QRect(QPoint(toX(x), toY(y)), QPoint(toX(x + width) - 1, toY(y + height) - 1));
  }
};

// Edit fields force upper case where the template asks for it; a field that does not scroll
// takes no more text than it can show.
class EditRules : public QValidator {
 public:
  EditRules(QLineEdit* edit, bool upperCase, bool fitWidth)
      : QValidator(edit), edit_(edit), upperCase_(upperCase), fitWidth_(fitWidth) {}

  State validate(QString& input, int&) const override {
    if (upperCase_) input = input.toUpper();
    if (fitWidth_ && edit_->fontMetrics().horizontalAdvance(input) > visibleWidth()) return Invalid;
    return Acceptable;
  }

 private:
  int visibleWidth() const {
    const int frame = edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_);
    const QMargins margins = edit_->textMargins();
    // QLineEdit keeps a further two pixels of padding on each side of its text.
    return edit_->width() - 2 * frame - margins.left() - margins.right() - 4;
  }
  QLineEdit* edit_;
  bool upperCase_, fitWidth_;
};

// A check or radio button set from the program; exclusive groups are opened for the moment
// so that a button can also be cleared.
void setButtonChecked(QAbstractButton* button, bool checked) {
  QButtonGroup* group = button->group();
  const bool exclusive = group && group->exclusive();
  if (exclusive) group->setExclusive(false);
  button->setChecked(checked);
  if (exclusive) group->setExclusive(true);
}

class TemplateDialog;

// The open dialog as its procedure sees it.
class QtDialogControls : public DialogControls {
 public:
  explicit QtDialogControls(const DialogProc& proc) : proc_(proc) {}

  void attach(TemplateDialog* dialog) { dialog_ = dialog; }
  void add(int id, QWidget* widget) {
    if (id >= 0 && !widgets_.count(id)) widgets_[id] = widget;
  }
  int deliver(const DialogMessage& message) { return ended_ ? 0 : proc_(*this, message); }
  bool ended() const { return ended_; }
  int result() const { return result_; }

  void setCheck(int id, int checked) override {
    if (auto* button = widget<QAbstractButton>(id)) setButtonChecked(button, checked != 0);
  }
  void checkRadioButton(int firstId, int lastId, int checkId) override {
    for (int id = firstId; id <= lastId; ++id)
      if (auto* button = widget<QAbstractButton>(id)) setButtonChecked(button, id == checkId);
  }
  void setItemText(int id, const std::string& text) override {
    const QString shown = qtText(text);
    if (auto* edit = widget<QLineEdit>(id)) edit->setText(shown);
    else if (auto* label = widget<QLabel>(id)) label->setText(shown);
    else if (auto* button = widget<QAbstractButton>(id)) button->setText(shown);
    else if (auto* group = widget<QGroupBox>(id)) group->setTitle(shown);
  }
  std::string itemText(int id, int maxBytes) override {
    if (maxBytes <= 0) return {};
    QString text;
    if (auto* edit = widget<QLineEdit>(id)) text = edit->text();
    else if (auto* label = widget<QLabel>(id)) text = label->text();
    else if (auto* button = widget<QAbstractButton>(id)) text = button->text();
    else if (auto* group = widget<QGroupBox>(id)) text = group->title();
    return textBytes(text, static_cast<std::size_t>(maxBytes - 1));
  }
  void addListLine(int id, const std::string& line) override {
    if (auto* list = widget<QListWidget>(id)) list->addItem(qtText(line));
  }
  bool isListLineSelected(int id, int index) override {
    auto* list = widget<QListWidget>(id);
    QListWidgetItem* item = list ? list->item(index) : nullptr;
    return item && item->isSelected();
  }
  void endDialog(int result) override;

 private:
  template <typename Widget>
  Widget* widget(int id) const {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : qobject_cast<Widget*>(it->second);
  }
  const DialogProc& proc_;
  TemplateDialog* dialog_ = nullptr;
  std::map<int, QWidget*> widgets_;
  bool ended_ = false;
  int result_ = 0;
};

class TemplateDialog : public QDialog {
 public:
  TemplateDialog(QWidget* parent, QtDialogControls& controls, bool framed)
      : QDialog(parent), controls_(controls), framed_(framed) {}

  // Escape and a close request both reach reject(): they become the cancel command and the
  // procedure decides whether the dialog ends.
  void reject() override { controls_.deliver({DialogMessage::Kind::Command, kCancelId}); }

  // Files dropped anywhere on the dialog reach the procedure, its edit fields included
  // (which would otherwise take the file's name as text).
  void growWith(const DialogTemplate& spec, const DialogUnits& units) {
    spec_ = &spec;
    units_ = &units;
  }

  void acceptDroppedFiles() {
    setAcceptDrops(true);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        !droppedLocalFile(static_cast<QDropEvent*>(event)->mimeData()).empty()) {
      // Left unaccepted, the drag goes on to the dialog.
      event->ignore();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!droppedLocalFile(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!droppedLocalFile(event->mimeData()).empty()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const std::string file = droppedLocalFile(event->mimeData());
    if (file.empty()) return;
    event->acceptProposedAction();
    DialogMessage drop;
    drop.kind = DialogMessage::Kind::DropFile;
    drop.file = file;
    controls_.deliver(drop);
  }

  // A dialog that grows with the screen: its list box takes the room the dialog gained, the
  // controls below it move down with the bottom edge and keep their place across.
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (!spec_) return;
    const int extraW = width() - units_->toX(spec_->width);
    const int extraH = height() - units_->toY(spec_->height);
    int listBottom = 0;
    for (const ControlSpec& c : spec_->controls)
      if (c.kind == ControlKind::ListBox) listBottom = std::max(listBottom, c.y + c.height);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const QVariant id = child->property(kControlIdProperty);
      if (!id.isValid()) continue;
      for (const ControlSpec& c : spec_->controls) {
        if (c.id != id.toInt()) continue;
        QRect place = units_->rect(c.x, c.y, c.width, c.height);
        if (c.kind == ControlKind::ListBox) {
          place.setWidth(place.width() + extraW);
          place.setHeight(place.height() + extraH);
        } else if (c.y >= listBottom) {
          place.translate(extraW / 2, extraH);
        }
        child->setGeometry(place);
      }
    }
  }

  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (framed_) return;
    // Without a caption the window manager draws no border, so the dialog draws its frame.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Dark), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }

 private:
  QtDialogControls& controls_;
  bool framed_;
  const DialogTemplate* spec_ = nullptr;
  const DialogUnits* units_ = nullptr;
};

void QtDialogControls::endDialog(int result) {
  ended_ = true;
  result_ = result;
  if (dialog_) dialog_->done(result);
}

QFont dialogFont(const DialogTemplate& dialog) {
  QFont font = QApplication::font("QDialog");
  // A face the system lacks (the templates name Windows' own "System") keeps the toolkit's
  // dialog font at its own size.
  if (!dialog.fontFace.empty() && QFontDatabase::hasFamily(qtText(dialog.fontFace))) {
    font.setFamily(qtText(dialog.fontFace));
    if (dialog.fontSize > 0) font.setPointSize(dialog.fontSize);
  }
  return font;
}

bool isDecoration(ControlKind kind) {
  return kind == ControlKind::GroupFrame || kind == ControlKind::Divider;
}

QWidget* makeFrame(const ControlSpec& spec, QWidget* parent) {
  if (!spec.text.empty()) return new QGroupBox(qtText(spec.text), parent);
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Panel |
                       ((spec.style & ControlStyle::kRaised) ? QFrame::Raised : QFrame::Sunken));
  return frame;
}

QWidget* makeDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  return line;
}

QWidget* makeEdit(const ControlSpec& spec, QWidget* parent, QtDialogControls& controls) {
  auto* edit = new QLineEdit(parent);
  const bool upper = spec.style & ControlStyle::kUpperCase;
  const bool scrolls = spec.style & ControlStyle::kAutoHScroll;
  if (upper || !scrolls) edit->setValidator(new EditRules(edit, upper, !scrolls));
  if (spec.textLimit > 0) edit->setMaxLength(spec.textLimit);
  const int id = spec.id;
  QObject::connect(edit, &QLineEdit::textEdited, edit,
                   [&controls, id] { controls.deliver({DialogMessage::Kind::Command, id}); });
  return edit;
}

QWidget* makeList(const ControlSpec& spec, QWidget* parent, QtDialogControls& controls) {
  auto* list = new QListWidget(parent);
  if (spec.style & ControlStyle::kMultiColumn) {
    // Lines run down a column and continue in the next; the list scrolls sideways.
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    // Each column is as wide as its widest line, so every line shows whole: uniform item
    // sizes would give every line the width of the first.
    list->setUniformItemSizes(false);
    list->setTextElideMode(Qt::ElideNone);
  }
  list->setSelectionMode((spec.style & ControlStyle::kExtendedSelect)
                             ? QAbstractItemView::ExtendedSelection
                             : QAbstractItemView::SingleSelection);
  const int id = spec.id;
  QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                   [&controls, id] { controls.deliver({DialogMessage::Kind::Command, id}); });
  return list;
}

// The program icon: the owner's, else the application's.
QWidget* makeIcon(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(parent->windowIcon().pixmap(kIconPixels, kIconPixels));
  return label;
}

QWidget* makeLabel(const ControlSpec& spec, QWidget* parent) {
  auto* label = new QLabel(qtText(spec.text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

// Buttons that notify the procedure when the user clicks them (mouse, Space or accelerator).
template <typename Button>
Button* makeButton(const ControlSpec& spec, QWidget* parent, QtDialogControls& controls) {
  auto* button = new Button(qtText(spec.text), parent);
  const int id = spec.id;
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [&controls, id] { controls.deliver({DialogMessage::Kind::Command, id}); });
  return button;
}

QWidget* makeControl(const ControlSpec& spec, QWidget* parent, QtDialogControls& controls) {
  switch (spec.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultButton: {
      auto* button = makeButton<QPushButton>(spec, parent, controls);
      // Only a default button answers Enter; a plain one needs a click, Space or its letter.
      const bool isDefault = spec.kind == ControlKind::DefaultButton;
      button->setAutoDefault(isDefault);
      button->setDefault(isDefault);
      return button;
    }
    case ControlKind::CheckBox:
      return makeButton<QCheckBox>(spec, parent, controls);
    case ControlKind::RadioButton:
      return makeButton<QRadioButton>(spec, parent, controls);
    case ControlKind::Edit:
      return makeEdit(spec, parent, controls);
    case ControlKind::StaticText:
      return makeLabel(spec, parent);
    case ControlKind::GroupFrame:
      return makeFrame(spec, parent);
    case ControlKind::Divider:
      return makeDivider(parent);
    case ControlKind::ListBox:
      return makeList(spec, parent, controls);
    case ControlKind::Icon:
      return makeIcon(parent);
  }
  return nullptr;
}

// Creates the widgets in template order, which is also the focus order. Radio buttons that
// follow each other form one exclusive group; frames and lines lie beneath the controls.
void buildControls(TemplateDialog& dialog, const DialogTemplate& spec, const DialogUnits& units,
                   QtDialogControls& controls) {
  std::vector<QWidget*> decorations;
  QButtonGroup* radios = nullptr;
  for (const ControlSpec& c : spec.controls) {
    QWidget* widget = makeControl(c, &dialog, controls);
    if (c.kind == ControlKind::RadioButton) {
      if (!radios) radios = new QButtonGroup(&dialog);
      radios->addButton(static_cast<QAbstractButton*>(widget));
    } else {
      radios = nullptr;
    }
    QRect place = units.rect(c.x, c.y, c.width, c.height);
    if (c.kind == ControlKind::Icon) place.setSize(QSize(kIconPixels, kIconPixels));
    if (c.kind == ControlKind::Divider) place.setHeight(std::max(place.height(), 2));
    // The toolkit's check marks are wider than the dialog units allow for; a label that
    // would be cut off gets the room it needs.
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton)
      place.setWidth(std::max(place.width(), widget->sizeHint().width()));
    widget->setGeometry(place);
    widget->setProperty(kControlIdProperty, c.id);
    if (isDecoration(c.kind)) {
      widget->setFocusPolicy(Qt::NoFocus);
      decorations.push_back(widget);
    }
    controls.add(c.id, widget);
  }
  for (auto it = decorations.rbegin(); it != decorations.rend(); ++it) (*it)->lower();
}

// The part of the screen a dialog over parent may take: the available area less what the
// window manager puts around it (a frame, and a caption bar above a captioned dialog). The
// frame is measured only once the dialog is shown, so a usual one is allowed for.
QRect dialogRoom(QWidget* parent, bool captioned) {
  const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
  if (!screen) return {};
  constexpr int kFrameAllowance = 4;
  const int caption =
      captioned ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
  return screen->availableGeometry().adjusted(kFrameAllowance, kFrameAllowance + caption,
                                              -kFrameAllowance, -kFrameAllowance);
}

bool fitsIn(const QRect& room, const DialogUnits& units, const DialogTemplate& spec) {
  return room.isEmpty() ||
         (units.toX(spec.width) <= room.width() && units.toY(spec.height) <= room.height());
}

// The dialog's font, made smaller where the dialog would not fit on the screen at its own size
// (a small screen, or a large scale factor).
QFont fittingFont(const DialogTemplate& spec, const QRect& room) {
  QFont font = dialogFont(spec);
  for (int attempt = 0; attempt < 4 && !fitsIn(room, DialogUnits(font), spec); ++attempt) {
    const DialogUnits units(font);
    const double share = std::min(room.width() / static_cast<double>(units.toX(spec.width)),
                                  room.height() / static_cast<double>(units.toY(spec.height)));
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * share * 0.98));
  }
  return font;
}

// Dialog coordinates count from the owner's client area, or from the screen without one; the
// dialog is moved as far as it takes to lie whole inside the room.
QPoint dialogOrigin(QWidget* parent, const DialogUnits& units, const DialogTemplate& spec,
                    const QRect& room) {
  const QPoint offset(units.toX(spec.x), units.toY(spec.y));
  QPoint origin = parent ? parent->mapToGlobal(offset) : room.topLeft() + offset;
  if (room.isEmpty()) return origin;
  const int lastX = room.right() + 1 - units.toX(spec.width);
  const int lastY = room.bottom() + 1 - units.toY(spec.height);
  origin.setX(std::max(room.left(), std::min(origin.x(), lastX)));
  origin.setY(std::max(room.top(), std::min(origin.y(), lastY)));
  return origin;
}

void focusFirstControl(QDialog& dialog) {
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->focusPolicy() & Qt::TabFocus && child->isEnabled()) {
      child->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

// A list with more lines than its box shows at once makes the dialog take most of the room;
// the user may then resize it.
void growWithList(TemplateDialog& dialog, const DialogTemplate& spec, const DialogUnits& units,
                  const QRect& room) {
  QListWidget* list = dialog.findChild<QListWidget*>();
  if (!list) return;
  const int lineHeight = std::max(1, list->fontMetrics().height() + 2);
  const int linesPerColumn = std::max(1, list->height() / lineHeight);
  int widest = 1;
  for (int i = 0; i < list->count(); ++i)
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 12);
  const int columnsShown = std::max(1, list->width() / widest);
  dialog.growWith(spec, units);
  dialog.setMinimumSize(units.toX(spec.width), units.toY(spec.height));
  dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  dialog.setSizeGripEnabled(true);
  if (list->count() <= linesPerColumn * columnsShown || room.isEmpty()) return;
  const int width = std::max(units.toX(spec.width), room.width() * 85 / 100);
  const int height = std::max(units.toY(spec.height), room.height() * 85 / 100);
  dialog.resize(width, height);
  dialog.move(room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2);
}

}  // namespace

int runQtDialog(QWidget* parent, const DialogTemplate& spec, const DialogProc& proc) {
  QtDialogControls controls(proc);
  const bool captioned = !spec.caption.empty();
  TemplateDialog dialog(parent, controls, captioned);
  controls.attach(&dialog);
  dialog.setObjectName(qtText(spec.name));
  dialog.setModal(true);
  // No system menu: a caption bar without close, minimize or maximize buttons.
  dialog.setWindowFlags(captioned ? Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                  : Qt::Dialog | Qt::FramelessWindowHint);
  if (captioned) dialog.setWindowTitle(qtText(spec.caption));
  const QRect room = dialogRoom(parent, captioned);
  dialog.setFont(fittingFont(spec, room));
  const DialogUnits units(dialog.font());
  buildControls(dialog, spec, units, controls);
  if (spec.acceptsDroppedFiles) dialog.acceptDroppedFiles();
  dialog.setFixedSize(units.toX(spec.width), units.toY(spec.height));
  dialog.move(dialogOrigin(parent, units, spec, room));

  if (controls.deliver({DialogMessage::Kind::InitDialog, 0}) != 0) focusFirstControl(dialog);
  if (controls.ended()) return controls.result();
  if (spec.growsWithScreen) growWithList(dialog, spec, units, room);
  if (spec.ownerStaysInUse) {
    // Shown without blocking the other windows, and waited for all the same.
    dialog.setModal(false);
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    if (!controls.ended()) loop.exec();
    return controls.result();
  }
  dialog.exec();
  return controls.result();
}
