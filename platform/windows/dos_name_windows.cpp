#include <windows.h>

#include <string>

#include "platform/dos_name.h"
#include "platform/host_internal.h"
#include "platform/testing.h"
#include "platform/windows/windows_internal.h"

// Names on Windows: the system itself takes "\" and "/", ignores letter case and keeps one
// entry per name whatever its case, as DOS did, so a name goes to it as it is. Names are bytes
// in the console's OEM code page (the DOS code page of the bases): the file functions are set
// to take and give that code page before anything else runs.

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Runs before main: every *A file function of this program takes OEM names.
const bool oemNames = (SetFileApisToOEM(), true);

}  // namespace

namespace detail {

Resolution Resolve(std::string_view dosName) {
  (void)oemNames;
  Resolution result;
  result.path.assign(dosName);
  for (char& c : result.path) {
    if (c == '/') c = '\\';
  }
  if (result.path.empty()) return result;
  // Not even its attributes are asked of a named pipe: that would be a client to its server.
  if (windows::NamesNoDiskFile(result.path)) return result;
  if (GetFileAttributesA(result.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    result.exists = true;
  } else {
    result.refused = GetLastError() == ERROR_ACCESS_DENIED;
  }
  return result;
}

std::string ParentDirectory(std::string_view hostPath) {
  while (hostPath.size() > 1 && IsSeparator(hostPath.back())) hostPath.remove_suffix(1);
  const std::size_t slash = hostPath.find_last_of("\\/");
  if (slash == std::string_view::npos) {
    // "C:NAME" is NAME in drive C's current directory.
    if (hostPath.size() >= 2 && hostPath[1] == ':') return std::string(hostPath.substr(0, 2));
    return ".";
  }
  // The root keeps its separator ("\", "C:\").
  if (slash == 0 || (slash == 2 && hostPath[1] == ':')) {
    return std::string(hostPath.substr(0, slash + 1));
  }
  return std::string(hostPath.substr(0, slash));
}

std::string_view EntryName(std::string_view hostPath) {
  while (hostPath.size() > 1 && IsSeparator(hostPath.back())) hostPath.remove_suffix(1);
  const std::size_t slash = hostPath.find_last_of("\\/");
  if (slash == std::string_view::npos) {
    if (hostPath.size() >= 2 && hostPath[1] == ':') return hostPath.substr(2);
    return hostPath;
  }
  return hostPath.substr(slash + 1);
}

bool SameEntryName(std::string_view a, std::string_view b) { return EqualIgnoringCase(a, b); }

// The system looks names up itself: there is no listing to keep.
void BeforeEntryChange(const std::string&) {}
void EntryAdded(const std::string&) {}
void EntryRemoved(const std::string&) {}
std::size_t ListingReads() { return 0; }

}  // namespace detail

void ForgetDirectoryCache() {}

}  // namespace platform
