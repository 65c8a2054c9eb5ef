#pragma once

#include <string>
#include <string_view>

#include "checker/settings.h"
#include "platform/directory_lock.h"

// The lock of the base directory that a check run holds while it checks.

namespace checker {

// The directory of the selected base files: the directory part of BaseFileName (BasePath for
// /A, /M and /L, else that of the file named on the command line).
std::string BaseDirectory(const RunSettings& settings);

// The line shown when another run holds the base directory.
std::string BaseDirectoryInUseMessage(std::string_view directory);

// Takes the lock of BaseDirectory() into lock: exclusive under /F, which changes the base
// files, shared for a plain check. When another run holds a lock that excludes this one, waits
// for it as settings.Wait asks (on a terminal, unless Quiet, saying so: BaseDirectoryInUseMessage,
// "; " and WaitingText); when the lock is still held, shows BaseDirectoryInUseMessage and ends the
// run with 32 before anything is checked. A directory that cannot be locked (it cannot be opened,
// its file system keeps no locks) is checked without a lock.
void LockBaseDirectory(platform::DirectoryLock& lock, const RunSettings& settings);

}  // namespace checker
