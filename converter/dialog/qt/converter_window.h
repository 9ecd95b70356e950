#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/qt/dialog_units.h"

class QAbstractButton;
class QButtonGroup;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QWidget;

namespace converter {

// The converter dialog on the desktop: one widget per control of the logic, laid
// out from the template's dialog units for an 8-point font. It shows what the
// logic's controls hold and hands every user event to the logic; it keeps no
// state of its own. When the logic closes, the window closes.
class ConverterWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ConverterWindow(ConverterDialog& logic, QWidget* parent = nullptr);

  // The widget of a control, by id; nullptr when there is none.
  QWidget* ControlWidget(int id) const;
  // Every control's widget, in template order (static texts included).
  const std::vector<QWidget*>& ControlWidgets() const { return widgets_; }
  DialogBaseUnits baseUnits() const { return units_; }

  // Brings every widget in line with the logic's controls, and closes the window
  // once the logic has closed.
  void Mirror();

  // Opens the file (named on the command line) once the window is shown and its
  // event loop runs, so that a message or question of the load has the window
  // behind it.
  void OpenAtStart(const std::string& path);

 public slots:
  void reject() override;  // the Escape key and the close box

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Local files dragged onto the window are taken; their drop goes to the logic.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Enter on a push button goes no further than the dialog's own handling.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveGroupTabStops();
  QWidget* MakeWidget(const DialogControl& control);
  void WidenToText();
  QButtonGroup* GroupOf(int group);
  void SetChecked(QAbstractButton* button, bool checked);

  ConverterDialog& logic_;
  DialogBaseUnits units_;
  std::vector<QWidget*> widgets_;  // parallel to logic_.controls()
  std::vector<std::pair<int, QButtonGroup*>> groups_;
};

}  // namespace converter
