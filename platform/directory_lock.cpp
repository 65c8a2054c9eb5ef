#include "platform/directory_lock.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/dos_name.h"
#include "platform/ending_signals.h"
#include "platform/run_end.h"

// What a directory lock does on every host: it moves, goes with its object, and is waited for
// by being tried again and again, so that a wait can be cut short by its time limit and by a
// recorded signal alike. How a lock is taken and given up is the host's.

namespace platform {
namespace {

// Short enough that an ending signal, a freed lock and a time-out are all seen at once as a
// user sees it; long enough that a wait costs nothing measurable.
constexpr auto kRetryInterval = std::chrono::milliseconds(100);
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { Release(); }

void DirectoryLock::Release() {
  if (fd_ < 0) return;
  GiveUp(fd_);
  fd_ = -1;
}

DirectoryLock::Outcome DirectoryLock::Take(std::string_view dosDirectory, LockKind kind) {
  Release();
  const std::string path = dosDirectory.empty() ? std::string(".") : HostPath(dosDirectory);
  return Lock(path, kind, dosDirectory);
}

DirectoryLock::Outcome DirectoryLock::TakeWaiting(std::string_view dosDirectory, LockKind kind,
                                                  const LockWait& wait,
                                                  const std::function<void()>& waiting) {
  Outcome outcome = Take(dosDirectory, kind);
  if (outcome != Outcome::InUse || !wait.waits || (wait.seconds && *wait.seconds <= 0)) {
    return outcome;
  }
  waiting();
  const std::int64_t started = MonotonicNanoseconds();
  for (;;) {
    if (const int signal = RecordedSignal(); signal != 0) EndProgram(128 + signal);
    if (wait.seconds &&
        (MonotonicNanoseconds() - started) / kNanosecondsPerSecond >= *wait.seconds) {
      return Outcome::InUse;
    }
    std::this_thread::sleep_for(kRetryInterval);
    outcome = Take(dosDirectory, kind);
    if (outcome != Outcome::InUse) return outcome;
  }
}

}  // namespace platform
