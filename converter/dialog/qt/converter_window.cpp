#include "converter/dialog/qt/converter_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <climits>

namespace converter {

namespace {

constexpr const char* kIconPath = ":/karvex/program-icon.png";

int QtLength(std::size_t limit) {
  return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

bool IsEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The files a drag carries, as paths of this host; nothing when it carries
// anything that is not a local file.
std::vector<std::string> DraggedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

}  // namespace

ConverterWindow::ConverterWindow(ConverterDialog& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setWindowTitle(QString::fromUtf8(kConverterTemplate.caption));
  setWindowIcon(QIcon(QString::fromLatin1(kIconPath)));
  // A dialog frame with a caption, a system menu and a close box.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  // The template's font is not on every desktop: the desktop's own font at the
  // template's size takes its place.
  QFont font = QApplication::font();
  font.setPointSize(kConverterTemplate.fontPoints);
  setFont(font);
  units_ = BaseUnitsOf(font);
  QRect client =
      DialogUnitsToPixels(0, 0, kConverterTemplate.width, kConverterTemplate.height, units_);
  setFixedSize(client.size());
  setAcceptDrops(true);

  // The focus chain follows the template; Tab stops only at the tab stops, and
  // at a radio group's tab stop wherever the group has moved it.
  QWidget* previousInChain = nullptr;
  for (const DialogControl& control : logic_.controls()) {
    QWidget* widget = MakeWidget(control);
    widget->setGeometry(
        DialogUnitsToPixels(control.x, control.y, control.width, control.height, units_));
    widget->setProperty("controlId", control.id);
    if (control.kind != ControlKind::StaticText) {
      widget->setFocusPolicy(control.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      if (previousInChain != nullptr) setTabOrder(previousInChain, widget);
      previousInChain = widget;
    }
    widgets_.push_back(widget);
  }
  Mirror();
  WidenToText();
  // A key pressed right after the start must not end the program, as it would
  // with the focus on Exit, the first tab stop.
  if (QWidget* load = ControlWidget(kIdLoadButton)) load->setFocus();
}

// The desktop's font is wider than the template's: a static text, check box or
// radio button whose text would be cut grows to the right until the text fits.
void ConverterWindow::WidenToText() {
  const std::vector<DialogControl>& controls = logic_.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    ControlKind kind = controls[i].kind;
    if (kind != ControlKind::StaticText && kind != ControlKind::AutoCheckBox &&
        kind != ControlKind::AutoRadioButton) {
      continue;
    }
    QWidget* widget = widgets_[i];
    int needed = widget->sizeHint().width();
    if (needed > widget->width()) widget->resize(needed, widget->height());
  }
}

QWidget* ConverterWindow::MakeWidget(const DialogControl& control) {
  const int id = control.id;
  switch (control.kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
      auto* button = new QPushButton(this);
      button->setDefault(control.kind == ControlKind::DefaultPushButton);
      // A push button with the focus does not become the default: Enter outside an
      // edit does nothing (Space still clicks the focused button).
      button->setAutoDefault(false);
      button->installEventFilter(this);
      connect(button, &QPushButton::clicked, this, [this, id] {
        logic_.Clicked(id);
        Mirror();
      });
      return button;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(this);
      // Only the user's edits are events: the logic itself reacts to the texts it sets.
      connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        logic_.TextEdited(id, text.toStdString());
        Mirror();
      });
      return edit;
    }
    case ControlKind::AutoRadioButton:
    case ControlKind::AutoCheckBox: {
      QAbstractButton* button;
      if (control.kind == ControlKind::AutoRadioButton) {
        button = new QRadioButton(this);
        GroupOf(control.group)->addButton(button, id);
      } else {
        button = new QCheckBox(this);
      }
      connect(button, &QAbstractButton::clicked, this, [this, id] {
        logic_.Clicked(id);
        Mirror();
      });
      return button;
    }
  }
  return new QWidget(this);
}

QButtonGroup* ConverterWindow::GroupOf(int group) {
  for (auto& [number, buttons] : groups_) {
    if (number == group) return buttons;
  }
  auto* buttons = new QButtonGroup(this);
  buttons->setExclusive(true);
  groups_.emplace_back(group, buttons);
  return buttons;
}

QWidget* ConverterWindow::ControlWidget(int id) const {
  if (id == kNoControlId) return nullptr;
  const std::vector<DialogControl>& controls = logic_.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id == id) return widgets_[i];
  }
  return nullptr;
}

// A button of an exclusive group cannot be unchecked while it is the checked one;
// the group lets go of it for the moment.
void ConverterWindow::SetChecked(QAbstractButton* button, bool checked) {
  if (button->isChecked() == checked) return;
  QButtonGroup* group = button->group();
  if (!checked && group != nullptr && group->exclusive()) {
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
    return;
  }
  button->setChecked(checked);
}

void ConverterWindow::Mirror() {
  const std::vector<DialogControl>& controls = logic_.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& control = controls[i];
    QWidget* widget = widgets_[i];
    QString text = QString::fromStdString(control.text);
    widget->setEnabled(control.enabled);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->text() != text) label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      // Setting the limit sets the text again, which puts the cursor at the end
      // and drops the selection and the undo history: only a new limit is set.
      if (edit->maxLength() != QtLength(control.inputLimit)) {
        edit->setMaxLength(QtLength(control.inputLimit));
      }
      if (edit->text() != text) {
        edit->setText(text);
        // A text the program sets is shown from its start, as the template's edits do.
        edit->setCursorPosition(0);
      }
      // A disabled edit cannot be scrolled: its whole text is its tooltip (the
      // original sizes are wider than their edits).
      const QString tip = control.enabled ? QString() : text;
      if (edit->toolTip() != tip) edit->setToolTip(tip);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      if (button->text() != text) button->setText(text);
      if (button->isCheckable()) SetChecked(button, control.checked);
    }
  }
  MoveGroupTabStops();
  if (auto* edit = qobject_cast<QLineEdit*>(ControlWidget(logic_.TakeFocusRequest()))) {
    edit->setFocus();
    edit->selectAll();
  }
  if (logic_.closed() && isVisible()) done(0);
}

// Tab reaches a radio group at its checked button, as on the desktop; the
// control table gives each group one tab stop.
void ConverterWindow::MoveGroupTabStops() {
  for (const auto& [number, buttons] : groups_) {
    bool groupHasTabStop = false;
    for (const DialogControl& control : logic_.controls()) {
      groupHasTabStop |= control.kind == ControlKind::AutoRadioButton && control.group == number &&
                         control.tabStop;
    }
    if (!groupHasTabStop || buttons->checkedButton() == nullptr) continue;
    for (QAbstractButton* button : buttons->buttons()) {
      button->setFocusPolicy(button == buttons->checkedButton() ? Qt::StrongFocus : Qt::ClickFocus);
    }
  }
}

void ConverterWindow::keyPressEvent(QKeyEvent* event) {
  // Enter in an edit goes to the logic; anywhere else it does nothing, so that it
  // never reaches the default button (Exit) and ends the program.
  if (IsEnter(event)) {
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) {
      logic_.EnterPressed(edit->property("controlId").toInt());
      Mirror();
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ConverterWindow::eventFilter(QObject* watched, QEvent* event) {
  // The default button clicks itself on Enter when it has the focus.
  if (IsEnter(event) && qobject_cast<QPushButton*>(watched) != nullptr) return true;
  return QDialog::eventFilter(watched, event);
}

void ConverterWindow::OpenAtStart(const std::string& path) {
  QTimer::singleShot(0, this, [this, path] {
    logic_.OpenFile(path);
    Mirror();
  });
}

void ConverterWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void ConverterWindow::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = DraggedFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  logic_.FilesDropped(files);
  Mirror();
}

void ConverterWindow::reject() {
  logic_.CloseRequested();
  Mirror();
}

}  // namespace converter
