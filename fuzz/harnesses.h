#pragma once

#include <cstddef>
#include <cstdint>

// One function per fuzz target, shared by the libFuzzer binaries and the regression test that
// replays every input kept under fuzz/regressions/<target>/. Each aborts on a broken
// invariant.

namespace areas {
class ArchiveLibrary;
}

namespace fuzz {

void LineReader(const std::uint8_t* data, std::size_t size);
void FieldSplitter(const std::uint8_t* data, std::size_t size);
void NumberReaders(const std::uint8_t* data, std::size_t size);
void Pictures(const std::uint8_t* data, std::size_t size);
void RecordCheck(const std::uint8_t* data, std::size_t size);
// An archive's description member read from the bytes through library, and its text as a
// description (in a build that reads archives).
void DescriptionMember(const areas::ArchiveLibrary& library, const std::uint8_t* data,
                       std::size_t size);
// The archive library for DescriptionMember; aborts, saying why, where it cannot be loaded.
areas::ArchiveLibrary LoadArchiveLibraryOrAbort();

}  // namespace fuzz
