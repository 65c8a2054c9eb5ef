#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"
#include "platform/windows/windows_internal.h"

// Names that stand for no file on a disk, told by their form alone. Windows gives a named pipe
// a client for any open of its name, even one without the right to read or write, and the
// server's wait for a client then ends as if one had come: such a name is refused before the
// system is asked anything about it, as a FIFO is on the POSIX host.

namespace platform::windows {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a name after its first `skip` bytes; "." and ".." are taken as the system
// takes them, and trailing dots and blanks go as it drops them (except where `literal`, for a
// name the system takes as it is: "\\?\" and "\??\").
std::vector<std::string_view> Components(std::string_view name, std::size_t skip, bool literal) {
  std::vector<std::string_view> parts;
  std::size_t at = skip;
  while (at <= name.size()) {
    std::size_t end = at;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(at, end - at);
    if (!literal) {
      while (!part.empty() && part != "." && part != ".." &&
             (part.back() == '.' || part.back() == ' ')) {
        part.remove_suffix(1);
      }
    }
    if (!literal && part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && (literal || part != ".")) {
      parts.push_back(part);
    }
    at = end + 1;
  }
  return parts;
}

bool Is(std::string_view part, std::string_view word) { return EqualIgnoringCase(part, word); }

// The DOS device that a last component names in any directory, with any extension: "COM1",
// "con.txt", "NUL:".
std::string_view DeviceOf(std::string_view component) {
  const std::size_t dot = component.find_first_of(".:");
  std::string_view device = component.substr(0, dot);
  while (!device.empty() && device.back() == ' ') device.remove_suffix(1);
  return device;
}

bool IsDosDevice(std::string_view device) {
  static constexpr std::array<std::string_view, 6> kNamed = {"CON",    "PRN",     "AUX",
                                                             "CONIN$", "CONOUT$", "CLOCK$"};
  for (std::string_view named : kNamed) {
    if (Is(device, named)) return true;
  }
  // COM1 to COM9, LPT1 to LPT9.
  return device.size() == 4 && (Is(device.substr(0, 3), "COM") || Is(device.substr(0, 3), "LPT")) &&
         device[3] >= '1' && device[3] <= '9';
}

bool IsDrive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

}  // namespace

bool NamesNoDiskFile(std::string_view hostPath) {
  const bool twoSeparators =
      hostPath.size() >= 2 && IsSeparator(hostPath[0]) && IsSeparator(hostPath[1]);
  const bool ntPrefix = hostPath.size() >= 4 && IsSeparator(hostPath[0]) && hostPath[1] == '?' &&
                        hostPath[2] == '?' && IsSeparator(hostPath[3]);
  if (twoSeparators || ntPrefix) {
    const bool device =
        ntPrefix || (hostPath.size() >= 3 && (hostPath[2] == '.' || hostPath[2] == '?') &&
                     (hostPath.size() == 3 || IsSeparator(hostPath[3])));
    if (!device) {
      // \\server\share\...: a server's named pipes are its share "pipe".
      const std::vector<std::string_view> parts = Components(hostPath, 2, false);
      return parts.size() >= 2 && Is(parts[1], "pipe");
    }
    const bool literal = ntPrefix || hostPath[2] == '?';
    const std::vector<std::string_view> parts = Components(hostPath, 4, literal);
    if (parts.empty()) return true;  // the namespace of devices itself
    if (IsDrive(parts[0])) return false;
    if (Is(parts[0], "UNC")) return parts.size() >= 3 && Is(parts[2], "pipe");
    if (parts[0].size() > 7 && Is(parts[0].substr(0, 7), "Volume{")) return false;
    // \\.\NUL is looked at as NUL is; every other device there (pipe, mailslot, COM1,
    // PhysicalDrive0, GLOBALROOT and what it reaches) is no file.
    return !(parts.size() == 1 && Is(parts[0], "NUL"));
  }
  const std::size_t slash = hostPath.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
  if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
  return IsDosDevice(DeviceOf(last));
}

bool NamesNullDevice(std::string_view hostPath) {
  const std::size_t slash = hostPath.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
  if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
  return Is(DeviceOf(last), "NUL");
}

DosError KeptAsFile(HANDLE handle, std::string_view hostPath) {
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK) return DosOk;
  if (type == FILE_TYPE_CHAR && NamesNullDevice(hostPath)) return DosOk;
  return DosAccessDenied;
}

}  // namespace platform::windows
