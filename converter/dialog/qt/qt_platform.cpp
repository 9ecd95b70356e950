/*
 * Implements the file, message and question interfaces with Qt's modal dialogs. ChooseFile has
 * MakeFileDialog build a new dialog for each request, runs it, and returns the chosen path in the
 * file system's encoding, or nullopt when the user backs out. Both classes hold their parent in a
 * QPointer, which turns null when that widget is destroyed, so a later box opens without a parent.
 */
#include "converter/dialog/qt/qt_platform.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "common/host_file.h"

using common::HostPath;

namespace converter {

std::unique_ptr<QFileDialog> MakeFileDialog(const FileRequest& request, QWidget* parent) {
  QString folder = QFile::decodeName(QByteArray::fromStdString(HostPath(request.initialFolder)));
  auto dialog = std::make_unique<QFileDialog>(parent, QString(), folder);
  // Qt expects this option before other properties of the dialog are changed.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Without QDir::CaseSensitive the dialog matches the filter's pattern without
  // regard to case: *.3DS takes chair.3ds too.
  dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
  // Qt takes the patterns from the parentheses: "Models" and "*.3DS" become "Models (*.3DS)".
  QString filter = QString::fromStdString(request.filterName + " (" + request.pattern + ")");
  dialog->setNameFilter(filter);
  dialog->selectNameFilter(filter);
  return dialog;
}

std::optional<std::string> QtFileChooser::ChooseFile(const FileRequest& request) {
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request, parent_);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.first()).toStdString();
}

void QtMessageSink::ShowMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  QMessageBox::warning(parent_, QStringLiteral("Karvex"), QString::fromStdString(text));
}

void QtMessageSink::ShowNote(const std::string& text) {
  QMessageBox::information(parent_, QStringLiteral("Karvex"), QString::fromStdString(text));
}

// No is the default button, so pressing Enter at once gives false.
bool QtMessageSink::AskYesNo(const std::string& question) {
  return QMessageBox::question(parent_, QStringLiteral("Karvex"), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace converter
