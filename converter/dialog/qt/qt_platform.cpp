/*
 * Puts the dialog's requests for a file, a message or an answer on the screen with Qt's modal
 * dialogs. Each call blocks until the user has closed the box and hands the result back as a plain
 * value, so the caller needs no callbacks. File requests pass through a builder that turns the
 * request into a configured dialog, which is then run and read. A dismissed file or choice dialog
 * comes back as nothing. The boxes open over a parent held as a weak pointer, which becomes null
 * once that window is destroyed.
 */
#include "converter/dialog/qt/qt_platform.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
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
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Without QDir::CaseSensitive the dialog matches the filter's pattern without
  // regard to case: *.3DS takes chair.3ds too.
  dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
  // Qt separates a filter's patterns with spaces.
  const auto qtFilter = [](const std::string& name, const std::string& pattern) {
    // A request separates patterns with semicolons: name "Models" with "*.3ds;*.asc" becomes
    // "Models (*.3ds *.asc)".
    std::string patterns = pattern;
    for (char& c : patterns) {
      if (c == ';') c = ' ';
    }
    return QString::fromStdString(name + " (" + patterns + ")");
  };
  QString filter = qtFilter(request.filterName, request.pattern);
  QStringList filters{filter};
  for (const FileFilter& other : request.otherFilters) {
    filters.append(qtFilter(other.name, other.pattern));
  }
  dialog->setNameFilters(filters);
  // Selecting works only for an entry already in the list, so the filters are set first. The
  // request's own filter is the one in force when the dialog opens.
  dialog->selectNameFilter(filter);
  return dialog;
}

std::optional<std::string> QtFileChooser::ChooseFile(const FileRequest& request) {
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request, parent_);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // The name goes back in the host's file name encoding, not as UTF-8, so that it can be opened as
  // it stands.
  return QFile::encodeName(files.first()).toStdString();
}

void QtMessageSink::ShowMessage(const std::string& text) {
  // Written and flushed before the box opens, because the box blocks: the log has the text even
  // while the message is still waiting.
  log_.Write(text + "\n");
  log_.Flush();
  QMessageBox::warning(parent_, QStringLiteral("Karvex"), QString::fromStdString(text));
}

void QtMessageSink::ShowNote(const std::string& text) {
  QMessageBox::information(parent_, QStringLiteral("Karvex"), QString::fromStdString(text));
}

std::optional<std::size_t> QtMessageSink::ChooseOne(const std::string& question,
                                                    const std::vector<std::string>& choices) {
  QStringList items;
  for (const std::string& choice : choices) items.append(QString::fromStdString(choice));
  bool accepted = false;
  const QString item =
      QInputDialog::getItem(parent_, QStringLiteral("Karvex"), QString::fromStdString(question),
                            items, 0, false, &accepted);
  if (!accepted) return std::nullopt;
  // Qt returns the chosen text, not its position, so the index is looked up. Equal texts would all
  // give the first one's index, so choices need distinct texts. With no choices the lookup gives
  // -1 and the result is nothing.
  const qsizetype index = items.indexOf(item);
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

bool QtMessageSink::AskYesNo(const std::string& question) {
  // No is the preselected button, so a hasty Enter declines.
  return QMessageBox::question(parent_, QStringLiteral("Karvex"), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace converter
