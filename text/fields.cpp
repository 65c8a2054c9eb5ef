#include "text/fields.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/run_end.h"
#include "text/fields_internal.h"
#include "text/strings.h"

namespace text {

std::array<Text, MaxFieldIndex + 1> Fields;
SeparatorArray Separators;
Text Delimiters = " ,;=\t";
bool KeepQuotes = false;

namespace {

constexpr std::string_view kStartDelimiters = " ,;=\t";
constexpr int kSeparatorCount = MaxFieldIndex + 2;

// How a character acts outside quotes.
enum CharKind : unsigned char { kOrdinary = 0, kDelimiter = 1, kQuote = 2 };

// The kind of every byte for one content of Delimiters. Splitting runs on every line, and the
// address check switches Delimiters to its own set and back twice per line, so the tables of
// the last two sets are kept and one is rebuilt only for a set that is neither.
struct KindTable {
  Text source;
  bool built = false;
  std::array<unsigned char, 256> kind{};
};
KindTable kindTables[2];
int recentTable = 0;

void BuildKinds(KindTable& table) {
  table.kind.fill(kOrdinary);
  table.kind[static_cast<unsigned char>('"')] = kQuote;
  // A quote among the delimiters separates like any other delimiter outside quotes.
  for (char c : Delimiters.View()) table.kind[static_cast<unsigned char>(c)] = kDelimiter;
  table.source = Delimiters;
  table.built = true;
}

const unsigned char* CurrentKinds() {
  KindTable& recent = kindTables[recentTable];
  if (recent.built && recent.source == Delimiters) return recent.kind.data();
  recentTable = 1 - recentTable;
  KindTable& other = kindTables[recentTable];
  if (!other.built || !(other.source == Delimiters)) BuildKinds(other);
  return other.kind.data();
}

constexpr std::array<unsigned char, 256> MakeAsciiUpper() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kAsciiUpper = MakeAsciiUpper();

// Appends the run of characters of one kind that starts at p to text (upper-cased when asked)
// and gives where the run ends. What does not fit in 255 characters is passed over.
template <bool kUpper>
const unsigned char* AppendRun(Text& text, const unsigned char* p, const unsigned char* end,
                               const unsigned char* kinds, unsigned char kind) {
  std::size_t length = text.Length();
  char* out = text.Buffer();
  const std::size_t room = MaxTextLength - length;
  const unsigned char* stop = static_cast<std::size_t>(end - p) > room ? p + room : end;
  while (p < stop && kinds[*p] == kind) {
    out[length++] = static_cast<char>(kUpper ? kAsciiUpper[*p] : *p);
    ++p;
  }
  text.SetLength(length);
  while (p < end && kinds[*p] == kind) ++p;
  return p;
}

// Fields 0 to usedFields - 1 and Separators -1 to usedFields - 1 are all that the last split
// or restore can have filled; the rest are empty.
int usedFields = 0;

void ClearUsedFields() {
  for (int k = 0; k < usedFields; ++k) Fields[k].Clear();
  for (int k = -1; k < usedFields; ++k) Separators[k].Clear();
  usedFields = 0;
}

void ClearAllFields() {
  for (Text& field : Fields) field.Clear();
  for (int k = -1; k <= MaxFieldIndex; ++k) Separators[k].Clear();
  usedFields = 0;
}

template <bool kUpper>
std::int16_t Split(std::string_view line, const unsigned char* kinds) {
  ClearUsedFields();
  int last = -1;
  bool newField = true;
  bool inQuote = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
  const unsigned char* const end = p + line.size();

  // Starts the next field when a delimiter came before; false when that field is the 21st,
  // which gets its first character only and ends the split.
  auto beginField = [&]() {
    if (newField) {
      ++last;
      newField = false;
    }
    return last < MaxFieldIndex;
  };
  auto finish = [&](char firstOf21st) {
    Fields[MaxFieldIndex].Append(firstOf21st);
    usedFields = MaxFieldIndex + 1;
    return static_cast<std::int16_t>(MaxFieldIndex);
  };

  while (p < end) {
    if (!inQuote) {
      const unsigned char kind = kinds[*p];
      if (kind == kDelimiter) {
        p = AppendRun<false>(Separators[last], p, end, kinds, kDelimiter);
        newField = true;
        continue;
      }
      if (kind == kOrdinary) {
        if (!beginField()) return finish(static_cast<char>(kUpper ? kAsciiUpper[*p] : *p));
        p = AppendRun<kUpper>(Fields[last], p, end, kinds, kOrdinary);
        continue;
      }
      inQuote = true;
    } else if (*p != '"') {
      // Inside quotes everything up to the closing quote belongs to the field, case kept; an
      // unclosed quote keeps the rest of the line.
      if (!beginField()) return finish(static_cast<char>(*p));
      const void* quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
      const unsigned char* stop = quote != nullptr ? static_cast<const unsigned char*>(quote) : end;
      Fields[last].Append(
          std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p)));
      p = stop;
      continue;
    } else {
      inQuote = false;
    }

    // *p is a quote that opened or closed a quoted part.
    ++p;
    if (!KeepQuotes) continue;
    if (!beginField()) return finish('"');
    Fields[last].Append('"');
  }
  usedFields = last + 1;
  return static_cast<std::int16_t>(last);
}

// One saved copy of Fields and Separators: fields 0 to count - 1 and separators -1 to
// count - 1, the only ones that can be non-empty.
struct SavedFields {
  std::array<Text, MaxFieldIndex + 1> fields;
  std::array<Text, kSeparatorCount> separators;
  int count = 0;
};

// The stack keeps its blocks for reuse: the address check saves and restores twice per line.
struct SavedFieldsStack {
  std::vector<std::unique_ptr<SavedFields>> blocks;
  std::size_t depth = 0;
};
SavedFieldsStack savedFields;

HeapText savedDelimiters = nullptr;

std::size_t FindUpperCased(std::string_view text, std::string_view search) {
  if (search.empty() || search.size() > text.size()) return std::string_view::npos;
  auto at = std::search(text.begin(), text.end(), search.begin(), search.end(), [](char t, char s) {
    return UpperChar(static_cast<unsigned char>(t)) == static_cast<unsigned char>(s);
  });
  if (at == text.end()) return std::string_view::npos;
  return static_cast<std::size_t>(at - text.begin());
}

}  // namespace

bool IsDelimiter(char c) { return CurrentKinds()[static_cast<unsigned char>(c)] == kDelimiter; }

std::int16_t SplitFields(std::string_view line, bool upperCase) {
  const unsigned char* kinds = CurrentKinds();
  // A line that is itself one of the fields (an address split out of its record) would be
  // emptied and overwritten while it is read: split a copy of it then.
  const std::less<const void*> before;
  const void* start = line.data();
  const bool inFields = !before(start, &Fields) && before(start, &Fields + 1);
  const bool inSeparators = !before(start, &Separators) && before(start, &Separators + 1);
  Text copy;
  if (inFields || inSeparators) {
    copy.Assign(line);
    line = copy.View();
  }
  return upperCase ? Split<true>(line, kinds) : Split<false>(line, kinds);
}

void PushFields() {
  if (savedFields.depth == savedFields.blocks.size()) {
    try {
      savedFields.blocks.push_back(std::make_unique<SavedFields>());
    } catch (const std::bad_alloc&) {
      platform::RuntimeError(203, "saving", "the fields of a line");
    }
  }
  SavedFields& block = *savedFields.blocks[savedFields.depth];
  for (int k = 0; k < usedFields; ++k) block.fields[k] = Fields[k];
  for (int k = -1; k < usedFields; ++k) block.separators[k + 1] = Separators[k];
  block.count = usedFields;
  ++savedFields.depth;
}

void PopFields() {
  if (savedFields.depth == 0) return;
  --savedFields.depth;
  const SavedFields& block = *savedFields.blocks[savedFields.depth];
  ClearUsedFields();
  for (int k = 0; k < block.count; ++k) Fields[k] = block.fields[k];
  for (int k = -1; k < block.count; ++k) Separators[k] = block.separators[k + 1];
  usedFields = block.count;
}

void ClearSavedFields() {
  savedFields.blocks.clear();
  savedFields.blocks.shrink_to_fit();
  savedFields.depth = 0;
}

std::size_t SavedFieldsDepth() { return savedFields.depth; }

void SaveDelimiters() {
  // The slot holds one copy; a second save without a restore must not lose the first block.
  FreeHeapText(savedDelimiters);
  savedDelimiters = TextToHeap(Delimiters);
}

void RestoreDelimiters() {
  Delimiters = TextFromHeap(savedDelimiters);
  FreeHeapText(savedDelimiters);
  savedDelimiters = nullptr;
}

void ResetFieldSplitter() {
  ClearSavedFields();
  ClearAllFields();
  FreeHeapText(savedDelimiters);
  savedDelimiters = nullptr;
  Delimiters = kStartDelimiters;
  KeepQuotes = false;
}

Text ReplaceFirst(std::string_view text, std::string_view search, std::string_view replacement) {
  const Text source(text);
  const std::size_t at = FindUpperCased(source.View(), search);
  if (at == std::string_view::npos) return source;
  Text result(source.View().substr(0, at));
  result += replacement;
  result += source.View().substr(at + search.size());
  return result;
}

std::string ReplaceFirstInLine(std::string_view line, std::string_view search,
                               std::string_view replacement) {
  const std::size_t at = FindUpperCased(line, search);
  if (at == std::string_view::npos) return std::string(line);
  std::string result;
  result.reserve(line.size() - search.size() + replacement.size());
  result.append(line.substr(0, at));
  result.append(replacement);
  result.append(line.substr(at + search.size()));
  return result;
}

Text AddTrailingBackslash(std::string_view text) {
  Text result(text);
  if (result.Empty() || result[result.Length() - 1] != '\\') result.Append('\\');
  return result;
}

Text UpperAsciiText(std::string_view text) {
  Text result(text);
  for (std::size_t i = 0; i < result.Length(); ++i) {
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 32);
  }
  return result;
}

}  // namespace text
