#include <cstdio>
#include <string>

#include "platform/directory_lock.h"
#include "platform/run_end.h"
#include "platform/windows/windows_internal.h"

// The directory lock on Windows. A directory has no byte-range locks, and a handle that denies
// others a share of the directory itself would also refuse this run's own renames in it, so
// the lock is held by named kernel objects that stand for the directory's identity (its
// volume and file index, whatever name reaches it):
//   "...-changing", a mutex: owned for a whole run that changes the directory, and for a
//     moment by a run that reads it, while it shows itself as a reader;
//   "...-reading", an event that exists while any run that reads the directory holds it open.
// A run that changes the directory owns the mutex and finds no "reading" event; a run that
// reads it found the mutex free. The system closes the handles of a run that dies, however it
// dies: an abandoned mutex is free to the next run, and the event goes with its last reader.
// The objects live in the Global namespace, so that runs in every session of the machine
// (a scheduled task and a console) see each other.

namespace platform {
namespace {

// Bit 0 of a held handle's number says that it is the mutex (kernel handles leave their two
// low bits free to their user).
constexpr int kMutexTag = 1;

HANDLE HandleIn(int held) { return LongToHandle(held & ~3); }

// How long a reader waits for another reader that is showing itself at that very moment.
constexpr DWORD kReaderStepMs = 250;

std::string ObjectName(const char* space, const windows::FileIdentity& directory,
                       const char* role) {
  char name[96];
  std::snprintf(name, sizeof name, "%s\\kavoria-directory-%08lx-%016llx-%s", space,
                static_cast<unsigned long>(directory.volume),
                static_cast<unsigned long long>(directory.index), role);
  return name;
}

}  // namespace

void DirectoryLock::GiveUp(int held) {
  const HANDLE handle = HandleIn(held);
  if ((held & kMutexTag) != 0) ReleaseMutex(handle);
  CloseHandle(handle);
}

DirectoryLock::Outcome DirectoryLock::Lock(const std::string& path, LockKind kind,
                                           std::string_view dosDirectory) {
  windows::FileIdentity directory;
  // A directory that cannot be opened is reported by what the run does with it next, exactly
  // as without locks.
  if (windows::IdentityOf(path, directory) != DosOk) return Outcome::NotLockable;

  const char* space = "Global";
  HANDLE changing = CreateMutexA(nullptr, FALSE, ObjectName(space, directory, "changing").c_str());
  if (changing == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    space = "Local";  // a session that may not name global objects keeps its runs apart
    changing = CreateMutexA(nullptr, FALSE, ObjectName(space, directory, "changing").c_str());
  }
  if (changing == nullptr) {
    RuntimeError(windows::DosErrorOf(GetLastError(), FileOperation::Open), "locking", dosDirectory);
  }
  const DWORD waited = WaitForSingleObject(changing, kind == LockKind::Shared ? kReaderStepMs : 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(changing);
    return Outcome::InUse;
  }
  const std::string reading = ObjectName(space, directory, "reading");
  if (kind == LockKind::Exclusive) {
    if (const HANDLE reader = OpenEventA(SYNCHRONIZE, FALSE, reading.c_str()); reader != nullptr) {
      CloseHandle(reader);
      ReleaseMutex(changing);
      CloseHandle(changing);
      return Outcome::InUse;
    }
    fd_ = HandleToLong(changing) | kMutexTag;
    return Outcome::Held;
  }
  const HANDLE reader = CreateEventA(nullptr, TRUE, FALSE, reading.c_str());
  const DWORD error = GetLastError();
  ReleaseMutex(changing);
  CloseHandle(changing);
  if (reader == nullptr) {
    RuntimeError(windows::DosErrorOf(error, FileOperation::Open), "locking", dosDirectory);
  }
  fd_ = HandleToLong(reader);
  return Outcome::Held;
}

}  // namespace platform
