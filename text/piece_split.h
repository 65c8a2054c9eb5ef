#pragma once

#include <cstddef>

#include "text/delimiter_kinds.h"
#include "text/fields.h"

// Inside the text unit only: the split of a line whose fields are whole pieces of it, found
// from bit sets of its delimiters and quotes without a branch per character. The line is read
// where it stands; the pieces are written to the block (the ends of the pieces, a copy of the
// line and, when asked, an upper-cased copy) and stand where they are in those copies.

namespace text::detail {

// The split of a line of up to 256 characters whose fields are whole pieces of it: quotes
// kept in the fields (quotesCount), or no quote in the line, and no quote among the
// delimiters. The line must not lie in the block. Gives the number of fields.
int ScanPieces(FieldBlock& block, const KindTable& table, const char* line, std::size_t n,
               bool quotesCount, bool upperCase);

// The same for a line of up to 16 characters, as an address is, that can be read 16 bytes
// from its start; -1, and nothing split, for a line with a quote in it (or where this machine
// has no vector instructions).
int SplitShortLine(FieldBlock& block, const KindTable& table, const char* line, std::size_t n,
                   bool upperCase);

}  // namespace text::detail
