#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

// A file read as bytes from its start to its end, in whatever pieces the caller asks for: the
// file areas' files, whose CRC is taken. Move-only; the destructor closes quietly.

namespace platform {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(ByteReader&& other) noexcept;
  ByteReader& operator=(ByteReader&& other) noexcept;
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  ~ByteReader();

  // Opens the file that dosName names by the program's name rules (a symbolic link read
  // through), for reading. Gives a DOS error number; whatever is not a plain file when it is
  // open (a directory, a device, a FIFO, a socket) gives 5.
  DosError Open(std::string_view dosName);
  // Reads up to into.size() bytes; gives how many were read in got (0 at the end of the file)
  // and a DOS error number.
  DosError Read(std::span<char> into, std::size_t& got);
  // Closes; gives a DOS error number (103 when not open).
  DosError Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
