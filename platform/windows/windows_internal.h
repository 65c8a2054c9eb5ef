#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

// Pieces of the Windows host shared by its own files; nothing outside platform/windows/
// includes this.

namespace platform::windows {

// The Windows host's one place where an error (GetLastError) becomes a DOS error number (the
// POSIX host's is detail::DosErrorOf). hostError is the error of a failed call on hostPath
// (empty for a call on an open file). The numbers that DOS had already (2, 3, 4, 5, 8, 17, 18,
// 32, 33) are its own; a name Windows refuses as ill-formed is not found: a missing file (2)
// when its directory is there or hostPath is empty, else a path not found (3); a target that
// exists is access denied. Any other error gives DosFaultOf(operation).
DosError DosErrorOf(DWORD hostError, FileOperation operation, const std::string& hostPath = {});

// The Windows handle behind a descriptor of this host (the C run time's number for it).
HANDLE HandleOf(int fd);
// A descriptor for a handle just opened; the descriptor owns it. -1 (the handle closed) when
// the run time has no number left.
int DescriptorFor(HANDLE handle);

// The identity of an open file: its volume and file index, its size and last write.
struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::int64_t size = 0;
  std::int64_t written = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Gives 0 and the identity of handle's file, or a DOS number.
DosError IdentityOf(HANDLE handle, FileIdentity& identity);
// The same for the entry that hostPath names (opened for attributes only, shared with all).
DosError IdentityOf(const std::string& hostPath, FileIdentity& identity);

// A name that this host removed while the file was open stays, pending, until the file's last
// handle closes, and the file's count of names counts it meanwhile. NotePendingRemoval notes
// such a name (renamed aside, hostPath) of the file identity names; PendingRemovals gives how
// many noted names of that file are still there.
void NotePendingRemoval(const std::string& hostPath, const FileIdentity& identity);
std::uint64_t PendingRemovals(std::uint32_t volume, std::uint64_t index);

// Names that stand for no file on a disk by their form alone, refused (5) before the system
// is asked anything about them, as a FIFO is on the POSIX host: a named pipe ("\\.\pipe\...",
// "\\server\pipe\..."), any other name in the namespace of devices but NUL ("\\.\COM1",
// "\\?\GLOBALROOT\..."), and the DOS devices that a last component names in any directory
// (CON, AUX, PRN, COM1 to COM9, LPT1 to LPT9, with any extension). Drives, volumes and
// shares other than "pipe" are files.
bool NamesNoDiskFile(std::string_view hostPath);
// The last component names the NUL device (in any directory, with any extension).
bool NamesNullDevice(std::string_view hostPath);
// What an open of hostPath with no right to read or write (handle) tells of it: 0 for a file on
// a disk or the NUL device (kept as the POSIX host keeps /dev/null), 5 for anything else (a
// pipe, a console, a port), which the run refuses as it refuses a FIFO.
DosError KeptAsFile(HANDLE handle, std::string_view hostPath);

// From the program's start: a console control event (Ctrl-C, Ctrl-Break, the window closed)
// ends the process at once with 128 plus its signal's number, as the signal's death does on
// POSIX, unless ending signals are held (ending_signals.h), which then record it.
void EndRunsAtControlEvents();
// An event that is set once an ending event has been recorded while the signals were held, for
// a wait to wait on beside what it waits for (nullptr where it could not be made).
HANDLE EndingSignalWake();

// The DOS attributes for Windows file attributes and an entry's name.
std::uint8_t DosAttributes(DWORD windowsAttributes, const std::string& name);

}  // namespace platform::windows
