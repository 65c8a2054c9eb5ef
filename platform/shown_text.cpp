#include "platform/shown_text.h"

#include <algorithm>

namespace platform {

bool HoldsControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlByte);
}

ByteEscape::ByteEscape(char c) {
  const auto put = [this](char shown) { chars_[size_++] = shown; };
  switch (c) {
    case '\t':
      put('\\');
      put('t');
      return;
    case '\n':
      put('\\');
      put('n');
      return;
    case '\r':
      put('\\');
      put('r');
      return;
    case '\\':
      put('\\');
      put('\\');
      return;
    default:
      break;
  }
  if (!IsControlByte(c)) return;
  constexpr std::string_view digits = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  put('\\');
  put('x');
  put(digits[byte >> 4]);
  put(digits[byte & 0x0F]);
}

void AppendShown(std::string& out, std::string_view text) {
  PutShown(text, [&out](std::string_view piece) { out.append(piece); });
}

std::string Shown(std::string_view text) {
  std::string shown;
  AppendShown(shown, text);
  return shown;
}

}  // namespace platform
