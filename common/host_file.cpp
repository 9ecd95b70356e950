#include "common/host_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string HostPath(const std::string& systemPath) {
  std::string host = systemPath;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

std::FILE* OpenFile(const std::string& systemPath, const char* mode) {
  return std::fopen(HostPath(systemPath).c_str(), mode);
}

std::string OwnProgramPath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

AtomicFile::AtomicFile(std::string systemPath)
    : destination_(HostPath(systemPath)), temporary_(destination_ + ".tmp") {
  temporary_ += std::to_string(static_cast<long>(getpid()));
}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    std::remove(temporary_.c_str());
  }
}

Status AtomicFile::Open() {
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (stream_ == nullptr) {
    return Status::Error("cannot write " + destination_ + ": " + std::strerror(errno));
  }
  return Status::Ok();
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (stream_ == nullptr || writeFailed_) return false;
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) writeFailed_ = true;
  return !writeFailed_;
}

Status AtomicFile::Commit() {
  if (stream_ == nullptr) return Status::Error("cannot write " + destination_);
  bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_) && !writeFailed_;
  int savedErrno = errno;
  bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!flushed || !closed) {
    std::remove(temporary_.c_str());
    return Status::Error("cannot write " + destination_ + ": " +
                         std::strerror(savedErrno != 0 ? savedErrno : EIO));
  }
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    int renameErrno = errno;
    std::remove(temporary_.c_str());
    return Status::Error("cannot replace " + destination_ + ": " + std::strerror(renameErrno));
  }
  return Status::Ok();
}
