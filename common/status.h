#pragma once

#include <string>
#include <utility>

namespace common {

// The outcome of an operation that reads or writes outside data: success, or one
// line that says what went wrong. It travels up to the program, which prints it.
class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }
  // A failure with the system's own console lines, which the step that reports it
  // writes to the console before the message.
  static Status Error(std::string message, std::string consoleText) {
    Status status(std::move(message));
    status.consoleText_ = std::move(consoleText);
    return status;
  }

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }
  const std::string& consoleText() const { return consoleText_; }

 private:
  Status() = default;
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
  std::string consoleText_;
};

}  // namespace common
