/*
 * Proves with real directories that a lock shuts out other holders, that it follows its object
 * when moved, and that a wait for it ends when it should. Conflicts are staged inside one process
 * by giving each contender its own DirectoryLock. Take is tested first, with its three outcomes,
 * then TakeWaiting through a helper that counts the waiting notices and times the call. The
 * waiting tests depend on elapsed time, so their bounds leave slack on both sides.
 */
#include "platform/directory_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "platform/ending_signals.h"
#include "platform/run_end.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using fixture::TempDir;
using fixture::WriteFile;
using Outcome = DirectoryLock::Outcome;
using Clock = std::chrono::steady_clock;

// flock locks belong to open descriptions, so two locks of one process exclude each other as
// two runs' locks do.
TEST(DirectoryLock, ReadersShareAndAWriterExcludesEveryOtherRun) {
  // Only two readers get on together; a writer on either side makes the second Take give InUse.
  const struct {
    LockKind first;
    LockKind second;
    Outcome expected;
  } cases[] = {
      {LockKind::Shared, LockKind::Shared, Outcome::Held},
      {LockKind::Shared, LockKind::Exclusive, Outcome::InUse},
      {LockKind::Exclusive, LockKind::Shared, Outcome::InUse},
      {LockKind::Exclusive, LockKind::Exclusive, Outcome::InUse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.first) << " then " << static_cast<int>(c.second));
    TempDir dir;
    std::filesystem::create_directory(dir / "bases");
    DirectoryLock first;
    ASSERT_EQ(first.Take(dir / "bases", c.first), Outcome::Held);
    DirectoryLock second;
    // Upper case and a trailing backslash must still lead to "bases": the lock goes with the
    // directory, not with the spelling of its name.
    EXPECT_EQ(second.Take(dir / "BASES\\", c.second), c.expected);  // the same directory
    EXPECT_EQ(second.Held(), c.expected == Outcome::Held);
    // Once the first is given up, the second can have its lock.
    first.Release();
    // In the row of two shared locks, second already holds one here, so this also covers taking
    // again on an object that holds a lock.
    EXPECT_EQ(second.Take(dir / "bases", c.second), Outcome::Held);
  }
}

TEST(DirectoryLock, IsHeldUntilDestroyedAndMovesWithItsObject) {
  TempDir dir;
  // Stands outside the block, so that it outlives the locks in it. A refused Take leaves it
  // holding nothing, which lets it be used again.
  DirectoryLock probe;
  {
    DirectoryLock lock;
    ASSERT_EQ(lock.Take(dir.path(), LockKind::Exclusive), Outcome::Held);
    DirectoryLock moved(std::move(lock));
    EXPECT_FALSE(lock.Held());  // NOLINT: a moved-from lock holds nothing
    EXPECT_TRUE(moved.Held());
    EXPECT_EQ(probe.Take(dir.path(), LockKind::Shared), Outcome::InUse);
    DirectoryLock assigned;
    assigned = std::move(moved);
    EXPECT_EQ(probe.Take(dir.path(), LockKind::Shared), Outcome::InUse);
  }
  // Exclusive is the stricter question: it would be refused if even one descriptor of the three
  // objects had stayed open.
  EXPECT_EQ(probe.Take(dir.path(), LockKind::Exclusive), Outcome::Held);
}

TEST(DirectoryLock, ADirectoryThatCannotBeOpenedIsNotLocked) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  // The names fail to open in different ways: nothing there, a parent missing, a file where
  // O_DIRECTORY wants a directory, and a file used as a parent. None of them may end the run.
  const std::string names[] = {dir / "missing", dir / "missing/deeper", dir / "file",
                               dir / "file/below"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    DirectoryLock lock;
    EXPECT_EQ(lock.Take(name, LockKind::Exclusive), Outcome::NotLockable);
    EXPECT_FALSE(lock.Held());
  }
}

TEST(DirectoryLock, TheEmptyNameIsTheCurrentDirectory) {
  TempDir dir;
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  DirectoryLock current;
  DirectoryLock named;
  // The current directory belongs to the whole process, so both outcomes are only stored here and
  // are checked once it has been put back.
  const Outcome taken = current.Take("", LockKind::Exclusive);
  const Outcome refused = named.Take(dir.path(), LockKind::Shared);
  std::filesystem::current_path(was);
  EXPECT_EQ(taken, Outcome::Held);
  EXPECT_EQ(refused, Outcome::InUse);
}

// A wait: what TakeWaiting gave, how often it said it waits, and how long it took.
struct Waited {
  Outcome outcome;
  int waitingCalls;
  double seconds;
};

// Times the call by the steady clock, which a change of the system time does not disturb. The
// callback counts how often TakeWaiting reports that it has to wait.
Waited TakeWaitingOn(const std::string& directory, LockKind kind, const LockWait& wait,
                     DirectoryLock& lock) {
  int calls = 0;
  const Clock::time_point start = Clock::now();
  const Outcome outcome = lock.TakeWaiting(directory, kind, wait, [&] { ++calls; });
  return {outcome, calls, std::chrono::duration<double>(Clock::now() - start).count()};
}

TEST(DirectoryLockWait, AFreeLockIsTakenAtOnceWithoutAWordAndOneHeldIsWaitedFor) {
  TempDir dir;
  DirectoryLock lock;
  const Waited free = TakeWaitingOn(dir.path(), LockKind::Exclusive, {true, 5}, lock);
  EXPECT_EQ(free.outcome, Outcome::Held);
  EXPECT_EQ(free.waitingCalls, 0);
  lock.Release();

  DirectoryLock holder;
  ASSERT_EQ(holder.Take(dir.path(), LockKind::Exclusive), Outcome::Held);
  // Between here and the join only this thread touches holder.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    holder.Release();
  });
  const Waited held = TakeWaitingOn(dir.path(), LockKind::Shared, {true, std::nullopt}, lock);
  release.join();
  EXPECT_EQ(held.outcome, Outcome::Held);
  EXPECT_EQ(held.waitingCalls, 1);
  // The clock starts after the thread does, so the wait measured can fall a little short of the
  // 400 ms slept; 0.35 allows for that.
  EXPECT_GE(held.seconds, 0.35);
  EXPECT_LT(held.seconds, 2.0);
  EXPECT_TRUE(lock.Held());
}

TEST(DirectoryLockWait, GivesUpWhenItsTimeIsOverOrItIsNotToWait) {
  TempDir dir;
  DirectoryLock holder;
  ASSERT_EQ(holder.Take(dir.path(), LockKind::Shared), Outcome::Held);
  // A limit of 0 seconds behaves as no wait at all: one refusal, no notice. With 1 second the
  // notice comes once, and the call may not return before the second is over.
  const struct {
    const char* what;
    LockWait wait;
    int waitingCalls;
    double atLeast;
    double below;
  } cases[] = {
      {"no wait", {false, std::nullopt}, 0, 0.0, 0.5},
      {"a wait of 0 seconds", {true, 0}, 0, 0.0, 0.5},
      {"a wait of 1 second", {true, 1}, 1, 1.0, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DirectoryLock lock;
    const Waited waited = TakeWaitingOn(dir.path(), LockKind::Exclusive, c.wait, lock);
    EXPECT_EQ(waited.outcome, Outcome::InUse);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(waited.waitingCalls, c.waitingCalls);
    EXPECT_GE(waited.seconds, c.atLeast);
    EXPECT_LT(waited.seconds, c.below);
  }
}

TEST(DirectoryLockWait, AnEndingSignalRecordedWhileItWaitsEndsTheRunWithinASecond) {
  TempDir dir;
  // A child process takes the signal, so the test program itself is not ended. Its exit code tells
  // the cases apart: 1 when the holder got no lock, 2 when the end came too late, 0 when no RunEnd
  // was thrown, else the code RunEnd carried.
  const int code = fixture::RunInChild([&] {
    DirectoryLock holder;
    if (holder.Take(dir.path(), LockKind::Exclusive) != Outcome::Held) return 1;
    // Made before the sender starts, so that the signal cannot come before it is in place.
    EndingSignalsHeld held;
    const pid_t self = getpid();
    std::thread sender([self] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(self, SIGTERM);
    });
    const Clock::time_point start = Clock::now();
    DirectoryLock lock;
    int ended = 0;
    try {
      // The holder keeps its lock and no limit is given, so only the signal can end this wait.
      lock.TakeWaiting(dir.path(), LockKind::Shared, {true, std::nullopt}, [] {});
    } catch (const RunEnd& end) {
      ended = end.exitCode;
    }
    sender.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // 1.3 is the 0.3 s before the signal is sent plus the one second allowed for noticing it.
    return seconds < 1.3 ? ended : 2;
  });
  EXPECT_EQ(code, 128 + SIGTERM);
}

}  // namespace
}  // namespace platform
