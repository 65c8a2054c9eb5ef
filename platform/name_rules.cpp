#include "platform/ascii_case.h"
#include "platform/directory_search.h"
#include "platform/dos_name.h"
#include "platform/host_internal.h"

// The DOS rules of names that every host shares: separators, letter case and wildcards.

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string HostPath(std::string_view dosName) { return detail::Resolve(dosName).path; }

std::string_view DirectoryPart(std::string_view dosName) {
  std::size_t at = dosName.size();
  while (at > 0 && !IsSeparator(dosName[at - 1])) --at;
  return dosName.substr(0, at);
}

std::string_view LastComponent(std::string_view dosName) {
  return dosName.substr(DirectoryPart(dosName).size());
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

TypedSpelling::TypedSpelling(std::string_view carried, std::string_view typed) {
  if (EqualIgnoringCase(carried, typed)) {
    carried_.assign(carried);
    typed_.assign(typed);
  }
}

std::string TypedSpelling::HostName(std::string_view name) const {
  std::string hostName(name);
  if (!carried_.empty() && name.starts_with(carried_)) hostName.replace(0, typed_.size(), typed_);
  return hostName;
}

namespace detail {

bool IsDotEntry(std::string_view entryName) { return entryName == "." || entryName == ".."; }

bool IsHiddenName(std::string_view entryName) {
  return !entryName.empty() && entryName[0] == '.' && !IsDotEntry(entryName);
}

}  // namespace detail

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy match with a return to the last "*": linear for the patterns a run uses, never
  // worse than pattern length times name length.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace platform
