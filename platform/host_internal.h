#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Pieces of the host layer shared by its own .cpp files (and their tests); nothing above
// platform/ includes this.

namespace platform::detail {

struct Resolution {
  std::string path;     // the host path, as HostPath gives it
  bool exists = false;  // the last component names an existing entry
};

// Resolves dosName as HostPath does and tells whether the entry exists.
Resolution Resolve(std::string_view dosName);

// The directory that holds the entry hostPath names ("." for a name without a directory).
std::string ParentDirectory(std::string_view hostPath);
// The name of that entry: the last component, trailing separators ignored.
std::string_view EntryName(std::string_view hostPath);

// The DOS number for a host path that was not found: 3 when its directory does not exist (or
// is not a directory), else 2.
int NotFoundError(const std::string& hostPath);

// Keep the listing cache right across this layer's own changes: BeforeEntryChange drops a
// listing that is already out of date, the other two record the change and the directory's
// new modification time.
void BeforeEntryChange(const std::string& hostPath);
void EntryAdded(const std::string& hostPath);
void EntryRemoved(const std::string& hostPath);

// How many times a directory has been read into the cache since the program started.
std::size_t ListingReads();

// The fallback rename for file systems without RENAME_NOREPLACE: a hard link under the new
// name, then the old name removed. Never replaces an existing entry.
int RenameByLink(const std::string& hostFrom, const std::string& hostTo);

// The first CR, LF or Ctrl-Z in [p, end), or end: with the machine's vector instructions where
// it has them, else (and for the tests, always) with the portable word-at-a-time scan.
const char* FindLineEnd(const char* p, const char* end);
const char* FindLineEndPortable(const char* p, const char* end);

// Writes all of [data, data + size) to fd, waiting where the descriptor is not ready; gives 0
// or the errno of the failure.
int WriteAll(int fd, const char* data, std::size_t size);

}  // namespace platform::detail
