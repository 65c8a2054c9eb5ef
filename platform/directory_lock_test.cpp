/*
 * Checks directory locks by letting two or more DirectoryLock objects of one process compete for a
 * temporary directory. The tests cover which kinds exclude each other, how long a lock lives when
 * its object moves, and which names can be locked at all.
 */
#include "platform/directory_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/test_support.h"

namespace platform {
namespace {

using fixture::TempDir;
using fixture::WriteFile;
using Outcome = DirectoryLock::Outcome;

// flock locks belong to open descriptions, so two locks of one process exclude each other as
// two runs' locks do.
TEST(DirectoryLock, ReadersShareAndAWriterExcludesEveryOtherRun) {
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
    EXPECT_EQ(second.Take(dir / "BASES\\", c.second), c.expected);  // the same directory
    // A refused Take must leave the object empty, not holding a half-taken lock.
    EXPECT_EQ(second.Held(), c.expected == Outcome::Held);
    // Once the first is given up, the second can have its lock.
    first.Release();
    // In the shared pair second still holds its lock here; Take gives that up before locking
    // again.
    EXPECT_EQ(second.Take(dir / "bases", c.second), Outcome::Held);
  }
}

TEST(DirectoryLock, IsHeldUntilDestroyedAndMovesWithItsObject) {
  TempDir dir;
  // Declared outside the block so that it can try the directory both while the lock lives and
  // after its last owner is destroyed.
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
  // Exclusive is the stricter test: a lock left behind by any of the three objects, even a shared
  // one, would give InUse.
  EXPECT_EQ(probe.Take(dir.path(), LockKind::Exclusive), Outcome::Held);
}

TEST(DirectoryLock, ADirectoryThatCannotBeOpenedIsNotLocked) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  // A missing entry, a missing parent, a plain file and a path through a plain file.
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
  // Both outcomes are stored and checked only after the old current directory is back, since that
  // directory belongs to the whole process and later tests would inherit the change.
  const Outcome taken = current.Take("", LockKind::Exclusive);
  // The full path must meet the lock taken through the empty name, which shows that both reach one
  // directory.
  const Outcome refused = named.Take(dir.path(), LockKind::Shared);
  std::filesystem::current_path(was);
  EXPECT_EQ(taken, Outcome::Held);
  EXPECT_EQ(refused, Outcome::InUse);
}

}  // namespace
}  // namespace platform
