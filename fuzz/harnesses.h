#pragma once

#include <cstddef>
#include <cstdint>

// One function per fuzz target, shared by the libFuzzer binaries and the regression test that
// replays every input kept under fuzz/regressions/<target>/. Each aborts on a broken
// invariant.

namespace fuzz {

void LineReader(const std::uint8_t* data, std::size_t size);
void FieldSplitter(const std::uint8_t* data, std::size_t size);
void NumberReaders(const std::uint8_t* data, std::size_t size);
void Pictures(const std::uint8_t* data, std::size_t size);
void RecordCheck(const std::uint8_t* data, std::size_t size);
// An archive's description member read from the bytes, and its text as a description (in a
// build that reads archives).
void DescriptionMember(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
