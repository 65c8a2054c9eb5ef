#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

// Operations on closed files by DOS name. Each gives a DOS error number, 0 on success.

namespace platform {

enum Attribute : std::uint8_t {
  AttrReadOnly = 0x01,
  AttrHidden = 0x02,
  AttrSystem = 0x04,
  AttrVolume = 0x08,
  AttrDirectory = 0x10,
  AttrArchive = 0x20,
};

// Renames from to to. Never replaces an existing entry: a target that exists in any letter
// case fails with 5 (access denied), and at no moment can an existing target be lost.
// Across file systems: 17. Where the file system refuses a rename that must not replace, it is
// made by a hard link and an unlink, with the ending signals held between the two (so not to
// be called while they are held already): one that comes then is only recorded
// (RecordedSignal), and the caller ends the run by it.
DosError RenameFile(std::string_view from, std::string_view to);

// Removes a file.
DosError RemoveFile(std::string_view name);

// The attributes of the entry that name names: directory, hidden (name begins with "."),
// read-only (not writable by this process), archive for every other plain file.
DosError GetAttributes(std::string_view name, std::uint8_t& attributes);

}  // namespace platform
