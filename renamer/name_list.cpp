#include "renamer/name_list.h"

namespace renamer {

namespace {

constexpr std::size_t InitialRoom = 50;
// Base file names are short (05_2001.kvb); this is room, not a bound.
constexpr std::size_t TypicalNameLength = 12;

}  // namespace

NameList::NameList() {
  ends_.reserve(InitialRoom);
  chars_.reserve(InitialRoom * TypicalNameLength);
}

bool NameList::AddName(std::string_view name) {
  if (ends_.size() >= MaxNames) return false;
  chars_.append(name);
  ends_.push_back(chars_.size());
  return true;
}

std::string_view NameList::Item(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(chars_).substr(begin, ends_[index] - begin);
}

}  // namespace renamer
