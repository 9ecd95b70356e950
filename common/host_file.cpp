// The platform-neutral part of the host file layer: std::filesystem paths, and the
// temporary file of AtomicFile and its bytes. Naming the temporary file and
// replacing the destination are done per platform.
#include "common/host_file.h"

#include <cerrno>
#include <cstring>

#include "common/temporary_files.h"

namespace common {

// HostPath settles the separators first; the char8_t copy then tells the path constructor that the
// bytes are UTF-8.
std::filesystem::path FileSystemPath(const std::string& systemPath) {
  const std::string host = HostPath(systemPath);
  return std::filesystem::path(std::u8string(host.begin(), host.end()));
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

AtomicFile::AtomicFile(std::string systemPath)
    : destination_(HostPath(systemPath)),
      temporary_(TemporaryFileName(destination_, OwnProcessId())) {}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    RemoveTemporary();
  }
  ForgetTemporaryFile(temporarySlot_);
}

Status AtomicFile::Open() {
  // What an earlier save that was killed left beside the destination goes first.
  RemoveStaleTemporaryFiles(destination_);
  stream_ = OpenFile(temporary_, "wb");
  if (stream_ == nullptr) {
    return Status::Error("cannot write " + destination_ + ": " + std::strerror(errno));
  }
  temporarySlot_ = RememberTemporaryFile(temporary_);
  return Status::Ok();
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (stream_ == nullptr || writeFailed_) return false;
  // A short write sets writeFailed_ for good: later calls return false and Commit keeps the old
  // destination. With size 0, data is not read and may be null.
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) writeFailed_ = true;
  return !writeFailed_;
}

Status AtomicFile::Commit() {
  if (stream_ == nullptr) return Status::Error("cannot write " + destination_);
  bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_) && !writeFailed_;
  // Taken before fclose, which may change errno.
  int savedErrno = errno;
  // Closed even after a failed flush, and before the rename, since fclose can itself report lost
  // bytes.
  bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!flushed || !closed) {
    RemoveTemporary();
    return Status::Error("cannot write " + destination_ + ": " +
                         std::strerror(savedErrno != 0 ? savedErrno : EIO));
  }
  std::string why;
  if (!ReplaceDestination(&why)) {
    RemoveTemporary();
    return Status::Error("cannot replace " + destination_ + ": " + why);
  }
  return Status::Ok();
}

}  // namespace common
