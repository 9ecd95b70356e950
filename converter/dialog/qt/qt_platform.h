#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "common/console.h"
#include "converter/dialog/dialog_platform.h"

class QFileDialog;

namespace converter {

// The file-open dialog for a request: Qt's own dialog, whatever the desktop, so
// that its one filter entry matches names without regard to case everywhere. It
// starts in the request's folder and accepts only an existing file.
std::unique_ptr<QFileDialog> MakeFileDialog(const FileRequest& request, QWidget* parent);

class QtFileChooser : public FileChooser {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  std::optional<std::string> ChooseFile(const FileRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

// Messages, notes and questions in message boxes; messages are also written to
// standard error.
class QtMessageSink : public MessageSink {
 public:
  // A message is also written to log.
  explicit QtMessageSink(common::Console& log) : log_(log) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  void ShowMessage(const std::string& text) override;
  void ShowNote(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;
  std::optional<std::size_t> ChooseOne(const std::string& question,
                                       const std::vector<std::string>& choices) override;

 private:
  common::Console& log_;
  QPointer<QWidget> parent_;
};

}  // namespace converter
