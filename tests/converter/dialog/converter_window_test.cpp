/*
 * Drives a ConverterWindow with mouse, key, drag and drop events and compares its widgets with the
 * controls of the ConverterDialog behind it. WindowTest inherits the logic, the chooser and the
 * recorded messages from DialogTest, so a test acts on the window and then reads either the widget
 * or the logic through C() and Text(). LoadFile goes straight to the logic, which is why a test
 * that uses it calls window.Mirror() before it looks at widgets. Focus tests first show the window
 * and wait until it is exposed. The tests of real message boxes build their own logic and window,
 * and answer the modal box from a timer. The FileDialogTest cases check MakeFileDialog alone.
 */
#include "converter/dialog/qt/converter_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <filesystem>

#include "common/host_file.h"
#include "converter/dialog/qt/qt_platform.h"
#include "tests/converter/dialog/dialog_fixture.h"
#include "tests/converter/dialog/gltf_scenes.h"

using namespace converter;
using common::kModelKinds;
using common::ModelKind;

namespace {

// One QApplication for the whole test program.
class QtEnvironment : public ::testing::Environment {
 public:
  // Googletest runs this once before the first fixture is built. WindowTest has the window as a
  // member, and Qt cannot construct a widget before the QApplication exists. The platform is set
  // first because Qt reads the variable while it constructs the application; a value already in
  // the environment is kept.
  void SetUp() override {
    // The window is never shown on a screen, whoever runs the test.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication holds argc by reference and keeps using argv, so both must outlive this
    // function: hence the statics. argv ends with a null pointer, as main's does.
    static int argc = 1;
    static char name[] = "converter_window_test";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete application_; }

 private:
  QApplication* application_ = nullptr;
};
// The initializer registers the environment before main starts, so it is in place when the tests
// run. Googletest owns the object and deletes it; the pointer exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The base class builds dialog before window is constructed on it, and destruction runs the other
// way, so the window never outlives its logic.
class WindowTest : public DialogTest {
 protected:
  // Finds the widget of a control as its Qt class. A widget of another class gives a null pointer
  // and a failure naming the id. EXPECT is used because ASSERT can only return from a void
  // function.
  template <class T>
  T* Widget(int id) {
    T* widget = qobject_cast<T*>(window.ControlWidget(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  // Sends a press and a release to the middle of the widget, so the click passes through Qt's
  // signals and the window before it reaches the logic. LoadFile skips that path.
  void Click(int id) { QTest::mouseClick(window.ControlWidget(id), Qt::LeftButton); }

  ConverterWindow window{dialog};
};

// QAbstractButton covers push buttons, check boxes and radio buttons at once. An unexpected class
// gives "?", which shows up in the comparison as a mismatch.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  return QStringLiteral("?");
}

// Every widget shows its control: kind, text, state, place and tab stop.
void ExpectMirrors(const ConverterDialog& dialog, const ConverterWindow& window) {
  // Widgets and controls are parallel lists: index i means the same control in both. The sizes are
  // asserted first because the loop indexes one list by the length of the other. A failed ASSERT
  // leaves only this function, and the calling test goes on.
  const std::vector<DialogControl>& controls = dialog.controls();
  ASSERT_EQ(window.ControlWidgets().size(), controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& control = controls[i];
    QWidget* widget = window.ControlWidgets()[i];
    SCOPED_TRACE(control.id);
    SCOPED_TRACE(control.text);
    // A control without an id cannot be looked up, so only its index ties it to its widget.
    if (control.id != kNoControlId) {
      EXPECT_EQ(window.ControlWidget(control.id), widget);
    }
    EXPECT_EQ(TextOf(widget).toStdString(), control.text);
    EXPECT_EQ(widget->isEnabled(), control.enabled);
    // Texts that the desktop's wider font would cut make their control wider.
    QRect place = DialogUnitsToPixels(control.x, control.y, control.width, control.height,
                                      window.baseUnits());
    // Only these kinds may be wider than the template says. Their position and height must still
    // match exactly, as for the other kinds.
    bool mayWiden = control.kind == ControlKind::StaticText ||
                    control.kind == ControlKind::AutoCheckBox ||
                    control.kind == ControlKind::AutoRadioButton;
    EXPECT_EQ(widget->pos(), place.topLeft());
    EXPECT_EQ(widget->height(), place.height());
    // Two lower bounds: the width from the template, and the width Qt needs to show the whole
    // text.
    if (mayWiden) {
      EXPECT_GE(widget->width(), place.width());
      EXPECT_GE(widget->width(), widget->sizeHint().width());
    } else {
      EXPECT_EQ(widget->width(), place.width());
    }
    switch (control.kind) {
      case ControlKind::DefaultPushButton:
      case ControlKind::PushButton:
        EXPECT_NE(qobject_cast<QPushButton*>(widget), nullptr);
        break;
      case ControlKind::StaticText:
        EXPECT_NE(qobject_cast<QLabel*>(widget), nullptr);
        break;
      case ControlKind::Edit: {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        // Asserted, not expected, because the next line dereferences the pointer.
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(edit->maxLength()), control.inputLimit);
        break;
      }
      case ControlKind::AutoRadioButton:
        ASSERT_NE(qobject_cast<QRadioButton*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->isChecked(), control.checked);
        break;
      case ControlKind::AutoCheckBox:
        ASSERT_NE(qobject_cast<QCheckBox*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->isChecked(), control.checked);
        break;
    }
    // Labels are left out, as they take no part in the tab order.
    if (control.kind != ControlKind::StaticText) {
      // Tab reaches the kind group at its checked button.
      const bool tabStop = control.group == kKindGroup ? control.checked : control.tabStop;
      // StrongFocus means focus by both Tab and click. Comparing two truth values checks both
      // directions: a tab stop must have this policy, and a control that is none must have another
      // one.
      EXPECT_EQ(widget->focusPolicy() == Qt::StrongFocus, tabStop);
    }
  }
}

TEST_F(WindowTest, ShowsTheTemplateInItsInitialState) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Karvex"));
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(window.font().pointSize(), 8);
  // The template measures 327 x 199 dialog units; the window's own base units turn that into
  // pixels, so the check holds for whatever font the machine has.
  EXPECT_EQ(window.size(), DialogUnitsToPixels(0, 0, 327, 199, window.baseUnits()).size());
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_GT(window.baseUnits().x, 0);
  EXPECT_GT(window.baseUnits().y, 0);
  ExpectMirrors(dialog, window);
  // Until another push button takes the focus, Exit is the default.
  EXPECT_TRUE(Widget<QPushButton>(kIdExit)->isDefault());
  EXPECT_FALSE(Widget<QPushButton>(kIdLoadButton)->isDefault());

  // The six kind buttons form one exclusive group; "Unused" is not in it.
  QButtonGroup* kinds = Widget<QRadioButton>(kIdWallKind)->group();
  ASSERT_NE(kinds, nullptr);
  EXPECT_TRUE(kinds->exclusive());
  EXPECT_EQ(kinds->buttons().size(), 6);
  for (const ModelKind& kind : kModelKinds) {
    // The Qt group uses the control ids as its button ids, so a button found in the group can be
    // traced back to its control.
    EXPECT_EQ(kinds->button(kind.buttonId), window.ControlWidget(kind.buttonId));
  }
  EXPECT_NE(Widget<QRadioButton>(kIdUnusedRadio)->group(), kinds);

  // Tab goes through the tab stops in template order: Exit, then edit 1002 (1000 is
  // disabled), then the Load button.
  window.show();
  // Qt gives a widget the keyboard focus only in an active window, so focusWidget() means nothing
  // before the window is up.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.ControlWidget(kIdExit)->setFocus();
  QTest::keyClick(&window, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdDestinationEdit));
  QTest::keyClick(&window, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdLoadButton));
}

TEST_F(WindowTest, KindButtonsAreOneGroupForTabAndTheArrowKeys) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.ControlWidget(kIdLoadButton)->setFocus();
  // The key goes to whatever widget has the focus at that moment. It is asked for anew before
  // every key, because the key before may have moved the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Tab enters the group at the checked button, which at the start is this kind.
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdObjectsOnMapKind));

  // An arrow key moves to the next kind and chooses it, as a click does.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdWallKind));
  EXPECT_TRUE(C(kIdWallKind).checked);
  EXPECT_FALSE(C(kIdObjectsOnMapKind).checked);
  EXPECT_FALSE(C(kIdBoundingBoxCheck).checked);  // as the wall kind sets it

  // Tab leaves the group, and Shift+Tab comes back to the chosen kind.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // One Tab passes over the remaining kinds: the group counts as a single stop.
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdBoundingBoxCheck));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdWallKind));
  ExpectMirrors(dialog, window);
}

TEST_F(WindowTest, EditsKeepTheCursorWhileTyping) {
  // Loading through the logic leaves the widgets as they were, so the window has to be mirrored by
  // hand before its edits show the file.
  LoadFile(tree.Put(1, "claw.3ds", BoxScene("Claw", 30, 10, 15, 100)));
  window.Mirror();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Texts the program sets are shown from their start.
  for (int id : {kIdSourceEdit, kIdOriginalSizeX, kIdNewSizeX, kIdNewSizeX + 2}) {
    EXPECT_EQ(Widget<QLineEdit>(id)->cursorPosition(), 0) << id;
  }

  QLineEdit* name = Widget<QLineEdit>(kIdDestinationEdit);
  name->setFocus();
  // With the cursor before "claw", A and B give "abclaw" and cursor 2. Were the text set anew
  // after the first key, the cursor would lose its place and the B would land somewhere else.
  QTest::keyClick(name, Qt::Key_Home);
  QTest::keyClick(name, Qt::Key_A);
  QTest::keyClick(name, Qt::Key_B);
  EXPECT_EQ(name->text(), QStringLiteral("abclaw"));
  EXPECT_EQ(name->cursorPosition(), 2);
  EXPECT_EQ(dialog.destinationName(), "abclaw");
  // A selection survives the mirroring that follows every event, and the undo
  // history is kept: undoing goes to the logic as an edit.
  QTest::keyClick(name, Qt::Key_End, Qt::ShiftModifier);
  window.Mirror();
  EXPECT_EQ(name->selectedText(), QStringLiteral("claw"));
  // How many keys one undo takes back is Qt's choice, so the test asks only that the text changed
  // and that the logic holds the same text.
  QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(name->text(), QStringLiteral("abclaw"));
  EXPECT_EQ(Text(kIdDestinationEdit), name->text().toStdString());

  // The same in a size edit: typing in the middle keeps the cursor there.
  QLineEdit* newY = Widget<QLineEdit>(kIdNewSizeX + 1);
  // The edit starts as "40.000000". Home and Right put the cursor behind the 4, and two fives make
  // it "4550.000000" with the cursor at 3.
  newY->setFocus();
  QTest::keyClick(newY, Qt::Key_Home);
  QTest::keyClick(newY, Qt::Key_Right);
  QTest::keyClick(newY, Qt::Key_5);
  QTest::keyClick(newY, Qt::Key_5);
  EXPECT_EQ(newY->text(), QStringLiteral("4550.000000"));
  EXPECT_EQ(newY->cursorPosition(), 3);
}

TEST_F(WindowTest, EnterInAnEditAppliesTheSizeAndClosesNothing) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  window.Mirror();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The sizes are linked after a load, so this click unlinks them. Typing 60 then leaves the
  // second size at 40, four times the original 10.
  Click(kIdLinkSizesCheck);
  QLineEdit* newX = Widget<QLineEdit>(kIdNewSizeX);
  newX->setFocus();
  newX->selectAll();
  QTest::keyClicks(newX, QStringLiteral("60"));
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX + 1)->text(), QStringLiteral("40.000000"));
  // Linked again, Enter in the first edit brings the others into proportion with the original 30 x
  // 10 x 15: 60 * 10 / 30 = 20 and 60 * 15 / 30 = 30.
  Click(kIdLinkSizesCheck);
  newX->setFocus();
  QTest::keyClick(newX, Qt::Key_Return);
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX + 1)->text(), QStringLiteral("20.000000"));
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX + 2)->text(), QStringLiteral("30.000000"));
  QLineEdit* name = Widget<QLineEdit>(kIdDestinationEdit);
  name->setFocus();
  // Key_Enter is the key on the number pad and Key_Return the main one. Qt tells them apart, and
  // neither may reach the default button, which is Exit.
  QTest::keyClick(name, Qt::Key_Enter);
  EXPECT_FALSE(dialog.closed());
  EXPECT_TRUE(window.isVisible());
  // Exit stays the default button for a click.
  EXPECT_TRUE(Widget<QPushButton>(kIdExit)->isDefault());
}

TEST_F(WindowTest, LoadsAndSavesWithClicks) {
  // Kinds count from 1 while kModelKinds is indexed from 0. Kind 2 is the wall kind, the same
  // number the saved header carries further down.
  const std::string path = tree.Put(2, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100));
  chooser.set_path(path);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The kind is chosen before the load, because a loaded scene disables the other kind buttons
  // until it is saved.
  Click(kIdWallKind);
  EXPECT_TRUE(Widget<QRadioButton>(kIdWallKind)->isChecked());
  EXPECT_FALSE(Widget<QRadioButton>(kIdObjectsOnMapKind)->isChecked());
  EXPECT_FALSE(Widget<QCheckBox>(kIdBoundingBoxCheck)->isChecked());

  Click(kIdLoadButton);
  ASSERT_EQ(dialog.sceneLoaded(), 1);
  ExpectMirrors(dialog, window);
  EXPECT_EQ(Widget<QLineEdit>(kIdDestinationEdit)->text(), QStringLiteral("chair"));
  // The edit shows only the end of the path, 27 characters here; the leading "ls" is what is left
  // of the folder "Models".
  EXPECT_EQ(Widget<QLineEdit>(kIdSourceEdit)->text(),
            QStringLiteral("ls\\WallModels.mod\\chair.3ds"));
  // The new size starts at four times the original: 4 * 30 = 120.
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX)->text(), QStringLiteral("120.000000"));
  EXPECT_EQ(Widget<QPushButton>(kIdFramesButton)->text(), QStringLiteral("ONE/every"));
  EXPECT_TRUE(Widget<QPushButton>(kIdFramesButton)->isEnabled());
  EXPECT_FALSE(Widget<QRadioButton>(kIdDoorKind)->isEnabled());
  // The disabled edits, too narrow for their numbers, show them whole as tooltips.
  EXPECT_EQ(Widget<QLineEdit>(kIdOriginalSizeX)->toolTip(), QStringLiteral("30.000000"));
  EXPECT_EQ(Widget<QLineEdit>(kIdFramesInFileEdit)->toolTip(), QStringLiteral("100"));
  // An enabled edit can be scrolled with the cursor, and it gets no tooltip.
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX)->toolTip(), QString());

  // Typing goes to the logic key by key; the linked sizes follow.
  QLineEdit* newX = Widget<QLineEdit>(kIdNewSizeX);
  newX->setFocus();
  // With everything selected the first key replaces the old text. The logic thus sees "6" and then
  // "60", and the linked sizes are worked out after each key.
  newX->selectAll();
  QTest::keyClicks(newX, QStringLiteral("60"));
  EXPECT_EQ(Text(kIdNewSizeX), "60");
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX + 1)->text(), QStringLiteral("20.000000"));
  EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX + 2)->text(), QStringLiteral("30.000000"));
  // The dialog as it looks after a load and a typed width, beside the build's
  // programs.
  const QString screenshot =
      QString::fromLocal8Bit(std::getenv("KS_BIN_DIR")) + "/karvex-dialog.png";
  // grab() paints the window into an image, so no screen is needed. save() gives false when the
  // file cannot be written, which makes KS_BIN_DIR, naming a writable folder, a precondition of
  // this test.
  EXPECT_TRUE(window.grab().save(screenshot));

  Click(kIdFramesButton);
  EXPECT_EQ(Widget<QPushButton>(kIdFramesButton)->text(), QStringLiteral("one/EVERY"));
  // The second click brings back the single-frame setting, on which the file size and the frame
  // count below depend.
  Click(kIdFramesButton);
  EXPECT_EQ(Widget<QPushButton>(kIdFramesButton)->text(), QStringLiteral("ONE/every"));

  Click(kIdSaveButton);
  // A successful save reports itself by one note and leaves the list of messages empty.
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(messages.notes.size(), 1u);
  std::vector<char> file = FileBytes(tree.KindFolder(2) + "\\chair.mod");
  // HeaderOf gives a zeroed header when the file is too short, so a failed save shows up in the
  // checks below and not as a read past the end.
  ModelFileHeader header = HeaderOf(file);
  // One header, one frame, then 12 records of 52 bytes and 8 of 40, matching the 12 triangles and
  // 8 corners that BoxScene builds.
  EXPECT_EQ(file.size(), sizeof(ModelFileHeader) + sizeof(ModelFrame) + 12 * 52 + 8 * 40);
  EXPECT_STREQ(header.name, "chair");
  EXPECT_EQ(header.modelKind, 2u);
  // Choosing the wall kind cleared the bounding box check, and the saved header carries that on.
  EXPECT_EQ(header.coverWithBoundingBox, 0u);
  EXPECT_EQ(header.frameCount, 1u);
  // The typed width outlives the frames button.
  EXPECT_FLOAT_EQ(header.size[0], 60.0f);
  EXPECT_FLOAT_EQ(header.size[1], 20.0f);
  // Saving releases the kind buttons that the load had disabled.
  EXPECT_TRUE(Widget<QRadioButton>(kIdDoorKind)->isEnabled());
  ExpectMirrors(dialog, window);
}

TEST_F(WindowTest, TypedSizeMovesTheLinkedSizesAndStaysAsTyped) {
  // Original 30 x 10 x 15. Typing 250.75 makes 1016 and 1017 show a third and a
  // half of it. The texts the program sets are not typing: were they handed back
  // to the logic, 1016's text would rewrite 1015.
  chooser.set_path(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Click(kIdLoadButton);
  ASSERT_EQ(dialog.linkSizes(), 1);

  QLineEdit* newX = Widget<QLineEdit>(kIdNewSizeX);
  newX->setFocus();
  newX->selectAll();
  QTest::keyClicks(newX, QStringLiteral("250.75"));
  // 250.75 / 3 = 83.583333 and 250.75 / 2 = 125.375. The typed text keeps its two decimals, while
  // the texts set by the program have six.
  const char* shown[] = {"250.75", "83.583333", "125.375000"};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    // The ids of the three new-size edits follow each other, so adding the axis gives the edit.
    // Widget and logic are compared separately, since either could be off alone.
    EXPECT_EQ(Widget<QLineEdit>(kIdNewSizeX + axis)->text().toStdString(), shown[axis]);
    EXPECT_EQ(Text(kIdNewSizeX + axis), shown[axis]);
  }
  EXPECT_EQ(dialog.linkSizes(), 1);
  ExpectMirrors(dialog, window);
}

// Enter or Space right after the start must not end the program: the focus starts
// on "Load 3ds file", and Enter outside an edit does nothing, on a check box, a
// radio button or a push button alike.
TEST_F(WindowTest, EnterOutsideAnEditDoesNothing) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(QApplication::focusWidget(), window.ControlWidget(kIdLoadButton));
  for (int id : {kIdLoadButton, kIdBoundingBoxCheck, kIdObjectsOnMapKind, kIdLinkSizesCheck,
                 kIdSaveButton, kIdExit}) {
    SCOPED_TRACE(id);
    // Each control gets the focus in turn, so the keys meet a push button, a check box and a radio
    // button, and finally Exit itself.
    window.ControlWidget(id)->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(QApplication::focusWidget(), key);
    }
    EXPECT_FALSE(dialog.closed());
    EXPECT_TRUE(window.isVisible());
  }
  // A pressed Load button would have left a request with the chooser, and a toggled check box
  // would now be clear.
  EXPECT_TRUE(chooser.requests().empty());
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(C(kIdBoundingBoxCheck).checked);
  // Space still presses the button that has the focus.
  window.ControlWidget(kIdLoadButton)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  // Exactly one request: Space made it, and the Enter keys before it added none.
  EXPECT_EQ(chooser.requests().size(), 1u);
  EXPECT_TRUE(Widget<QPushButton>(kIdExit)->isDefault());
}

TEST_F(WindowTest, RefusedSizeTakesTheFocusWithItsTextSelected) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  window.Mirror();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Unlinked, the refused value stays in the third edit and the other two keep their valid sizes.
  Click(kIdLinkSizesCheck);
  QLineEdit* newZ = Widget<QLineEdit>(kIdNewSizeX + 2);
  newZ->setFocus();
  newZ->selectAll();
  QTest::keyClicks(newZ, QStringLiteral("1e9"));
  Click(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  // The click was on Save, so the window has to hand the focus back to the edit that holds the
  // refused size. With the text selected, the next key replaces it.
  EXPECT_EQ(QApplication::focusWidget(), newZ);
  EXPECT_EQ(newZ->selectedText(), QStringLiteral("1e9"));
}

TEST_F(WindowTest, ExitEscapeAndTheCloseBoxCloseTheDialog) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Each way gets a fresh logic and window, so closed() from one round cannot make the next one
    // pass.
    PresetChooser otherChooser;
    ConverterDialog logic(tree.paths(), otherChooser, messages, console);
    ConverterWindow other(logic);
    // exec() blocks until the dialog closes, so the closing action is queued beforehand and runs
    // once the event loop of exec() turns. The window as the context object cancels the call if it
    // is destroyed first.
    QTimer::singleShot(0, &other, [&other, way] {
      if (way == 0) QTest::mouseClick(other.ControlWidget(kIdExit), Qt::LeftButton);
      if (way == 1) QTest::keyClick(&other, Qt::Key_Escape);
      if (way == 2) other.close();
    });
    // 0 is QDialog::Rejected; all three ways end with it.
    EXPECT_EQ(other.exec(), 0);
    EXPECT_TRUE(logic.closed());
    EXPECT_FALSE(other.isVisible());
  }
}

TEST_F(WindowTest, BadFileIsShownInAMessageBoxAndTheWindowStays) {
  const std::string path = tree.KindFolder(1) + "\\broken.3ds";
  // The file begins with "NO" where a .3ds file has "MM", so it is refused at its first two bytes.
  ASSERT_TRUE(chunkbuild::WriteBytes(path, {'N', 'O', 'T', '3', 'D', 'S'}).ok());
  PresetChooser preset(path);
  // The sink gets a log of its own, which keeps its lines out of the console text compared below.
  common::ConsoleBuffer boxLog;
  QtMessageSink boxes(boxLog);
  ConverterDialog logic(tree.paths(), preset, boxes, console);
  ConverterWindow badWindow(logic);
  // The parent can only be set now: the logic needs the sink, and the window needs the logic.
  boxes.SetParent(&badWindow);
  badWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&badWindow));

  QString shown;
  // The click on Load does not return while the message box is open. The timer goes on firing in
  // the box's own event loop, reads the text and accepts the box, so it must be running before the
  // click. If no box comes up, the text stays empty and the comparison fails.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  poll.start(20);
  // Drops earlier output, so the comparison sees only the lines of this load.
  console.Clear();
  QTest::mouseClick(badWindow.ControlWidget(kIdLoadButton), Qt::LeftButton);
  EXPECT_EQ(shown.toStdString(),
            "Cannot load " + path + ": not a .3ds file (it does not begin with \"MM\").");
  EXPECT_EQ(console.text(), "\n\n\n\nYou should enter a 3ds-file\n");
  EXPECT_FALSE(logic.closed());
  EXPECT_TRUE(badWindow.isVisible());
  // Nothing was loaded, so the kind can still be changed.
  EXPECT_TRUE(badWindow.ControlWidget(kIdWallKind)->isEnabled());
}

TEST_F(WindowTest, AGltfFileOfTwoAnimationsAsksInAListWhichOne) {
  const std::string path = PutTwoAnimations(tree);
  PresetChooser preset(path);
  common::ConsoleBuffer boxLog;
  QtMessageSink boxes(boxLog);
  ConverterDialog logic(tree.paths(), preset, boxes, console);
  ConverterWindow gltfWindow(logic);
  boxes.SetParent(&gltfWindow);
  gltfWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&gltfWindow));

  QStringList offered;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&offered] {
    if (auto* list = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
      offered = list->comboBoxItems();
      // Picks the second entry. value() gives an empty string when the list is shorter, where at()
      // would stop the program.
      list->setTextValue(offered.value(1));
      list->accept();
    }
  });
  poll.start(20);
  QTest::mouseClick(gltfWindow.ControlWidget(kIdEnemyKind), Qt::LeftButton);
  QTest::mouseClick(gltfWindow.ControlWidget(kIdLoadButton), Qt::LeftButton);
  // The list keeps the order of the file and counts from 0, so the second entry is offered as
  // "animation 1".
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Walk"), QStringLiteral("animation 1")}));
  ASSERT_EQ(logic.sceneLoaded(), 1);
  EXPECT_EQ(logic.framesInFile(), 60u);
  EXPECT_EQ(logic.destinationName(), "Fox");
}

TEST(FileDialogTest, OffersEveryScene3dFileThenEachKind) {
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(
      {"C:\\",
       "3D scenes",
       "*.3ds;*.gltf;*.glb",
       true,
       {{"3D Studio files", "*.3ds"}, {"glTF files", "*.gltf"}, {"glTF binary files", "*.glb"}}},
      nullptr);
  // The semicolons of the request become spaces inside the parentheses, the form in which Qt reads
  // several patterns of one filter. The combined filter comes first and is the one selected.
  EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("3D scenes (*.3ds *.gltf *.glb)"),
                                                QStringLiteral("3D Studio files (*.3ds)"),
                                                QStringLiteral("glTF files (*.gltf)"),
                                                QStringLiteral("glTF binary files (*.glb)")}));
  EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("3D scenes (*.3ds *.gltf *.glb)"));
}

// Drags data over the window and drops it there when the window takes it; true
// when it took it.
bool DragAndDrop(QWidget& window, QMimeData& data) {
  const QPoint at(window.width() / 2, window.height() - 5);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

// Test paths use backslashes. HostPath has to convert them first, because outside Windows
// fromLocalFile takes a backslash as an ordinary character of a file name.
QUrl FileUrl(const std::string& systemPath) {
  return QUrl::fromLocalFile(QString::fromStdString(common::HostPath(systemPath)));
}

TEST_F(WindowTest, DroppedFileLoadsAndOnlyLocalFilesAreTaken) {
  const std::string chair = tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100));
  const std::string table = tree.Put(1, "table.3ds", BoxScene("Table", 20, 20, 10, 1));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Plain text that happens to be a file name carries no URL and is refused.
  QMimeData text;
  text.setText(QStringLiteral("chair.3ds"));
  EXPECT_FALSE(DragAndDrop(window, text));
  QMimeData remote;
  // One remote URL is enough to refuse the whole drag, even with a local file beside it.
  remote.setUrls({FileUrl(chair), QUrl(QStringLiteral("https://example.com/table.3ds"))});
  EXPECT_FALSE(DragAndDrop(window, remote));
  EXPECT_EQ(dialog.sceneLoaded(), 0);

  QMimeData two;
  // Two local files are accepted as a drop but not loaded: the user gets a message and the scene
  // count stays at 0.
  two.setUrls({FileUrl(chair), FileUrl(table)});
  EXPECT_TRUE(DragAndDrop(window, two));
  EXPECT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(dialog.sceneLoaded(), 0);

  QMimeData one;
  one.setUrls({FileUrl(chair)});
  EXPECT_TRUE(DragAndDrop(window, one));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(Widget<QLineEdit>(kIdDestinationEdit)->text(), QStringLiteral("chair"));
  EXPECT_FALSE(Widget<QRadioButton>(kIdWallKind)->isEnabled());
  // The path came with the drop, so the file chooser was not asked.
  EXPECT_TRUE(chooser.requests().empty());
  ExpectMirrors(dialog, window);
}

TEST_F(WindowTest, FileNamedAtTheStartLoadsOnceTheWindowIsShown) {
  window.OpenAtStart(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  // The name is only remembered at this point; the load waits for the window.
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The load comes from the event loop after the window is shown, so the test keeps events running
  // until it has happened, for at most five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.sceneLoaded() == 1; }, 5000));
  EXPECT_EQ(Widget<QLineEdit>(kIdDestinationEdit)->text(), QStringLiteral("chair"));
  EXPECT_EQ(Widget<QPushButton>(kIdFramesButton)->text(), QStringLiteral("ONE/every"));
  EXPECT_TRUE(chooser.requests().empty());
  ExpectMirrors(dialog, window);
}

TEST(FileDialogTest, OffersOnlyExistingStudioFilesWhateverTheirCase) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "karvex_file_dialog";
  // A run that stopped at an ASSERT leaves its folder behind, and leftover files would spoil the
  // listing.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "sub");
  // Three names differ only in the case of their extension. The other two must not be listed: one
  // has another extension, and "x3ds" lacks the dot.
  for (const char* name : {"lower.3ds", "UPPER.3DS", "Mixed.3Ds", "notes.txt", "x3ds"}) {
    ASSERT_TRUE(chunkbuild::WriteBytes((folder / name).string(), {'M', 'M'}).ok());
  }
  // The request names the folder the system's way, with backslashes.
  std::string systemFolder = folder.string();
  for (char& c : systemFolder) {
    if (c == '/') c = '\\';
  }
  std::unique_ptr<QFileDialog> dialog =
      MakeFileDialog({systemFolder, "3D Studio files", "*.3DS", true}, nullptr);

  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("3D Studio files (*.3DS)")});
  EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("3D Studio files (*.3DS)"));
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
            QDir(QString::fromStdString(folder.string())).canonicalPath());

  auto* model = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  QModelIndex root = model->index(QString::fromStdString(folder.string()));
  // QFileSystemModel reads a folder in the background and adds its rows later. Four are expected:
  // the three .3ds files and the subfolder, which stays visible so that the user can enter it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) >= 4; }, 5000));
  QStringList listed;
  for (int row = 0; row < model->rowCount(root); ++row) {
    listed << model->fileName(model->index(row, 0, root));
  }
  // The model's order is not part of the test. Sorting by character code puts capitals first,
  // hence "UPPER.3DS" before "lower.3ds".
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"Mixed.3Ds", "UPPER.3DS", "lower.3ds", "sub"}));
  std::filesystem::remove_all(folder);
}

}  // namespace
