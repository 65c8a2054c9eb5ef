/*
 * Replaces a file by way of a new copy in the same directory, so that its name leads to either the
 * whole old file or the whole new one. CreateCopy comes first, since it records the open
 * original's identity, mode, owner and path, on which the other steps rest. Write,
 * TakeOwnerAndMode and MakeBackup follow in the time the copy is open, and Commit renames the copy
 * over the original. Until that rename, Abandon, which the destructor also calls, takes back the
 * copy and the backup. Changes to entries are reported to the directory listing cache as they are
 * made.
 */
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>   // renameat2
#include <stdlib.h>  // mkostemp
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/text_reader.h"

namespace platform {
namespace {

// Shared by CreateCopyFile, which builds names with it, and ReplacementLeftovers, which finds them
// again: both must agree on the form.
constexpr std::string_view kCopyMark = ".vettrix-";
constexpr std::size_t kRandomPart = 6;  // mkostemp's XXXXXX

ReplaceStepHook stepHook = nullptr;
bool linksRefused = false;  // see detail::RefuseLinksForTests

// linkat, links followed, or its refusal where a test says so.
int LinkFile(const std::string& from, const std::string& to) {
  // EPERM is one of the errors LinksRefused accepts, so MakeBackup goes on to copying.
  if (linksRefused) {
    errno = EPERM;
    return -1;
  }
  return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

void Reached(ReplaceStep step, const std::string& hostPath) {
  if (stepHook != nullptr) stepHook(step, hostPath);
}

int FailureOf(int errnum, const std::string& hostPath, FileOperation operation) {
  if (errnum == ENOENT) return detail::NotFoundError(hostPath);
  return DosErrorFromErrno(errnum, operation);
}

// Flushes a directory's entries to the disk.
int FlushDirectory(const std::string& directory) {
  // fsync on a file need not bring its directory entry to the disk; a new link or rename lasts
  // through a crash only once the directory is flushed too.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, FileOperation::Write);
  int result = ::fsync(fd) == 0 ? DosOk : DosErrorFromErrno(errno, FileOperation::Write);
  ::close(fd);
  return result;
}

// Creates a new copy's file beside hostPath, exclusively, into path; gives the descriptor or
// -1 with errno set.
int CreateCopyFile(const std::string& hostPath, std::string& path) {
  // The copy must lie in the original's directory, because rename works only within one file
  // system.
  const std::string directory = detail::ParentDirectory(hostPath);
  path = directory == "/" ? "/" : directory + "/";
  path.append(".").append(detail::EntryName(hostPath)).append(kCopyMark);
  path.append(kRandomPart, 'X');
  // The cache hears of the change before it is made, here still with the X's in the name; mkostemp
  // then writes the real name into path, and EntryAdded gets that one.
  detail::BeforeEntryChange(path);
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) detail::EntryAdded(path);
  return fd;
}

void RemoveEntry(const std::string& path) {
  detail::BeforeEntryChange(path);
  if (::unlink(path.c_str()) == 0) detail::EntryRemoved(path);
}

// Errors that mean no hard link can be made here, while a copy still may. EEXIST is not among
// them: a backup name taken in the meantime is a failure.
bool LinksRefused(int errnum) {
  return errnum == EPERM || errnum == EMLINK || errnum == EOPNOTSUPP || errnum == ENOSYS ||
         errnum == EXDEV;
}

}  // namespace

void SetReplaceStepHook(ReplaceStepHook hook) { stepHook = hook; }

namespace detail {

void RefuseLinksForTests(bool refuse) { linksRefused = refuse; }

}  // namespace detail

FileReplacement::~FileReplacement() { Abandon(); }

// The facts come from the descriptor, not the name, so they belong to the file that was read. The
// descriptor is only borrowed: file must stay open in its reader until MakeBackup is done, which
// may read from it.
int FileReplacement::CreateCopy(const TextReader& original) {
  if (original.fd_ < 0) return DosFileNotOpen;
  struct stat status {};
  if (::fstat(original.fd_, &status) != 0) return DosErrorFromErrno(errno, FileOperation::Open);
  originalFd_ = original.fd_;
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
    // On failure the path is still no file of ours; left set, it would have Abandon try to remove
    // it.
    copyPath_.clear();
    return FailureOf(error, originalPath_, FileOperation::Create);
  }
  copy_.Adopt(fd);
  return DosOk;
}

// The owner goes first: a change of owner can clear the set-user-ID and set-group-ID bits, which
// fchmod then puts back.
int FileReplacement::TakeOwnerAndMode() {
  if (::fchown(copy_.fd_, originalOwner_, originalGroup_) != 0) return DosAccessDenied;
  if (::fchmod(copy_.fd_, originalMode_) != 0) return DosAccessDenied;
  return DosOk;
}

// Tries a hard link first, which needs no data copied, and falls back to a copy where links are
// refused. It must run before Commit, after which the original's name leads to the new content.
int FileReplacement::MakeBackup(std::string_view backupName) {
  detail::Resolution target = detail::Resolve(backupName);
  if (target.exists) return DosAccessDenied;  // taken in some letter case: never replaced
  detail::BeforeEntryChange(target.path);
  bool byCopy = false;
  if (LinkFile(originalPath_, target.path) == 0) {
    detail::EntryAdded(target.path);
    backupPath_ = target.path;
  } else if (LinksRefused(errno)) {
    if (int result = MakeBackupByCopy(target.path); result != DosOk) return result;
    // A copy has an inode of its own and took its bytes from the open descriptor, so the identity
    // check below is for links only.
    byCopy = true;
  } else {
    return FailureOf(errno, target.path, FileOperation::Create);
  }
  struct stat status {};
  if (::stat(backupPath_.c_str(), &status) != 0) {
    return FailureOf(errno, backupPath_, FileOperation::Create);
  }
  backupInode_ = status.st_ino;
  Reached(ReplaceStep::BackupMade, originalPath_);
  // The backup's entry reaches the disk before Commit can replace the original.
  if (int result = FlushDirectory(directory_); result != DosOk) return result;
  Reached(ReplaceStep::BackupFlushed, originalPath_);
  // A link is made to whatever the file's name names at that moment: the file that was
  // opened, unless another program has put a new file under the name since.
  if (!byCopy && (status.st_ino != original_.inode || status.st_dev != original_.device)) {
    return DosLockViolation;
  }
  return DosOk;
}

// pread keeps its own offset, so the reader's position in the file does not move. With full reads,
// 150000 bytes go as 65536, 65536 and 18928, and a read of 0 ends the loop.
int FileReplacement::CopyOriginalTo(int fd) const {
  constexpr std::size_t kChunk = 64 * 1024;
  std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(originalFd_, chunk.get(), kChunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return DosErrorFromErrno(errno, FileOperation::Read);
    if (got == 0) return DosOk;
    if (int failure = detail::WriteAll(fd, chunk.get(), static_cast<std::size_t>(got));
        failure != 0) {
      return DosErrorFromErrno(failure, FileOperation::Write);
    }
    at += got;
  }
}

// Fills a file under a temporary name and renames it when complete, so the backup name never shows
// a partial copy.
int FileReplacement::MakeBackupByCopy(const std::string& backupPath) {
  std::string path;
  const int fd = CreateCopyFile(originalPath_, path);
  if (fd < 0) return FailureOf(errno, originalPath_, FileOperation::Create);
  int result = CopyOriginalTo(fd);
  if (result == DosOk &&
      (::fchown(fd, originalOwner_, originalGroup_) != 0 || ::fchmod(fd, originalMode_) != 0)) {
    result = DosAccessDenied;
  }
  if (result == DosOk && ::fsync(fd) != 0) result = DosErrorFromErrno(errno, FileOperation::Write);
  // The descriptor is closed in every case, but an error here counts only if nothing failed
  // earlier.
  if (::close(fd) != 0 && result == DosOk) result = DosErrorFromErrno(errno, FileOperation::Close);
  if (result == DosOk) {
    detail::BeforeEntryChange(backupPath);
    // RENAME_NOREPLACE makes the check and the rename one step: a file that took the backup name
    // since Resolve stays.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, backupPath.c_str(), RENAME_NOREPLACE) == 0) {
      detail::EntryRemoved(path);
      detail::EntryAdded(backupPath);
      backupPath_ = backupPath;
      return DosOk;
    }
    result = FailureOf(errno, backupPath, FileOperation::Rename);
  }
  RemoveEntry(path);
  return result;
}

int FileReplacement::Write(std::string_view bytes) { return copy_.Write(bytes); }

int FileReplacement::Commit() {
  // The copy's bytes must be on the disk before the rename, or a crash could leave the original's
  // name on an incomplete file.
  if (int result = copy_.Sync(); result != DosOk) return result;
  if (int result = copy_.Close(); result != DosOk) return result;
  Reached(ReplaceStep::CopyWritten, originalPath_);

  struct stat status {};
  if (::stat(originalPath_.c_str(), &status) != 0) return DosLockViolation;
  // Size and time stamp show a change made in place, device and inode a new file under the name.
  // The backup's hard link alters none of the four.
  const Identity now{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                     status.st_mtim.tv_nsec};
  if (!(now == original_)) return DosLockViolation;

  detail::BeforeEntryChange(originalPath_);
  if (::rename(copyPath_.c_str(), originalPath_.c_str()) != 0) {
    return FailureOf(errno, originalPath_, FileOperation::Rename);
  }
  // Set before the flush: even if that fails, the replacement has happened, and Abandon must leave
  // the backup, which may be the old content's last name.
  committed_ = true;
  detail::EntryRemoved(copyPath_);
  Reached(ReplaceStep::Replaced, originalPath_);
  return FlushDirectory(directory_);
}

// The paths are cleared as their files go, so a second call, such as the destructor's, finds
// nothing to do.
void FileReplacement::Abandon() noexcept {
  if (committed_) return;
  if (copy_.IsOpen()) copy_.Close();
  if (!copyPath_.empty()) RemoveEntry(copyPath_);
  copyPath_.clear();
  if (!backupPath_.empty()) {
    // Only the backup this run made goes: the same file it was made as.
    struct stat status {};
    if (::stat(backupPath_.c_str(), &status) == 0 && status.st_ino == backupInode_) {
      RemoveEntry(backupPath_);
    }
    backupPath_.clear();
  }
}

// Inode numbers are unique only within a device, so both are compared. stat follows links: a
// symbolic link to the open file counts as the same.
bool IsSameFile(const TextReader& file, std::string_view name) {
  if (file.fd_ < 0) return false;
  detail::Resolution entry = detail::Resolve(name);
  if (!entry.exists) return false;
  struct stat open {};
  struct stat named {};
  return ::fstat(file.fd_, &open) == 0 && ::stat(entry.path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A name that does not exist, or leads to another file, gives access denied and nothing is
// removed.
int RemoveSecondName(const TextReader& file, std::string_view name) {
  if (!IsSameFile(file, name)) return DosAccessDenied;
  std::string path = detail::Resolve(name).path;
  detail::BeforeEntryChange(path);
  if (::unlink(path.c_str()) != 0) return FailureOf(errno, path, FileOperation::Remove);
  detail::EntryRemoved(path);
  return DosOk;
}

// Searches the directory once for the copies of all files; CopiesBeside then picks from the names.
// AttrHidden is asked for because the names begin with a dot. A search that fails leaves the list
// empty.
ReplacementLeftovers::ReplacementLeftovers(std::string_view directoryPart) {
  DirectorySearch search;
  std::string pattern(directoryPart);
  pattern.append(".*").append(kCopyMark).append(kRandomPart, '?');
  for (int found = search.FindFirst(pattern, AttrHidden); found == DosOk;
       found = search.FindNext()) {
    names_.push_back(search.Entry().name);
  }
}

// The exact length keeps files with a common beginning apart: beside "a.kvb" a copy's name has 1 +
// 5 + 9 + 6 = 21 characters, beside "a" only 17.
std::vector<std::string> ReplacementLeftovers::CopiesBeside(const TextReader& file) const {
  std::vector<std::string> copies;
  const std::string_view entry = detail::EntryName(file.path_);
  for (const std::string& name : names_) {
    // ".<entry>.vettrix-XXXXXX", the entry exactly as on disk.
    if (name.size() == 1 + entry.size() + kCopyMark.size() + kRandomPart &&
        name.compare(1, entry.size(), entry) == 0) {
      copies.push_back(name);
    }
  }
  return copies;
}

}  // namespace platform
