#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_writer.h"

// Replacing a file in one step. The new content is written to a copy beside the file, the
// file's present content is kept under a backup name (a second name of the same file where
// the file system allows it), and the copy takes the file's place by one rename, so that at
// no instant does the file's name hold less than a whole file.
//
// A copy is a new hidden file in the file's directory named ".<name>.vettrix-XXXXXX" (<name>
// the file's name as on disk, XXXXXX six random characters); no "*.kvb" search and no base
// mask can match it, and the directory search does not return hidden entries.

namespace platform {

class TextReader;

// The moments of a replacement at which a test can stop the run.
enum class ReplaceStep {
  BackupMade,     // the backup name exists
  BackupFlushed,  // ... and is on the disk
  CopyWritten,    // the copy is whole and on the disk, the file not yet replaced
  Replaced,       // the copy holds the file's name, the directory not yet flushed
};

// Tests only: called with each step and the host path of the file being replaced.
using ReplaceStepHook = void (*)(ReplaceStep step, const std::string& hostPath);
void SetReplaceStepHook(ReplaceStepHook hook);

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Abandons a replacement that was not committed.
  ~FileReplacement();

  // Begins replacing the file that original has open: creates the copy, exclusively, and
  // notes which file it is and its size. Gives a DOS error number.
  int CreateCopy(const TextReader& original);
  // Gives the copy the file's owner, group and mode; 5 when this run may not give them.
  int TakeOwnerAndMode();
  // Keeps the file under backupName: a hard link, which fails with 5 when backupName exists
  // in any letter case; where links are refused, a flushed copy of the file renamed to
  // backupName without replacing. Flushes the directory. 33 when the file's name no longer
  // names the file that was opened.
  int MakeBackup(std::string_view backupName);

  // Writes bytes to the copy (buffered). Gives a DOS error number.
  int Write(std::string_view bytes);

  // Writes the copy out and flushes it to the disk, checks that the file's name still names
  // the file that was opened, with the size it had then, and renames the copy over that very
  // entry; flushes the directory. Gives 0; 33 when the file changed (the replacement is then
  // still to be abandoned); a DOS number for a failed write or rename, or for a directory
  // flush after the rename (the file is then replaced all the same: Committed() tells).
  int Commit();
  bool Committed() const { return committed_; }

  // Removes the copy and the backup that this replacement made; nothing after Commit.
  // Never throws.
  void Abandon() noexcept;

 private:
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const Identity&) const = default;
  };
  int CopyOriginalTo(int fd) const;
  int MakeBackupByCopy(const std::string& backupPath);

  int originalFd_ = -1;  // the reader's; not owned
  Identity original_;
  std::uint32_t originalMode_ = 0;
  std::uint32_t originalOwner_ = 0;
  std::uint32_t originalGroup_ = 0;
  std::string originalPath_;
  std::string directory_;
  std::string copyPath_;
  std::string backupPath_;
  std::uint64_t backupInode_ = 0;
  TextWriter copy_;
  bool committed_ = false;
};

// Whether name names the very file that file has open.
bool IsSameFile(const TextReader& file, std::string_view name);
// Removes name when it names the very file that file has open (a second name of it, which
// costs nothing). Gives a DOS error number; 5 when name is another file.
int RemoveSecondName(const TextReader& file, std::string_view name);

// The copies that replacements cut short (by a kill, a power failure) have left in one
// directory, found by one search when made.
class ReplacementLeftovers {
 public:
  // directoryPart: a DOS directory part such as "C:\BASES\" (empty for the current one).
  explicit ReplacementLeftovers(std::string_view directoryPart);
  // The names, as on disk, of the copies left beside the file that file has open.
  std::vector<std::string> CopiesBeside(const TextReader& file) const;

 private:
  std::vector<std::string> names_;
};

}  // namespace platform
