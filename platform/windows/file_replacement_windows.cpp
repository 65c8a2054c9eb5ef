#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "platform/dos_name.h"
#include "platform/entry_facts.h"
#include "platform/file_ops.h"
#include "platform/file_replacement.h"
#include "platform/host_internal.h"
#include "platform/testing.h"
#include "platform/text_reader.h"
#include "platform/windows/windows_internal.h"

// The one-step replace on Windows. The copy is a new hidden file beside the base, flushed with
// FlushFileBuffers; the backup is a hard link (CreateHardLink, NTFS); the copy takes the base's
// place by one MoveFileEx with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH, which
// returns only when the rename is on the disk. A directory cannot be flushed by itself on
// Windows: the renames' write-through and the volume's journal are what keeps the entries.
//
// Windows replaces no file that is open (only NTFS's POSIX rename would, which FAT lacks), so
// the base cannot be held through the rename as the POSIX host holds it: what an informer
// appends between the check and the rename is found afterwards under the backup, the base's
// second name. A volume that keeps no links (FAT, exFAT, some shares) leaves nothing to find
// it by, and the replacement is refused there (RefusedWhy).

namespace platform {
namespace {

using detail::kBackupMark;
using detail::kCopyMark;
using detail::kCopyRandomPart;
constexpr std::string_view kRemovedMark = ".vettrix-removed-";
constexpr int kCopyNameTries = 100;

ReplaceStepHook stepHook = nullptr;
bool linksRefused = false;  // see RefuseCallsForTests

// Every handle of the copy shares reading, writing and deleting, as the base's own handles do
// (descriptor_io_windows.cpp): it is renamed into the base's place while open, and the informer
// may open the new base to append while the late records are carried over.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void Reached(ReplaceStep step, const std::string& hostPath) {
  if (stepHook != nullptr) stepHook(step, hostPath);
}

// The file attributes that the base's replacement takes over (not the copy's own hidden one).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Creates a new hidden copy file beside hostPath, exclusively, into path; gives the descriptor
// or -1 with the DOS number in error.
int CreateCopyFile(const std::string& hostPath, std::string& path, DosError& error) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string directory = detail::ParentDirectory(hostPath);
  if (directory == ".") {
    directory.clear();
  } else if (directory.back() != '\\' && directory.back() != '/' && directory.back() != ':') {
    directory.push_back('\\');
  }
  for (int attempt = 0; attempt < kCopyNameTries; ++attempt) {
    path = directory;
    path.append(".").append(detail::EntryName(hostPath)).append(kCopyMark);
    for (std::size_t i = 0; i < kCopyRandomPart; ++i) path.push_back(kLetters[random() % 62]);
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, kShareAll, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const int fd = windows::DescriptorFor(handle);
      if (fd < 0) {
        DeleteFileA(path.c_str());
        error = DosTooManyOpenFiles;
      }
      return fd;
    }
    const DWORD failure = GetLastError();
    if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) {
      error = windows::DosErrorOf(failure, FileOperation::Create, path);
      return -1;
    }
  }
  error = DosAccessDenied;
  return -1;
}

// Removes the name path at once, even while the file is open under another of its names.
// Windows keeps a deleted name, pending deletion, until every handle of the file is closed
// (unless the volume takes POSIX semantics, which not every one does), and refuses a new entry
// under it meanwhile: the name is first renamed to a hidden one of its own, which goes when
// the file is closed.
bool RemoveNameNow(const std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string aside = detail::ParentDirectory(path);
  if (aside == ".") {
    aside.clear();
  } else if (aside.back() != '\\' && aside.back() != '/' && aside.back() != ':') {
    aside.push_back('\\');
  }
  aside.append(".").append(detail::EntryName(path)).append(kRemovedMark);
  for (std::size_t i = 0; i < kCopyRandomPart; ++i) aside.push_back(kLetters[random() % 36]);
  windows::FileIdentity identity;
  const bool identified = windows::IdentityOf(path, identity) == DosOk;
  if (!MoveFileExA(path.c_str(), aside.c_str(), 0)) return DeleteFileA(path.c_str()) != 0;
  if (DeleteFileA(aside.c_str())) {
    if (identified) windows::NotePendingRemoval(aside, identity);
    return true;
  }
  const DWORD error = GetLastError();
  MoveFileExA(aside.c_str(), path.c_str(), 0);  // the name as it was
  SetLastError(error);
  return false;
}

// A new name for a backup that is to replace an earlier one, beside hostPath: the directory,
// ".", the entry, kBackupMark and random characters.
std::string TemporaryBackupPath(const std::string& hostPath, std::random_device& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string path = detail::ParentDirectory(hostPath);
  if (path == ".") {
    path.clear();
  } else if (path.back() != '\\' && path.back() != '/' && path.back() != ':') {
    path.push_back('\\');
  }
  path.append(".").append(detail::EntryName(hostPath)).append(kBackupMark);
  for (std::size_t i = 0; i < kCopyRandomPart; ++i) path.push_back(kLetters[random() % 36]);
  return path;
}

bool LinksRefused(DWORD error) {
  return linksRefused || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_TOO_MANY_LINKS || error == ERROR_NOT_SAME_DEVICE ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Gives the file of to the access rules of the file of from (its DACL, inherited entries
// inherited again); nothing where the volume keeps none.
DosError TakeAccessRules(HANDLE from, HANDLE to) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD got = GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor);
  if (got == ERROR_NOT_SUPPORTED || got == ERROR_INVALID_FUNCTION ||
      got == ERROR_CALL_NOT_IMPLEMENTED) {
    return DosOk;
  }
  if (got != ERROR_SUCCESS) return DosAccessDenied;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD set = SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  if (set == ERROR_NOT_SUPPORTED || set == ERROR_INVALID_FUNCTION ||
      set == ERROR_CALL_NOT_IMPLEMENTED) {
    return DosOk;
  }
  return set == ERROR_SUCCESS ? DosOk : DosAccessDenied;
}

// The names removed while their file was open, with the file they named.
struct PendingRemoval {
  std::string aside;
  std::uint32_t volume;
  std::uint64_t index;
};
std::mutex pendingMutex;
std::vector<PendingRemoval> pendingRemovals;

}  // namespace

namespace windows {

void NotePendingRemoval(const std::string& hostPath, const FileIdentity& identity) {
  const std::lock_guard<std::mutex> hold(pendingMutex);
  pendingRemovals.push_back({hostPath, identity.volume, identity.index});
}

std::uint64_t PendingRemovals(std::uint32_t volume, std::uint64_t index) {
  const std::lock_guard<std::mutex> hold(pendingMutex);
  std::uint64_t count = 0;
  std::erase_if(pendingRemovals, [&](const PendingRemoval& removal) {
    // A name pending deletion is refused access; one that is gone has been removed for good.
    const bool there = GetFileAttributesA(removal.aside.c_str()) != INVALID_FILE_ATTRIBUTES ||
                       GetLastError() == ERROR_ACCESS_DENIED;
    if (there && removal.volume == volume && removal.index == index) ++count;
    return !there;
  });
  return count;
}

}  // namespace windows

void SetReplaceStepHook(ReplaceStepHook hook) { stepHook = hook; }

// Windows renames without replacing by its nature (MoveFileEx without
// MOVEFILE_REPLACE_EXISTING), and the owner is whoever makes a file: of the calls that file
// systems refuse, only links are left to refuse.
void RefuseCallsForTests(const RefusedCalls& refused) { linksRefused = refused.links; }

FileReplacement::~FileReplacement() {
  Abandon();
  // After Commit the descriptor is the backup's, the original's second name, opened by Commit.
  if (committed_ && originalFd_ >= 0) detail::CloseDescriptor(originalFd_);
}

DosError FileReplacement::FindLateGrowth(LateGrowth& growth) {
  growth = LateGrowth{original_.size, original_.size, false};
  if (!committed_ || originalFd_ < 0) return DosFileNotOpen;
  LARGE_INTEGER original{};
  LARGE_INTEGER replaced{};
  if (!GetFileSizeEx(windows::HandleOf(originalFd_), &original) ||
      !GetFileSizeEx(windows::HandleOf(copy_.fd_), &replaced)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Read);
  }
  growth.originalSize = std::max<std::int64_t>(original.QuadPart, original_.size);
  growth.replacedGrew = replaced.QuadPart != replacedSize_;
  return DosOk;
}

long long FileReplacement::ReadOriginal(std::int64_t at, char* into, std::size_t size,
                                        DosError& dosError) const {
  if (!committed_ || originalFd_ < 0) {
    dosError = DosFileNotOpen;
    return -1;
  }
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
  const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(windows::HandleOf(originalFd_), into, wanted, &got, &where)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    dosError = windows::DosErrorOf(error, FileOperation::Read);
    return -1;
  }
  return got;
}

DosError FileReplacement::AppendToReplaced(std::string_view bytes) {
  if (DosError result = copy_.Write(bytes); result != DosOk) return result;
  if (DosError result = copy_.Sync(); result != DosOk) return result;
  replacedSize_ += static_cast<std::int64_t>(bytes.size());
  return DosOk;
}

// The backup is the original's second name on this host, which holds them already.
DosError FileReplacement::KeepInBackup(std::int64_t, std::int64_t) { return DosOk; }

DosError FileReplacement::CloseReplaced() { return copy_.IsOpen() ? copy_.Close() : DosOk; }

DosError FileReplacement::CreateCopy(const TextReader& original) {
  if (original.fd_ < 0) return DosFileNotOpen;
  windows::FileIdentity identity;
  if (DosError result = windows::IdentityOf(windows::HandleOf(original.fd_), identity);
      result != 0) {
    return result;
  }
  const DWORD attributes = GetFileAttributesA(original.path_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Open, original.path_);
  }
  originalFd_ = original.fd_;
  original_ = Identity{identity.volume, identity.index, identity.size, identity.written, 0};
  originalMode_ = attributes & kKeptAttributes;
  originalPath_ = original.path_;
  directory_ = detail::ParentDirectory(originalPath_);
  DosError error = DosOk;
  const int fd = CreateCopyFile(originalPath_, copyPath_, error);
  if (fd < 0) {
    copyPath_.clear();
    return error;
  }
  copy_.Adopt(fd);
  return DosOk;
}

DosError FileReplacement::TakeOwnerAndMode() {
  // The owner is whoever makes the file on Windows (taking another's needs a privilege that a
  // sysop's account has not): the copy takes the base's access rules, and its attributes when
  // it takes its place.
  return TakeAccessRules(windows::HandleOf(originalFd_), windows::HandleOf(copy_.fd_));
}

DosError FileReplacement::MakeBackup(std::string_view backupName, DirectoryHold,
                                     EarlierBackup earlier) {
  needsDirectoryHeld_ = false;
  refusedWhy_.clear();
  detail::Resolution target = detail::Resolve(backupName);
  std::random_device random;
  if (target.exists) {
    // Taken: never replaced, unless the caller has proven that nothing is lost by it; even
    // then only by Commit, under the name that the earlier backup has now.
    if (earlier != EarlierBackup::Replaced) return DosAccessDenied;
    replacedBackupPath_ = target.path;
    target.path = TemporaryBackupPath(originalPath_, random);
  }
  bool linked = false;
  for (int attempt = 1; !linksRefused; ++attempt) {
    linked = CreateHardLinkA(target.path.c_str(), originalPath_.c_str(), nullptr) != 0;
    // A name of the pattern taken already: another one (the last error is the link's when it
    // ends).
    const DWORD failure = linked ? ERROR_SUCCESS : GetLastError();
    if (linked || replacedBackupPath_.empty() ||
        (failure != ERROR_ALREADY_EXISTS && failure != ERROR_FILE_EXISTS) ||
        attempt == kCopyNameTries) {
      SetLastError(failure);
      break;
    }
    target.path = TemporaryBackupPath(originalPath_, random);
  }
  if (!linked) {
    const DWORD error = linksRefused ? ERROR_NOT_SUPPORTED : GetLastError();
    if (LinksRefused(error)) {
      // A backup by copy would leave what is appended at the moment of the rename nowhere.
      refusedWhy_ =
          "its file system keeps no links, without which records appended while the repaired "
          "copy takes its place would be lost";
      return DosAccessDenied;
    }
    return windows::DosErrorOf(error, FileOperation::Create, target.path);
  }
  backupPath_ = target.path;
  windows::FileIdentity backup;
  if (DosError result = windows::IdentityOf(backupPath_, backup); result != DosOk) return result;
  backupInode_ = backup.index;
  Reached(ReplaceStep::BackupMade, originalPath_);
  Reached(ReplaceStep::BackupFlushed, originalPath_);
  // A link is made to whatever the file's name names at that moment: the file that was
  // opened, unless another program has put a new file under the name since.
  if (backup.index != original_.inode || backup.volume != original_.device) {
    return DosLockViolation;
  }
  return DosOk;
}

DosError FileReplacement::Write(std::string_view bytes) { return copy_.Write(bytes); }

DosError FileReplacement::Commit() {
  if (DosError result = copy_.Sync(); result != DosOk) return result;
  LARGE_INTEGER copied{};
  if (!GetFileSizeEx(windows::HandleOf(copy_.fd_), &copied)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Write);
  }
  replacedSize_ = copied.QuadPart;
  Reached(ReplaceStep::CopyWritten, originalPath_);
  windows::FileIdentity now;
  if (windows::IdentityOf(originalPath_, now) != DosOk) return DosLockViolation;
  if (!(Identity{now.volume, now.index, now.size, now.written, 0} == original_)) {
    return DosLockViolation;
  }
  Reached(ReplaceStep::Checked, originalPath_);
  // The backup first: once the base's name holds the copy, the backup holds the base as it
  // was, under its own name.
  if (!replacedBackupPath_.empty()) {
    if (!MoveFileExA(backupPath_.c_str(), replacedBackupPath_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return windows::DosErrorOf(GetLastError(), FileOperation::Rename, replacedBackupPath_);
    }
    backupPath_ = replacedBackupPath_;
    replacedBackupPath_.clear();
    Reached(ReplaceStep::BackupReplaced, originalPath_);
  }
  // The copy is hidden while it is one; in the base's place it has the base's attributes.
  // Windows replaces no read-only file, so that attribute comes back after the rename.
  const DWORD attributes = originalMode_ & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (!SetFileAttributesA(copyPath_.c_str(),
                          attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Rename, copyPath_);
  }
  // The copy stays open through the rename, in the base's place, until CloseReplaced.
  if (!MoveFileExA(copyPath_.c_str(), originalPath_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DosError error =
        windows::DosErrorOf(GetLastError(), FileOperation::Rename, originalPath_);
    SetFileAttributesA(copyPath_.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return error;
  }
  committed_ = true;
  Reached(ReplaceStep::Replaced, originalPath_);
  // The original lives on under the backup name alone now: what was appended to it after the
  // check is read from there (FindLateGrowth). A backup that is no longer the original would
  // tell nothing of it.
  const HANDLE backup = CreateFileA(backupPath_.c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (backup == INVALID_HANDLE_VALUE) {
    originalFd_ = -1;
    return windows::DosErrorOf(GetLastError(), FileOperation::Read, backupPath_);
  }
  windows::FileIdentity kept;
  if (windows::IdentityOf(backup, kept) != DosOk || kept.index != original_.inode ||
      kept.volume != original_.device) {
    CloseHandle(backup);
    originalFd_ = -1;
    return DosAccessDenied;
  }
  originalFd_ = windows::DescriptorFor(backup);
  if (originalFd_ < 0) return DosTooManyOpenFiles;
  if ((originalMode_ & FILE_ATTRIBUTE_READONLY) != 0 &&
      !SetFileAttributesA(originalPath_.c_str(), originalMode_)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Write, originalPath_);
  }
  return DosOk;
}

void FileReplacement::Abandon() noexcept {
  if (committed_) return;
  if (copy_.IsOpen()) copy_.Close();
  if (!copyPath_.empty()) DeleteFileA(copyPath_.c_str());
  copyPath_.clear();
  if (!backupPath_.empty()) {
    // Only the backup this run made goes: the same file it was made as.
    windows::FileIdentity backup;
    if (windows::IdentityOf(backupPath_, backup) == DosOk && backup.index == backupInode_) {
      RemoveNameNow(backupPath_);
    }
    backupPath_.clear();
  }
}

DosError RemoveSecondName(const TextReader& file, std::string_view name) {
  const EntryFacts named = LookAtEntry(name);
  if (!IsSecondName(named, LookAtEntryOf(file), LookAtOpenFile(file))) return DosAccessDenied;
  if (!RemoveNameNow(named.hostPath)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Remove, named.hostPath);
  }
  return DosOk;
}

}  // namespace platform
