#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

// A plain file open for reading its bytes, from its start to its end (the file areas' files,
// whose CRC is taken; the configuration of the areas) or from any place (an archive's
// directory stands at its end). Move-only; the destructor closes quietly.

namespace platform {

struct EntryFacts;

// Where a Seek counts its offset from.
enum class SeekFrom { Start, Current, End };

class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();

  // Opens an existing file for reading, its name found as every name is (exact case first,
  // then any case; a symbolic link read through). Gives a DOS error number: whatever is not a
  // plain file once open (a directory, a device, a FIFO, a socket) gives 5, for a device would
  // never end.
  DosError Open(std::string_view dosName);
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to size bytes from the current place into into: gives the count (0 at the end),
  // or -1 with error set to the read's DOS number.
  long long Read(char* into, std::size_t size, DosError& error);
  // Moves the current place to offset from from: gives the new place, or -1 with error set (a
  // place before the start fails).
  std::int64_t Seek(std::int64_t offset, SeekFrom from, DosError& error);

  // Closes; gives a DOS error number (103 when not open).
  DosError Close();

 private:
  friend EntryFacts LookAtOpenFile(const ByteFile& file);
  int fd_ = -1;
};

}  // namespace platform
