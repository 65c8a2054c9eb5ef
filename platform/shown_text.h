#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a text that the program did not write itself (a name found on the disk, a path of a
// configuration, a text out of an archive) is shown on the console and in the logs: it can
// neither begin a line of its own, and so forge a log entry, nor send a terminal a command.
// One rule for every layer, the host's own reports of a run's end among them.
//
// A text that holds no control byte (0 to 31, and 127) is shown exactly as it is, backslashes
// and all, so every name without one reads as it always has. In a text that holds one, each
// control byte is shown as an escape: "\t", "\n" and "\r" for 9, 10 and 13, otherwise "\x" and
// two upper-case hexadecimal digits ("\x00", "\x1B", "\x7F"); and each backslash is shown as
// "\\", so that such a text reads back to exactly the bytes it was made of. Bytes from 128 up
// are shown as they are (code page 437's letters, a name in UTF-8).
//
// A writer of a format of its own (JSON, CSV) writes the exact value in that format's own
// encoding instead. The bytes of a base line are no such text: the check log quotes them as
// they are.

namespace platform {

// True for a byte that the rule shows as an escape.
constexpr bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// True when text holds a control byte, that is, when the rule shows it otherwise than as it is.
bool HoldsControlByte(std::string_view text);

// The escape by which a text that holds a control byte shows byte c: a control byte or a
// backslash (empty for any other byte, which is shown as it is).
class ByteEscape {
 public:
  explicit ByteEscape(char c);
  std::string_view View() const { return std::string_view(chars_, size_); }

 private:
  char chars_[4];
  std::size_t size_ = 0;
};

// Hands text, as the rule shows it, to put (a callable taking a std::string_view) in pieces:
// runs of text as they stand and the escapes between them. Needs no memory of its own, so
// that a report made on the way out of a run short of memory can use it.
template <typename Put>
void PutShown(std::string_view text, Put&& put) {
  if (!HoldsControlByte(text)) {
    put(text);
    return;
  }
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!IsControlByte(c) && c != '\\') continue;
    if (at > plainFrom) put(text.substr(plainFrom, at - plainFrom));
    put(ByteEscape(c).View());
    plainFrom = at + 1;
  }
  if (plainFrom < text.size()) put(text.substr(plainFrom));
}

// Appends text to out as the rule shows it.
void AppendShown(std::string& out, std::string_view text);

// text as the rule shows it.
std::string Shown(std::string_view text);

}  // namespace platform
