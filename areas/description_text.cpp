#include "areas/description_text.h"

#include <algorithm>

namespace areas {

namespace {

constexpr char kCtrlZ = 26;
constexpr char kDelete = 127;

bool IsBlankOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' || c == kDelete;
}

}  // namespace

std::string DescriptionText(std::string_view member, std::size_t room) {
  room = std::min(room, MostDescriptionLength);
  if (const std::size_t end = member.find(kCtrlZ); end != std::string_view::npos) {
    member = member.substr(0, end);
  }
  // One line with single blanks, none at either end; line ends are control characters too.
  std::string text;
  bool blankPending = false;
  for (char c : member) {
    if (IsBlankOrControl(c)) {
      blankPending = !text.empty();
      continue;
    }
    if (blankPending) {
      // Nothing is kept past the room and the one character that tells whether a cut there
      // falls between words.
      if (text.size() >= room) break;
      text.push_back(' ');
      blankPending = false;
    }
    text.push_back(c == '"' ? '\'' : c);
    if (text.size() > room) break;
  }
  if (text.size() <= room) return text;
  // Cut at the last blank that fits, the character after the room included: a word that ends
  // just at the room is kept whole.
  const std::size_t blank = text.rfind(' ', room);
  text.resize(blank == std::string::npos ? room : blank);
  return text;
}

}  // namespace areas
