#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "text/text.h"

// The field splitter: one line cut into fields between delimiter characters, where a part in
// double quotes may hold delimiters. The fields and separators of the last split are
// program-wide, and can be saved and restored around a nested split.

namespace text {

constexpr int MaxFieldIndex = 20;

// Separators indexed from -1 (the delimiters before the first field) to 20.
class SeparatorArray {
 public:
  Text& operator[](int index) { return items_[index + 1]; }
  const Text& operator[](int index) const { return items_[index + 1]; }

 private:
  std::array<Text, MaxFieldIndex + 2> items_;
};

// The fields and separators of the last split (or the last PopFields). Callers read them;
// only SplitFields and PopFields write them, which lets a split empty just what the one
// before it filled.
extern std::array<Text, MaxFieldIndex + 1> Fields;
extern SeparatorArray Separators;
// Every character that separates fields; start value blank, ",", ";", "=" and tab.
extern Text Delimiters;
// On: double quotes stay in the fields; off (start value): they are dropped.
extern bool KeepQuotes;

// Splits line into Fields and Separators. With upperCase, letters a to z outside quotes are
// upper-cased. Gives the index of the last field filled, -1 when the line holds no field.
std::int16_t SplitFields(std::string_view line, bool upperCase);

bool IsDelimiter(char c);

// Saves Fields and Separators on the stack / restores the newest copy and drops it (nothing
// when the stack is empty). When no memory is left for a copy the run ends (run-time error 203).
void PushFields();
void PopFields();
// Empties the saved-fields stack (the unit's start-up step calls it).
void ClearSavedFields();
// The number of saved copies on the stack.
std::size_t SavedFieldsDepth();

// Keeps a heap copy of Delimiters / sets Delimiters from it and frees it. Without a copy
// (memory was short, or nothing was saved) RestoreDelimiters leaves Delimiters empty.
void SaveDelimiters();
void RestoreDelimiters();

// text with the first occurrence of search in UpperText(text) replaced by replacement; an
// empty search never matches. The result is cut to 255.
Text ReplaceFirst(std::string_view text, std::string_view search, std::string_view replacement);
// The same on an unbounded line (the repair keeps long lines whole).
std::string ReplaceFirstInLine(std::string_view line, std::string_view search,
                               std::string_view replacement);

// text ending in "\"; a text that already ends in one, or one of 255 characters, unchanged.
Text AddTrailingBackslash(std::string_view text);

// Letters a to z upper-cased; every other byte unchanged.
Text UpperAsciiText(std::string_view text);

}  // namespace text
