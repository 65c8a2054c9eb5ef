#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A lock on a base directory itself (no lock file), so that a run that changes the directory
// and any other run of it never meet, held until the object is destroyed (or the process ends,
// however it ends). Each host holds it by what the host keeps for the directory's identity,
// whatever name reaches it (platform/posix/, platform/windows/ say how).

namespace platform {

enum class LockKind {
  Shared,     // the run only reads the directory: other readers may run beside it
  Exclusive,  // the run changes the directory: no other run may
};

// How a run meets a lock that another run holds: at once it ends (the default), or it waits,
// for at most some seconds or as long as it takes.
struct LockWait {
  bool waits = false;
  std::optional<std::int64_t> seconds;  // no limit when empty
};

class DirectoryLock {
 public:
  enum class Outcome {
    Held,         // the lock is held
    InUse,        // another run holds a lock that excludes this one: nothing is held
    NotLockable,  // the directory cannot be opened, or its file system keeps no locks
  };

  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

  // Locks the directory that dosDirectory names (resolved as every name is; the empty name is
  // the current directory), at once or not at all: it never waits. A lock held before is
  // given up first. NotLockable covers a directory that does not exist or cannot be opened
  // and a file system that refuses flock (EBADF, ENOLCK, EOPNOTSUPP, EINVAL: NFS, some FUSE
  // file systems); the run then goes on as it would without locks. Any other failure ends the
  // run with its run-time error.
  Outcome Take(std::string_view dosDirectory, LockKind kind);
  // Takes the lock as Take does; but where another run holds a lock that excludes this one and
  // wait.waits, tries again every tenth of a second until the lock is had, or until
  // wait.seconds have passed (InUse then). Before the first wait, waiting() is called once, so
  // that the run can say what it waits for. An ending signal ends a waiting run by that signal:
  // at once where the signal acts as by default, within a tenth of a second where it is only
  // recorded (see ending_signals.h).
  Outcome TakeWaiting(std::string_view dosDirectory, LockKind kind, const LockWait& wait,
                      const std::function<void()>& waiting);
  bool Held() const { return fd_ >= 0; }
  // Gives the lock up (nothing when none is held).
  void Release();

 private:
  // The host's halves of Take and Release: locks the directory at the host path path into fd_
  // (dosDirectory names it in a run-time error), and gives up the lock that held stands for.
  Outcome Lock(const std::string& path, LockKind kind, std::string_view dosDirectory);
  static void GiveUp(int held);

  int fd_ = -1;
};

}  // namespace platform
