#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a directory entry is, looked at as the entry itself: a symbolic link is the link, never
// the file it points to. The repair goes by these facts to prove that a name is its own
// before it removes or replaces anything.

namespace platform {

class ByteFile;
class TextReader;

struct EntryFacts {
  bool exists = false;
  bool regular = false;       // a plain file: no link, directory, device, FIFO or socket
  bool symbolicLink = false;  // a symbolic link (a reparse point on Windows)
  std::uint64_t device = 0;   // with file: which file the entry names
  std::uint64_t file = 0;
  std::uint64_t names = 0;  // how many directory entries name that file
  std::uint64_t size = 0;   // of a plain file, in bytes
  // When its bytes last changed, in the host's own count of nanoseconds: only compared.
  std::int64_t modified = 0;
  std::string hostPath;  // the entry the name resolved to

  // Both name one file (two entries of it, or one entry twice).
  bool SameFileAs(const EntryFacts& other) const {
    return exists && other.exists && device == other.device && file == other.file;
  }
  // Both are the one directory entry.
  bool SameEntryAs(const EntryFacts& other) const;
};

// The entry that dosName names, found by the program's name rules (exact case first).
EntryFacts LookAtEntry(std::string_view dosName);

// The file that dosName leads to, symbolic links followed: what it names (a link's target),
// found by the program's name rules; hostPath is the entry the name resolved to.
EntryFacts LookThroughEntry(std::string_view dosName);

// The entry that reader was opened by, as that entry is now.
EntryFacts LookAtEntryOf(const TextReader& reader);
// The file that reader has open: exists, regular, device, file and names (hostPath is the
// entry it was opened by).
EntryFacts LookAtOpenFile(const TextReader& reader);
// The file that file has open: exists, regular, device, file, names, size and modified (no
// hostPath); exists is false when it is not open or cannot be looked at.
EntryFacts LookAtOpenFile(const ByteFile& file);

// Whether name is a second name of a file whose own entry is ownEntry and which is open as
// openFile, such that removing name leaves the file whole under its own entry: name is another
// entry than ownEntry, both are plain files (a symbolic link is never taken for its target),
// and both name the open file.
inline bool IsSecondName(const EntryFacts& name, const EntryFacts& ownEntry,
                         const EntryFacts& openFile) {
  return name.regular && ownEntry.regular && !name.SameEntryAs(ownEntry) &&
         name.SameFileAs(ownEntry) && ownEntry.SameFileAs(openFile);
}

}  // namespace platform
