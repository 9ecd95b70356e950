#pragma once

#include <cstdio>
#include <string>

#include "common/status.h"

// The system builds its paths Windows-style, with backslashes. Every file the
// programs open goes through OpenFile, which maps such a path to the host: on
// POSIX each backslash becomes a slash.
std::string HostPath(const std::string& systemPath);
std::FILE* OpenFile(const std::string& systemPath, const char* mode);

// The full path of the running program, as the host knows it (/proc/self/exe).
std::string OwnProgramPath();

// Writes a file under a temporary name beside its destination and renames it into
// place only when every byte was written: a failed write leaves the old file as it
// was and no half-written file behind.
class AtomicFile {
 public:
  explicit AtomicFile(std::string systemPath);
  ~AtomicFile();  // removes the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Status Open();
  std::FILE* stream() const { return stream_; }
  bool Write(const void* data, std::size_t size);
  Status Commit();  // flushes, closes and renames over the destination

 private:
  std::string destination_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool writeFailed_ = false;
};
