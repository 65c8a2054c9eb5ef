#include <fcntl.h>
#include <stdio.h>   // renameat2
#include <stdlib.h>  // mkostemp
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/entry_facts.h"
#include "platform/file_ops.h"
#include "platform/file_replacement.h"
#include "platform/host_internal.h"
#include "platform/testing.h"
#include "platform/text_reader.h"

namespace platform {
namespace {

using detail::kBackupMark;
using detail::kCopyMark;
using detail::kCopyRandomPart;
constexpr int kBackupNameTries = 100;

ReplaceStepHook stepHook = nullptr;
RefusedCalls refusedCalls;  // see RefuseCallsForTests

// linkat, links followed, or its refusal where a test says so.
int LinkFile(const std::string& from, const std::string& to) {
  if (refusedCalls.links) {
    errno = EPERM;
    return -1;
  }
  return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

int RenameWithoutReplace(const std::string& from, const std::string& to) {
  if (refusedCalls.renameWithoutReplace) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

// Gives fd the owner, group and mode given; a refusal where the file has them already (a
// file system that keeps no owners, a run that may not give any) is none.
DosError GiveOwnerAndMode(int fd, std::uint32_t owner, std::uint32_t group, std::uint32_t mode) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return detail::DosErrorOf(errno, FileOperation::Create);
  if (status.st_uid != owner || status.st_gid != group) {
    if (refusedCalls.owner || ::fchown(fd, owner, group) != 0) return DosAccessDenied;
  }
  if ((status.st_mode & 07777) != mode) {
    if (refusedCalls.mode || ::fchmod(fd, mode) != 0) return DosAccessDenied;
  }
  return DosOk;
}

void Reached(ReplaceStep step, const std::string& hostPath) {
  if (stepHook != nullptr) stepHook(step, hostPath);
}

// Flushes a directory's entries to the disk.
DosError FlushDirectory(const std::string& directory) {
  // O_DIRECTORY: anything but a directory is refused before it is opened.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return detail::DosErrorOf(errno, FileOperation::Write);
  DosError result = ::fsync(fd) == 0 ? DosOk : detail::DosErrorOf(errno, FileOperation::Write);
  ::close(fd);
  return result;
}

// Creates a new copy's file beside hostPath, exclusively, into path; gives the descriptor or
// -1 with errno set.
int CreateCopyFile(const std::string& hostPath, std::string& path) {
  const std::string directory = detail::ParentDirectory(hostPath);
  path = directory == "/" ? "/" : directory + "/";
  path.append(".").append(detail::EntryName(hostPath)).append(kCopyMark);
  path.append(kCopyRandomPart, 'X');
  detail::BeforeEntryChange(path);
  const int fd = mkostemp(path.data(), O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) detail::EntryAdded(path);
  return fd;
}

// A new name for a backup that is to replace an earlier one, beside hostPath: the directory,
// ".", the entry, kBackupMark and random characters.
std::string TemporaryBackupPath(const std::string& hostPath, std::random_device& random) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string directory = detail::ParentDirectory(hostPath);
  std::string path = directory == "/" ? "/" : directory + "/";
  path.append(".").append(detail::EntryName(hostPath)).append(kBackupMark);
  for (std::size_t i = 0; i < kCopyRandomPart; ++i) path.push_back(kLetters[random() % 62]);
  return path;
}

void RemoveEntry(const std::string& path) {
  detail::BeforeEntryChange(path);
  if (::unlink(path.c_str()) == 0) detail::EntryRemoved(path);
}

// The ways a file system says that it keeps no hard links, or renames nothing without
// replacing: not that the call failed for the name's sake.
bool RefusedByTheFileSystem(int errnum) {
  return errnum == EPERM || errnum == EMLINK || errnum == EINVAL || errnum == EOPNOTSUPP ||
         errnum == ENOSYS || errnum == EXDEV;
}

}  // namespace

void SetReplaceStepHook(ReplaceStepHook hook) { stepHook = hook; }

void RefuseCallsForTests(const RefusedCalls& refused) { refusedCalls = refused; }

const RefusedCalls& detail::CallsRefused() { return refusedCalls; }

FileReplacement::~FileReplacement() {
  Abandon();
  if (originalFd_ >= 0) ::close(originalFd_);
}

DosError FileReplacement::CreateCopy(const TextReader& original) {
  if (original.fd_ < 0) return DosFileNotOpen;
  struct stat status {};
  if (::fstat(original.fd_, &status) != 0) return detail::DosErrorOf(errno, FileOperation::Open);
  // A descriptor of our own: the reader is closed when the file has been read, and the file
  // must stay at hand until its replacement is over.
  originalFd_ = ::fcntl(original.fd_, F_DUPFD_CLOEXEC, 0);
  if (originalFd_ < 0) return detail::DosErrorOf(errno, FileOperation::Open);
  original_ = Identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                       status.st_mtim.tv_nsec};
  originalMode_ = status.st_mode & 07777;
  originalOwner_ = status.st_uid;
  originalGroup_ = status.st_gid;
  originalPath_ = original.path_;
  directory_ = detail::ParentDirectory(originalPath_);

  const int fd = CreateCopyFile(originalPath_, copyPath_);
  if (fd < 0) {
    const int error = errno;
    copyPath_.clear();
    return detail::DosErrorOf(error, FileOperation::Create, originalPath_);
  }
  copy_.Adopt(fd);
  return DosOk;
}

DosError FileReplacement::TakeOwnerAndMode() {
  return GiveOwnerAndMode(copy_.fd_, originalOwner_, originalGroup_, originalMode_);
}

DosError FileReplacement::MakeBackup(std::string_view backupName, DirectoryHold hold,
                                     EarlierBackup earlier) {
  needsDirectoryHeld_ = false;
  detail::Resolution target = detail::Resolve(backupName);
  std::random_device random;
  if (target.exists) {
    // Taken in some letter case: never replaced, unless the caller has proven that nothing is
    // lost by it; even then only by Commit, under the name that the earlier backup has now.
    if (earlier != EarlierBackup::Replaced) return DosAccessDenied;
    replacedBackupPath_ = target.path;
    target.path = TemporaryBackupPath(originalPath_, random);
  }
  int linked = -1;
  for (int attempt = 1;; ++attempt) {
    detail::BeforeEntryChange(target.path);
    linked = LinkFile(originalPath_, target.path);
    // A name of the pattern taken already: another one (errno is the link's when it ends).
    if (linked == 0 || errno != EEXIST || replacedBackupPath_.empty() ||
        attempt == kBackupNameTries) {
      break;
    }
    target.path = TemporaryBackupPath(originalPath_, random);
  }
  if (linked == 0) {
    detail::EntryAdded(target.path);
    backupPath_ = target.path;
  } else if (RefusedByTheFileSystem(errno)) {
    if (DosError result = MakeBackupByCopy(target.path, hold); result != DosOk) return result;
    backupIsCopy_ = true;
  } else {
    return detail::DosErrorOf(errno, FileOperation::Create, target.path);
  }
  struct stat status {};
  if (::lstat(backupPath_.c_str(), &status) != 0) {
    return detail::DosErrorOf(errno, FileOperation::Create, backupPath_);
  }
  backupInode_ = status.st_ino;
  Reached(ReplaceStep::BackupMade, originalPath_);
  if (DosError result = FlushDirectory(directory_); result != DosOk) return result;
  Reached(ReplaceStep::BackupFlushed, originalPath_);
  // A link is made to whatever the file's name names at that moment: the file that was
  // opened, unless another program has put a new file under the name since.
  if (!backupIsCopy_ && (status.st_ino != original_.inode || status.st_dev != original_.device)) {
    return DosLockViolation;
  }
  return DosOk;
}

DosError FileReplacement::CopyOriginalTo(int fd, std::int64_t from, std::int64_t to) const {
  constexpr std::size_t kChunk = 64 * 1024;
  std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  for (std::int64_t at = from; at < to;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(kChunk), to - at));
    DosError error = DosOk;
    const long long got = ReadOriginal(at, chunk.get(), want, error);
    if (got < 0) return error;
    if (got == 0) return DosOk;
    if (int failure = detail::WriteAll(fd, chunk.get(), static_cast<std::size_t>(got));
        failure != 0) {
      return detail::DosErrorOf(failure, FileOperation::Write);
    }
    at += got;
  }
  return DosOk;
}

DosError FileReplacement::MakeBackupByCopy(const std::string& backupPath, DirectoryHold hold) {
  std::string path;
  const int fd = CreateCopyFile(originalPath_, path);
  if (fd < 0) return detail::DosErrorOf(errno, FileOperation::Create, originalPath_);
  DosError result = CopyOriginalTo(fd, 0, INT64_MAX);
  if (result == DosOk) result = GiveOwnerAndMode(fd, originalOwner_, originalGroup_, originalMode_);
  if (result == DosOk && ::fsync(fd) != 0) result = detail::DosErrorOf(errno, FileOperation::Write);
  if (::close(fd) != 0 && result == DosOk) result = detail::DosErrorOf(errno, FileOperation::Close);
  if (result == DosOk) {
    detail::BeforeEntryChange(backupPath);
    int renamed = RenameWithoutReplace(path, backupPath);
    if (renamed != 0 && RefusedByTheFileSystem(errno)) {
      // No rename that never replaces on this file system: a plain one is as safe only while
      // no other run of ours can put a file under the name between the look and the rename.
      if (hold != DirectoryHold::Exclusive) {
        needsDirectoryHeld_ = true;
        RemoveEntry(path);
        return DosAccessDenied;
      }
      struct stat status {};
      if (detail::Resolve(backupPath).exists || ::lstat(backupPath.c_str(), &status) == 0) {
        RemoveEntry(path);
        return DosAccessDenied;
      }
      renamed = ::rename(path.c_str(), backupPath.c_str());
    }
    if (renamed == 0) {
      detail::EntryRemoved(path);
      detail::EntryAdded(backupPath);
      backupPath_ = backupPath;
      return DosOk;
    }
    result = detail::DosErrorOf(errno, FileOperation::Rename, backupPath);
  }
  RemoveEntry(path);
  return result;
}

DosError FileReplacement::Write(std::string_view bytes) { return copy_.Write(bytes); }

DosError FileReplacement::Commit() {
  if (DosError result = copy_.Sync(); result != DosOk) return result;
  struct stat copied {};
  if (::fstat(copy_.fd_, &copied) != 0) return detail::DosErrorOf(errno, FileOperation::Write);
  replacedSize_ = copied.st_size;
  Reached(ReplaceStep::CopyWritten, originalPath_);

  struct stat status {};
  if (::lstat(originalPath_.c_str(), &status) != 0) return DosLockViolation;
  const Identity now{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                     status.st_mtim.tv_nsec};
  if (!(now == original_)) return DosLockViolation;
  Reached(ReplaceStep::Checked, originalPath_);

  // The backup first: once the file's name holds the copy, the backup holds the file as it
  // was, under its own name and on the disk.
  if (!replacedBackupPath_.empty()) {
    detail::BeforeEntryChange(replacedBackupPath_);
    if (::rename(backupPath_.c_str(), replacedBackupPath_.c_str()) != 0) {
      return detail::DosErrorOf(errno, FileOperation::Rename, replacedBackupPath_);
    }
    detail::EntryRemoved(backupPath_);
    backupPath_ = replacedBackupPath_;
    replacedBackupPath_.clear();
    Reached(ReplaceStep::BackupReplaced, originalPath_);
    if (DosError result = FlushDirectory(directory_); result != DosOk) return result;
  }

  detail::BeforeEntryChange(originalPath_);
  if (::rename(copyPath_.c_str(), originalPath_.c_str()) != 0) {
    return detail::DosErrorOf(errno, FileOperation::Rename, originalPath_);
  }
  committed_ = true;
  detail::EntryRemoved(copyPath_);
  Reached(ReplaceStep::Replaced, originalPath_);
  return FlushDirectory(directory_);
}

DosError FileReplacement::FindLateGrowth(LateGrowth& growth) {
  growth = LateGrowth{original_.size, original_.size, false};
  struct stat original {};
  struct stat replaced {};
  if (::fstat(originalFd_, &original) != 0) return detail::DosErrorOf(errno, FileOperation::Read);
  if (::fstat(copy_.fd_, &replaced) != 0) return detail::DosErrorOf(errno, FileOperation::Read);
  growth.originalSize = std::max<std::int64_t>(original.st_size, original_.size);
  growth.replacedGrew = replaced.st_size != replacedSize_;
  return DosOk;
}

long long FileReplacement::ReadOriginal(std::int64_t at, char* into, std::size_t size,
                                        DosError& dosError) const {
  for (;;) {
    const ssize_t got = ::pread(originalFd_, into, size, static_cast<off_t>(at));
    if (got >= 0) return got;
    if (errno != EINTR) {
      dosError = detail::DosErrorOf(errno, FileOperation::Read);
      return -1;
    }
  }
}

DosError FileReplacement::AppendToReplaced(std::string_view bytes) {
  if (DosError result = copy_.Write(bytes); result != DosOk) return result;
  if (DosError result = copy_.Sync(); result != DosOk) return result;
  replacedSize_ += static_cast<std::int64_t>(bytes.size());
  return DosOk;
}

DosError FileReplacement::KeepInBackup(std::int64_t from, std::int64_t to) {
  if (!backupIsCopy_ || from >= to) return DosOk;
  // Looked at first: what took the copy's name meanwhile, a FIFO say, is never opened.
  struct stat looked {};
  if (::lstat(backupPath_.c_str(), &looked) == 0 && !S_ISREG(looked.st_mode)) {
    return DosAccessDenied;
  }
  const int fd =
      ::open(backupPath_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return detail::DosErrorOf(errno, FileOperation::Write, backupPath_);
  DosError result = CopyOriginalTo(fd, from, to);
  if (result == DosOk && ::fsync(fd) != 0) result = detail::DosErrorOf(errno, FileOperation::Write);
  if (::close(fd) != 0 && result == DosOk) result = detail::DosErrorOf(errno, FileOperation::Close);
  return result;
}

DosError FileReplacement::CloseReplaced() { return copy_.IsOpen() ? copy_.Close() : DosOk; }

void FileReplacement::Abandon() noexcept {
  if (committed_) return;
  if (copy_.IsOpen()) copy_.Close();
  if (!copyPath_.empty()) RemoveEntry(copyPath_);
  copyPath_.clear();
  if (!backupPath_.empty()) {
    // Only the backup this run made goes: the same file it was made as.
    struct stat status {};
    if (::lstat(backupPath_.c_str(), &status) == 0 && status.st_ino == backupInode_) {
      RemoveEntry(backupPath_);
    }
    backupPath_.clear();
  }
}

DosError RemoveSecondName(const TextReader& file, std::string_view name) {
  const EntryFacts named = LookAtEntry(name);
  if (!IsSecondName(named, LookAtEntryOf(file), LookAtOpenFile(file))) return DosAccessDenied;
  const std::string& path = named.hostPath;
  detail::BeforeEntryChange(path);
  if (::unlink(path.c_str()) != 0) return detail::DosErrorOf(errno, FileOperation::Remove, path);
  detail::EntryRemoved(path);
  return DosOk;
}

}  // namespace platform
