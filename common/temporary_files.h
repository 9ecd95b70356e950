#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace common {

// The temporary files of AtomicFile that an interrupt must not leave behind: on
// Ctrl-C, SIGTERM or SIGHUP (the console's control events on Windows) every file
// still remembered is removed before the program ends as the signal would end it.
// A signal the program was started to ignore stays ignored. The table of files
// belongs to the process, as its signal handlers do.

// Remembers a temporary file, a host path, until ForgetTemporaryFile(slot); the
// first call installs the handlers. Returns -1 (nothing remembered) when every
// slot is taken or the path does not fit one.
int RememberTemporaryFile(const std::string& hostPath);
void ForgetTemporaryFile(int slot);

// A temporary file's name for a destination: its file name, ".tmp" and the id of
// the process that writes it.
std::string TemporaryFileName(const std::string& destinationHostPath, std::uint32_t processId);
// The process id in name when it is a temporary file name of a destination of the
// same extension (chair.mod.tmp4711 for table.mod), else nullopt.
std::optional<std::uint32_t> TemporaryFileProcess(const std::string& name,
                                                  const std::string& destinationHostPath);

// Removes the temporary files left in the destination's folder by processes that
// no longer run (an earlier save that was killed), by their name alone.
void RemoveStaleTemporaryFiles(const std::string& destinationHostPath);

// The host's side of it, one implementation per platform.
std::uint32_t OwnProcessId();
bool ProcessIsRunning(std::uint32_t processId);

}  // namespace common
