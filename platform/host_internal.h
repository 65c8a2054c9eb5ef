#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/files_read.h"
#include "platform/testing.h"
#include "platform/text_reader.h"

// Pieces of the host layer shared by its own .cpp files (and their tests); nothing above
// platform/ includes this.

namespace platform::detail {

struct Resolution {
  std::string path;     // the host path, as HostPath gives it
  bool exists = false;  // the last component names an existing entry
  // Not found, and the system refused to show a directory that the lookup had to search
  // (EACCES): the name may well be there.
  bool refused = false;
};

// Resolves dosName as HostPath does and tells whether the entry exists.
Resolution Resolve(std::string_view dosName);

// The directory that holds the entry hostPath names ("." for a name without a directory).
std::string ParentDirectory(std::string_view hostPath);
// The name of that entry: the last component, trailing separators ignored.
std::string_view EntryName(std::string_view hostPath);

// True when an entry of this name is hidden on every host: the name begins with "." and is
// neither "." nor "..". A replacement's copies are named so, which keeps them out of every
// search for bases wherever they are looked at.
bool IsHiddenName(std::string_view entryName);
// True for "." and "..", the directory itself and its parent, which no search gives.
bool IsDotEntry(std::string_view entryName);

// The POSIX host's one place where an errno becomes a DOS error number (the Windows host's is
// windows::DosErrorOf). hostError is the errno of a failed call on hostPath (empty for a call
// on an open file). Gives 0 for 0; a missing entry (ENOENT) is a missing file (2) when its
// directory is there or hostPath is empty, else a path not found (3); an errno without a DOS
// counterpart gives DosFaultOf(operation).
DosError DosErrorOf(int hostError, FileOperation operation, const std::string& hostPath = {});

// True when two names of entries in one directory name the same entry: byte for byte on a host
// where two names that differ in case are two files, ignoring ASCII case on one that keeps one
// entry per name in any case.
bool SameEntryName(std::string_view a, std::string_view b);

// A replacement's copy of a file is named ".<entry>" followed by kCopyMark and kCopyRandomPart
// random characters: hidden, and matching no base mask.
constexpr std::string_view kCopyMark = ".vettrix-";
constexpr std::size_t kCopyRandomPart = 6;
// A backup made to replace an earlier one is named ".<entry>" (the entry of the file backed up)
// followed by kBackupMark and kCopyRandomPart random characters until it takes that one's
// place: hidden, matching no base mask, and not of a copy's pattern.
constexpr std::string_view kBackupMark = ".vettrix-backup-";

// Keep the listing cache right across this layer's own changes: BeforeEntryChange drops a
// listing that is already out of date, the other two record the change and the directory's
// new modification time.
void BeforeEntryChange(const std::string& hostPath);
void EntryAdded(const std::string& hostPath);
void EntryRemoved(const std::string& hostPath);

// How many times a directory has been read into the cache since the program started.
std::size_t ListingReads();

// True while a test refuses every load of a shared library (RefuseSharedLibrariesForTests).
bool SharedLibrariesRefused();

// The fallback rename for file systems without RENAME_NOREPLACE: a hard link under the new
// name, then the old name removed. Never replaces an existing entry. The ending signals are
// held from before the link to after the removal, so that only a kill can come between the two
// (and leave the file under both names, which a later run finishes); one that comes is only
// recorded, and the caller ends the run by it. Not to be called while they are held already.
DosError RenameByLink(const std::string& hostFrom, const std::string& hostTo);
// Calls the test hook of SetRenameByLinkHook, if any (testing.cpp).
void ReachedRenameByLinkMiddle(const std::string& hostFrom, const std::string& hostTo);
// The calls a test refuses (RefuseCallsForTests), for the host calls outside the replacement.
const RefusedCalls& CallsRefused();

// The descriptor calls under the text reader and writer, one set per host. A descriptor is an
// int on every host (on Windows the C run time's number for the file's handle). Each gives a
// DOS error number.

// Opens the entry found names for reading into fd; a directory gives 5, a missing file 2 or 3
// (5 where the lookup was refused a directory on the way).
DosError OpenToRead(const Resolution& found, int& fd);
enum class WriteStart { Emptied, AtEnd };
// Gives 0 when the file open as fd is a plain file, otherwise 5 (a device, say, which a
// read of a file's bytes to their end would never finish).
DosError RequirePlainFile(int fd);
// Opens hostPath for writing into fd: Emptied creates the file or empties it, AtEnd opens an
// existing file at its end (a missing one gives 2 or 3).
DosError OpenToWrite(const std::string& hostPath, WriteStart start, int& fd);
// Opens the entry dosName resolves to (the one that exists under any case) for writing into
// fd, at its end: with Emptied a missing one is created and an existing one emptied, with
// AtEnd a missing one gives 2 or 3. Where readByRun is given and the file is one of them, the
// open is refused (5) before anything is emptied. Keeps the listing cache right; hostPath gets
// the host path. Gives a DOS error number. (text_writer.cpp)
DosError OpenWritten(std::string_view dosName, WriteStart start, const FilesRead* readByRun,
                     std::string& hostPath, int& fd);

// Which file a name or a descriptor leads to, one host's identity of it.
struct FileKey {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileKey&) const = default;
};
// The file the entry hostPath leads to (symbolic links followed), or a DOS number.
DosError KeyOfNamedFile(const std::string& hostPath, FileKey& key);
// The file open as fd and how many directory entries name it, or a DOS number.
DosError KeyOfOpenFile(int fd, FileKey& key, std::uint64_t& names);
// True when the entry hostPath names is itself a symbolic link (a reparse point on Windows).
bool IsLinkEntry(const std::string& hostPath);
// Empties the plain file open for writing as fd; a device is left as it is (emptying has no
// meaning there). Gives a DOS error number.
DosError EmptyOpenFile(int fd);
// Reads up to size bytes once into into; gives the count (0 at the end), or -1 with dosError
// set to the read's DOS number.
long long ReadOnce(int fd, char* into, std::size_t size, DosError& dosError);
// Moves fd's place to offset from from; gives the new place, or -1 with dosError set.
std::int64_t SeekDescriptor(int fd, std::int64_t offset, SeekFrom from, DosError& dosError);
// Writes all of the bytes; gives 0 or the write's DOS number.
DosError WriteBytes(int fd, const char* data, std::size_t size);
// Flushes what was written to fd to the disk.
DosError SyncToDisk(int fd);
// Closes fd.
DosError CloseDescriptor(int fd);

// The host's clocks, under the test seams of clock.h: the local date and time as the system
// gives it (a leap second may read as :60), the cheap coarse monotonic clock in nanoseconds, and
// how far one of its readings may lag the true time.
DateTime LocalTime();
std::int64_t CoarseMonotonicNanoseconds();
std::int64_t CoarseMonotonicGrain();

// The program's arguments as this layer passes names: on Windows the command line is taken
// again from the system and given in the console's OEM code page (the C run time gives it in
// the ANSI one), elsewhere they stay as they are.
void TakeHostArguments(int& argc, char**& argv);

// For a call that takes its memory from the heap (opendir) and failed with errnum: ENOMEM is
// memory that cannot be had, as for any allocation, and throws std::bad_alloc (the run ends
// with the run-time error 203); any other errnum returns.
void ThrowIfOutOfMemory(int errnum);

// Writes all of [data, data + size) to fd, waiting where the descriptor is not ready; gives 0
// or the errno of the failure.
int WriteAll(int fd, const char* data, std::size_t size);

}  // namespace platform::detail
