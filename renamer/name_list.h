#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The names of the base files a run renames, in the order the directory search gave them.

namespace renamer {

class NameList {
 public:
  // The most names one run takes; one more ends the run before anything is renamed.
  static constexpr std::size_t MaxNames = 16380;

  NameList();

  // Appends a copy of name at the end (no sorting, no duplicate check). Gives false, and stores
  // nothing, when the list already holds MaxNames names.
  bool AddName(std::string_view name);

  std::size_t Count() const { return ends_.size(); }
  // The name at a zero-based index below Count(); valid until the next AddName.
  std::string_view Item(std::size_t index) const;

 private:
  // All names back to back in one block, so that thousands of names cost no allocation each.
  std::string chars_;
  std::vector<std::size_t> ends_;
};

}  // namespace renamer
