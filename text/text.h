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
  Text() = default;
  Text(std::string_view chars) { Assign(chars); }  // NOLINT: texts are made from literals
  Text(const char* chars) : Text(std::string_view(chars)) {}
  Text(const std::string& chars) : Text(std::string_view(chars)) {}

  // Copies only the characters in use: texts are copied on every line.
  Text(const Text& other) : length_(other.length_) {
    std::memcpy(chars_, other.chars_, length_);
  }
  Text& operator=(const Text& other) {
    length_ = other.length_;
    std::memcpy(chars_, other.chars_, length_);
    return *this;
  }

  void Assign(std::string_view chars) {
    length_ = static_cast<std::uint8_t>(std::min(chars.size(), MaxTextLength));
    if (length_ > 0) std::memcpy(chars_, chars.data(), length_);
  }

  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  std::string_view View() const { return std::string_view(chars_, length_); }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }
  const char* Data() const { return chars_; }

  // Zero-based access; i must be below Length().
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }

  void Clear() { length_ = 0; }
  // Keeps the first n characters (n at most Length()).
  void Truncate(std::size_t n) { length_ = static_cast<std::uint8_t>(std::min<std::size_t>(n, length_)); }

  // Appends, cutting at 255 characters.
  void Append(char c) {
    if (length_ < MaxTextLength) chars_[length_++] = c;
  }
  void Append(std::string_view chars) {
    std::size_t room = MaxTextLength - length_;
    std::size_t n = std::min(room, chars.size());
    if (n > 0) std::memcpy(chars_ + length_, chars.data(), n);
    length_ = static_cast<std::uint8_t>(length_ + n);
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

 private:
  std::uint8_t length_ = 0;
  char chars_[MaxTextLength];
};

inline Text operator+(Text a, std::string_view b) {
  a.Append(b);
  return a;
}

}  // namespace text
