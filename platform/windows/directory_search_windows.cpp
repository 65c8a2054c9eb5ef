#include <string>

#include "platform/directory_search.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/windows/windows_internal.h"

// The directory search on Windows. The system's own wildcards also match the short 8.3 names
// (so "*.KVB" would find "NOTE.KVBAK"): the directory is read whole and matched here by the
// same rule as on every host.

namespace platform {
namespace {

// What the search reports for a directory part that FindFirstFile could not open with
// hostPattern.
DosError SearchFailure(DWORD error, const std::string& hostPattern) {
  if (error == ERROR_FILE_NOT_FOUND) return DosPathNotFound;  // the directory itself is missing
  return windows::DosErrorOf(error, FileOperation::Search, hostPattern);
}

std::string InDirectory(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') {
    path.push_back('\\');
  }
  path.append(name);
  return path;
}

}  // namespace

DosError DirectorySearch::FindExactly(std::string_view name, const std::string& directory,
                                      std::uint8_t unwanted) {
  const std::string path = detail::Resolve(name).path;
  WIN32_FIND_DATAA entry{};
  const HANDLE search = FindFirstFileA(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
      const DWORD attributes = GetFileAttributesA(directory.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return DosPathNotFound;
      }
      return DosNoMoreFiles;
    }
    return windows::DosErrorOf(error, FileOperation::Search, path);
  }
  FindClose(search);
  const std::string entryName(entry.cFileName);  // as on disk
  const std::uint8_t attributes = windows::DosAttributes(entry.dwFileAttributes, entryName);
  if ((attributes & unwanted) != 0 || detail::IsDotEntry(entryName)) {
    return DosNoMoreFiles;
  }
  matches_.push_back(SearchEntry{entryName, attributes});
  next_ = 1;
  return DosOk;
}

// The system looks the directory up itself: a refusal on the way is the error it gives.
DosError DirectorySearch::ReadMatches(const std::string& directory, bool,
                                      std::string_view namePattern, std::uint8_t unwanted) {
  WIN32_FIND_DATAA entry{};
  const std::string pattern = InDirectory(directory, "*");
  const HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return SearchFailure(GetLastError(), pattern);
  do {
    const std::string name(entry.cFileName);
    if (detail::IsDotEntry(name) || !MatchesPattern(namePattern, name)) continue;
    const std::uint8_t attributes = windows::DosAttributes(entry.dwFileAttributes, name);
    if ((attributes & unwanted) != 0) continue;
    matches_.push_back(SearchEntry{name, attributes});
  } while (FindNextFileA(search, &entry));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error == ERROR_NO_MORE_FILES) return DosOk;
  return windows::DosErrorOf(error, FileOperation::Search);
}

}  // namespace platform
