#pragma once

#include <cstddef>

// Whether a file named like a repair's copy is one: what a repair cut short (by a kill, a
// power failure) wrote of its base. Only such a file is ever removed as a leftover; a file the
// sysop made under a name of that pattern is left alone.

namespace checker {

// The bytes of a file, read from its start in pieces.
class ByteSource {
 public:
  // Reads up to size bytes of what follows into into: gives the count, 0 at the end, or -1 for
  // a failed read.
  virtual long long Read(char* into, std::size_t size) = 0;

 protected:
  ~ByteSource() = default;
};

enum class CopyProof {
  Repair,          // copy holds what a repair of base writes, or the first part of it
  NotRepair,       // anything else
  BaseReadFailed,  // base could not be read to where the proof needed it
  CopyReadFailed,  // nor copy
};

// How far the copy reaches in base.
enum class CopyReach {
  // A copy being written: it may stop anywhere short of base's end, and never goes past it.
  UpToAnywhere,
  // The base itself, repaired since and written to after: it holds the whole of base, and may go
  // on after base's end (a last line of base without a line end ended first).
  AllAndMore,
};

// Reads base and copy once, from their starts, in constant memory. The copy is a repair of
// base when it holds base's lines in order, each as it stands or with its first empty quotes
// (two adjacent double quotes) filled by a text of neither quotes nor line ends, a comment
// line (first character ";") always as it stands; each line ended by CR LF, or by the line end
// the base gave it (a backup copied byte for byte); base's last line, where no line end ends
// it, by CR LF or nothing. Where an end-of-file mark (Ctrl-Z) ends base's text, the text before
// it on its line is the last line, repaired or not and without a line end, and the copy holds
// every byte of base from the mark on as it is. How far the copy may stop short of base's end,
// or go on past it, is reach.
CopyProof ProveRepairCopy(ByteSource& base, ByteSource& copy,
                          CopyReach reach = CopyReach::UpToAnywhere);

}  // namespace checker
