#pragma once

#include <cstdint>

#include "areas/archive_member.h"

// The size of an archive's directory as the format's own header gives it, looked at before
// libarchive reads the archive: libarchive takes a ZIP's central directory, and a 7-Zip
// archive's header, whole into memory before it gives the first member, whatever they claim.

namespace areas {

// The most entries, and the most bytes, of a directory that libarchive is let read.
constexpr std::int64_t MostDirectoryEntries = 1'000'000;
constexpr std::int64_t MostDirectoryBytes = 16 * 1024 * 1024;

// True when archive's own header gives more than MostDirectoryEntries entries or more than
// MostDirectoryBytes bytes of directory: for a ZIP, the end-of-central-directory record that
// libarchive takes (the last one in the file's last 16 KiB), or the ZIP64 record that its
// locator names, for the entries, the directory's size, and the span from the directory's
// offset to that record (all that libarchive reads as directory); for 7-Zip, the size of the
// header that its start header names and, where that header is packed, the size it unpacks
// to. False for other formats (their directories are bounded by the time and the input of a
// reading) and for headers that cannot be read or are not understood (libarchive then finds
// what it finds). The place in archive is left anywhere.
bool IsDirectoryTooLarge(ArchiveBytes& archive);

}  // namespace areas
