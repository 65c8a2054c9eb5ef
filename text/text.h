#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The system's text: at most 255 single-byte characters. Every operation that would make it
// longer cuts it to its first 255 characters, so no caller has to remember the bound.

namespace text {

constexpr std::size_t MaxTextLength = 255;

class Text {
 public:
  Text() { bytes_[0] = 0; }
  Text(std::string_view chars) { Assign(chars); }  // NOLINT: texts are made from literals
  Text(const char* chars) : Text(std::string_view(chars)) {}
  Text(const std::string& chars) : Text(std::string_view(chars)) {}

  // Copies only the blocks in use: texts are copied on every line.
  Text(const Text& other) { CopyFrom(other); }
  Text& operator=(const Text& other) {
    CopyFrom(other);
    return *this;
  }

  // chars must not lie inside this text.
  void Assign(std::string_view chars) {
    const std::size_t n = std::min(chars.size(), MaxTextLength);
    if (n != 0) std::memcpy(bytes_ + 1, chars.data(), n);  // an empty view may hold no pointer
    SetLength(n);
  }

  std::size_t Length() const { return static_cast<unsigned char>(bytes_[0]); }
  bool Empty() const { return bytes_[0] == 0; }
  std::string_view View() const { return std::string_view(bytes_ + 1, Length()); }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }
  const char* Data() const { return bytes_ + 1; }

  // Zero-based access; i must be below Length().
  char operator[](std::size_t i) const { return bytes_[1 + i]; }
  char& operator[](std::size_t i) { return bytes_[1 + i]; }

  void Clear() { bytes_[0] = 0; }
  // For fillers that write characters in place: the buffer of MaxTextLength characters, and
  // the length to set once they are written (n at most MaxTextLength).
  char* Buffer() { return bytes_ + 1; }
  void SetLength(std::size_t n) { bytes_[0] = static_cast<char>(n); }
  // For fillers that write the length byte and the characters after it in one go: all
  // MaxTextLength + 1 bytes of the text, the length first.
  char* LengthAndBuffer() { return bytes_; }
  const char* LengthAndBuffer() const { return bytes_; }
  // Keeps the first n characters (n at most Length()).
  void Truncate(std::size_t n) { SetLength(std::min(n, Length())); }

  // Appends, cutting at 255 characters.
  void Append(char c) {
    const std::size_t length = Length();
    if (length < MaxTextLength) {
      bytes_[1 + length] = c;
      SetLength(length + 1);
    }
  }
  void Append(std::string_view chars) {
    const std::size_t length = Length();
    const std::size_t n = std::min(MaxTextLength - length, chars.size());
    if (n != 0) std::memcpy(bytes_ + 1 + length, chars.data(), n);
    SetLength(length + n);
  }
  Text& operator+=(std::string_view chars) {
    Append(chars);
    return *this;
  }
  Text& operator+=(char c) {
    Append(c);
    return *this;
  }

  friend bool operator==(const Text& a, const Text& b) { return a.View() == b.View(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.View() == std::string_view(b); }
  friend bool operator==(const Text& a, const std::string& b) { return a.View() == b; }

 private:
  static constexpr std::size_t kBlock = 32;

  // The length byte and the characters in whole 32-byte blocks of the 256: a short text, as
  // most fields are, costs one fixed-size move. Bytes past the length are copied as they are.
  void CopyFrom(const Text& other) {
    const std::size_t used = other.Length() + 1;
    std::memcpy(bytes_, other.bytes_, kBlock);
    for (std::size_t i = kBlock; i < used; i += kBlock) {
      std::memcpy(bytes_ + i, other.bytes_ + i, kBlock);
    }
  }

  // bytes_[0] is the length, bytes_[1] on the characters.
  char bytes_[MaxTextLength + 1];
};

inline Text operator+(Text a, std::string_view b) {
  a.Append(b);
  return a;
}

}  // namespace text
