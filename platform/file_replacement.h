#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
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

// How much longer the DOS name of a copy is than the name of its file: "." before the last
// component, ".vettrix-XXXXXX" after it.
inline constexpr std::size_t CopyNameGrowth = 16;

// What the backup name holds when the backup is made: nothing, or an earlier backup that the
// caller has proven the file still holds, and which the new backup may replace.
enum class EarlierBackup { Kept, Replaced };

// Whether the run holds the exclusive lock of the file's directory, so that no other run of
// ours adds or removes names there meanwhile.
enum class DirectoryHold { Exclusive, None };

// What the file got after the check that let the copy take its place (a writer that had it
// open before the rename and wrote on): bytes past checkedSize, up to originalSize.
struct LateGrowth {
  std::int64_t checkedSize = 0;
  std::int64_t originalSize = 0;
  bool replacedGrew = false;  // the file now in its place was written to as well, by another
};

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Abandons a replacement that was not committed.
  ~FileReplacement();

  // Begins replacing the file that original has open: creates the copy, exclusively, and
  // notes which file it is and its size. Gives a DOS error number.
  DosError CreateCopy(const TextReader& original);
  // Gives the copy the file's owner, group and mode; 5 when this run may not give them (a
  // refusal where they match already is none).
  DosError TakeOwnerAndMode();
  // Keeps the file under backupName: a hard link, which fails with 5 when backupName exists
  // in any letter case; where links are refused, a flushed copy of the file renamed to
  // backupName without replacing, and where that rename is refused as well, renamed by a
  // plain rename once backupName is found free, which only a run that holds the directory
  // may do (otherwise 5, and NeedsDirectoryHeld() tells why). Flushes the directory. 33 when
  // the file's name no longer names the file that was opened.
  // With EarlierBackup::Replaced, where backupName is taken, the backup is made so under a
  // hidden name of its own beside the file (".<name>.vettrix-backup-XXXXXX") instead, and
  // Commit renames it over the entry backupName found, just before the copy takes the file's
  // place: the earlier backup's name never holds less than a whole file either.
  DosError MakeBackup(std::string_view backupName, DirectoryHold hold,
                      EarlierBackup earlier = EarlierBackup::Kept);
  bool NeedsDirectoryHeld() const { return needsDirectoryHeld_; }
  // Where MakeBackup gave 5 because this host cannot replace the file safely there at all (on
  // Windows a file system without links, which leaves records appended while the copy takes
  // the file's place nowhere): why, for the line that refuses the repair; empty otherwise.
  std::string_view RefusedWhy() const { return refusedWhy_; }

  // Writes bytes to the copy (buffered). Gives a DOS error number.
  DosError Write(std::string_view bytes);

  // Writes the copy out and flushes it to the disk, checks that the file's name still names
  // the file that was opened, with the size it had then, puts a backup made to replace an
  // earlier one in that one's place (and flushes the directory), and renames the copy over the
  // file's very entry; flushes the directory. Gives 0; 33 when the file changed (the replacement is
  // then still to be abandoned); a DOS number for a failed write or rename, or for a directory
  // flush after the rename (the file is then replaced all the same: Committed() tells).
  // The copy stays open, in the file's place, until CloseReplaced.
  DosError Commit();
  bool Committed() const { return committed_; }

  // After Commit: what the original file got after the check, while the copy took its place
  // (the original is kept open through the replace for this). Gives a DOS number.
  DosError FindLateGrowth(LateGrowth& growth);
  // Reads up to size bytes of the original file from at; gives the count (0 at its end), or
  // -1 with dosError set.
  long long ReadOriginal(std::int64_t at, char* into, std::size_t size, DosError& dosError) const;
  // Appends bytes to the file now in the original's place and flushes them to the disk.
  DosError AppendToReplaced(std::string_view bytes);
  // Where the backup is a copy rather than a second name: appends to it the original's bytes
  // from..to, and flushes them to the disk, so that the backup holds what the original holds.
  // Nothing for a second name, which holds them already.
  DosError KeepInBackup(std::int64_t from, std::int64_t to);
  // Closes the file now in the original's place.
  DosError CloseReplaced();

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
  DosError CopyOriginalTo(int fd, std::int64_t from, std::int64_t to) const;
  DosError MakeBackupByCopy(const std::string& backupPath, DirectoryHold hold);

  int originalFd_ = -1;  // a descriptor of the reader's file of our own, open to the end
  Identity original_;
  std::uint32_t originalMode_ = 0;
  std::uint32_t originalOwner_ = 0;
  std::uint32_t originalGroup_ = 0;
  std::string originalPath_;
  std::string directory_;
  std::string copyPath_;
  std::string backupPath_;
  std::string replacedBackupPath_;  // the earlier backup that backupPath_ is to replace
  std::uint64_t backupInode_ = 0;
  bool backupIsCopy_ = false;
  bool needsDirectoryHeld_ = false;
  std::string refusedWhy_;
  TextWriter copy_;
  std::int64_t replacedSize_ = 0;  // what the copy in the original's place holds of ours
  bool committed_ = false;
};

// Removes name, at once, when it is a second name of the file that file has open, such that
// the file stays whole under the entry it was opened by (IsSecondName, entry_facts.h): that
// costs nothing. Gives a DOS error number; 5 when name is anything else.
DosError RemoveSecondName(const TextReader& file, std::string_view name);

// What a replacement cut short leaves under a name of its own: its copy, or a backup made to
// replace an earlier one (EarlierBackup::Replaced) that never took that one's place.
enum class LeftoverKind { Copy, Backup };

// The copies (or backups, by kind) that replacements cut short (by a kill, a power failure)
// have left in one directory, found by one search when made.
class ReplacementLeftovers {
 public:
  // directoryPart: a DOS directory part such as "C:\BASES\" (empty for the current one).
  explicit ReplacementLeftovers(std::string_view directoryPart,
                                LeftoverKind kind = LeftoverKind::Copy);
  // The names, as on disk, of the copies left beside the file that file has open.
  std::vector<std::string> CopiesBeside(const TextReader& file) const;
  // The names, as on disk, of the copies whose file no longer stands in the directory (it was
  // renamed or removed since): no file has them beside it.
  std::vector<std::string> CopiesOfNoFile() const;

 private:
  std::string directory_;
  std::string_view mark_;
  std::vector<std::string> names_;
};

}  // namespace platform
