#include "areas/fidoconfig.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/directory_search.h"
#include "platform/dos_name.h"
#include "platform/host_system.h"
#include "text/text_file.h"

namespace areas {

namespace {

// Deeper than any real configuration nests, and short of what would exhaust the stack.
constexpr int kMostNesting = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Gives the key under which variables_ is written, read and erased, so that [os] and [OS] are one
// variable.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = platform::UpperAscii(c);
  return upper;
}

// A value between double quotes stands without them.
std::string_view Unquoted(std::string_view text) {
  // Blanks outside the quotes go, those inside stay. A lone quote is kept, since one character
  // cannot be both the opening and the closing one.
  text = Trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// The first word of text, and what follows it.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
  // Quotes mean nothing here: the word ends at the first blank. Both parts are views into the
  // caller's text.
  text = Trim(text);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return {text.substr(0, end), Trim(text.substr(end))};
}

// The words of text, a stretch between double quotes being one word without its quotes.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) break;
    std::string word;
    bool quoted = false;
    while (at < text.size() && (quoted || !IsBlank(text[at]))) {
      // Quotes switch the state wherever they stand and are dropped: "a b"c gives the one word a
      // bc, and "" gives an empty word. A quote left open takes the rest of the line into its
      // word.
      if (text[at] == '"') {
        quoted = !quoted;
      } else {
        word.push_back(text[at]);
      }
      ++at;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The logical lines of a file, one after another, with the numbers of their first physical
// lines: a physical line that ends in a blank and a backslash goes on in the next (a path
// ending in a backslash is not continued: no blank stands before it).
struct LogicalLine {
  // For a joined line, the number of its first physical line, which is the one that messages name.
  int number = 0;
  std::string text;
};

class LogicalLines {
 public:
  explicit LogicalLines(std::string_view bytes) : bytes_(bytes) {}

  // The next logical line into line; false at the end of the file.
  bool Next(LogicalLine& line) {
    if (at_ == bytes_.size()) return false;
    line.text.clear();
    line.number = number_ + 1;
    bool goesOn = true;
    while (goesOn && at_ < bytes_.size()) {
      std::size_t end = at_;
      while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n') ++end;
      std::string_view physical = bytes_.substr(at_, end - at_);
      at_ = end;
      if (at_ < bytes_.size()) {
        at_ += bytes_[at_] == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n' ? 2 : 1;
      }
      ++number_;
      goesOn =
          physical.size() >= 2 && physical.back() == '\\' && IsBlank(physical[physical.size() - 2]);
      if (goesOn) physical.remove_suffix(1);
      line.text.append(physical);
    }
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  int number_ = 0;
};

// The directory part of a file's name, its separator kept ("" for a name without one).
std::string_view DirectoryOf(std::string_view name) {
  const std::size_t last = name.find_last_of("/\\");
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

bool IsAbsolute(std::string_view name) {
  // A leading separator is enough, and so is a letter with a colon, whatever follows the colon.
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// A false value of a condition without an operator.
bool IsFalseWord(std::string_view value) {
  // The empty word is here because an unset [VAR] expands to nothing, which makes "if [VAR]"
  // false.
  for (std::string_view word : {"", "0", "no", "off", "false"}) {
    if (platform::EqualIgnoringCase(value, word)) return true;
  }
  return false;
}

// One state of the conditionals: whether the lines are read here, whether the lines around the
// conditional are, whether a branch of it has been taken, and whether its else has been met.
struct Branch {
  bool outerActive = true;
  bool active = true;
  // Stays true once a branch has been read, so that a later elseif or else of the same conditional
  // is skipped.
  bool taken = false;
  bool elseSeen = false;
  int line = 0;
};

class Reader {
 public:
  Reader(const ReaderFacts& facts, ConfigSource& source) : source_(source) {
    // Seeded as ordinary variables, so a set line can change or remove them.
    variables_["OS"] = facts.os;
    variables_["MODULE"] = facts.module;
  }

  std::variant<AreaConfig, ConfigFailure> Read(const std::string& fileName) {
    if (!ReadFile(fileName, 0)) return std::move(failure_);
    return std::move(config_);
  }

 private:
  // Returns false so that a caller can record the failure and give up in one statement. Every
  // level above passes the false on, which is why state such as including_ is not unwound after a
  // failure.
  bool Fail(const std::string& file, int line, std::string message) {
    failure_ = ConfigFailure{file, line, std::move(message)};
    return false;
  }

  void Warn(const std::string& file, int line, std::string_view what) {
    config_.warnings.push_back(file + ":" + std::to_string(line) + ": " + std::string(what));
  }

  std::optional<std::string> Variable(std::string_view name) {
    // A value from a set line hides an environment variable of the same name; after the set value
    // is erased the environment shows through again.
    if (const auto found = variables_.find(Upper(name)); found != variables_.end()) {
      return found->second;
    }
    return source_.Environment(std::string(name));
  }

  // Gives text with each [VAR] replaced by its value (empty when it has none) in expanded;
  // false, failing at file and line, where that would be longer than kMostLineBytes (it never
  // grows past them).
  bool Expand(const std::string& file, int line, std::string_view text, std::string& expanded) {
    expanded.clear();
    bool fits = true;
    const auto append = [&](std::string_view piece) {
      fits = fits && piece.size() <= kMostLineBytes - expanded.size();
      if (fits) expanded.append(piece);
    };
    std::size_t at = 0;
    while (fits && at < text.size()) {
      const std::size_t open = text.find('[', at);
      const std::size_t close =
          open == std::string_view::npos ? std::string_view::npos : text.find(']', open + 1);
      if (close == std::string_view::npos) {
        append(text.substr(at));
        break;
      }
      append(text.substr(at, open - at));
      if (fits) append(Variable(text.substr(open + 1, close - open - 1)).value_or(""));
      at = close + 1;
    }
    if (fits) return true;
    return Fail(file, line,
                "the line is longer than " + std::to_string(kMostLineBytes / 1024) +
                    " KiB with its variables replaced");
  }

  // The line without its comment: one that begins with the comment character is all comment;
  // elsewhere the character begins one only between blanks (or at the line's end).
  std::string_view WithoutComment(std::string_view line) const {
    line = Trim(line);
    if (!line.empty() && line.front() == commentChar_) return {};
    for (std::size_t at = 1; at < line.size(); ++at) {
      // With "#" as the character, "a # b" gives "a", while "a#1" and "a #b" are kept whole.
      if (line[at] == commentChar_ && IsBlank(line[at - 1]) &&
          (at + 1 == line.size() || IsBlank(line[at + 1]))) {
        return Trim(line.substr(0, at));
      }
    }
    return line;
  }

  bool Condition(std::string_view keyword, std::string_view expression) {
    if (platform::EqualIgnoringCase(keyword, "ifdef"))
      return Variable(Trim(expression)).has_value();
    if (platform::EqualIgnoringCase(keyword, "ifndef")) {
      return !Variable(Trim(expression)).has_value();
    }
    bool negated = false;
    // The word must stand apart, followed by a blank, to count as a negation; only one is taken
    // off.
    if (auto [first, rest] = FirstWord(expression); platform::EqualIgnoringCase(first, "not")) {
      negated = true;
      expression = rest;
    }
    bool value = false;
    static constexpr std::string_view kOperators[] = {"==", "!=", "=~", "!~"};
    std::size_t place = std::string_view::npos;
    std::string_view op;
    for (std::string_view candidate : kOperators) {
      const std::size_t found = expression.find(candidate);
      // The leftmost operator wins, whatever its place in the table. npos is the largest value, so
      // the first one found always replaces it.
      if (found < place) {
        place = found;
        op = candidate;
      }
    }
    if (place == std::string_view::npos) {
      value = !IsFalseWord(Unquoted(expression));
    } else {
      const std::string_view left = Unquoted(expression.substr(0, place));
      const std::string_view right = Unquoted(expression.substr(place + 2));
      if (op == "==" || op == "!=") {
        // One comparison serves both operators: for "!=" the right side is false, so unequal
        // operands give true.
        value = platform::EqualIgnoringCase(left, right) == (op == "==");
      } else {
        value = platform::MatchesPattern(right, left) == (op == "=~");
      }
    }
    return value != negated;
  }

  bool Active() const { return branches_.empty() || branches_.back().active; }

  // Handles a conditional keyword; false when the line is none.
  bool Conditional(const std::string& file, int line, std::string_view keyword,
                   std::string_view rest, bool& ok) {
    ok = true;
    const auto is = [&](std::string_view word) {
      return platform::EqualIgnoringCase(keyword, word);
    };
    const bool opens = is("if") || is("ifdef") || is("ifndef");
    if (!opens && !is("elseif") && !is("else") && !is("endif")) return false;
    if (opens) {
      Branch branch;
      branch.outerActive = Active();
      branch.line = line;
      bool value = false;
      ok = !branch.outerActive || Evaluate(file, line, keyword, rest, value);
      branch.active = branch.outerActive && value;
      branch.taken = branch.active;
      branches_.push_back(branch);
      return true;
    }
    if (branches_.empty() || (!is("endif") && branches_.back().elseSeen)) {
      ok = Fail(file, line, std::string(keyword) + " without if");
      return true;
    }
    Branch& branch = branches_.back();
    if (is("endif")) {
      branches_.pop_back();
    } else if (is("else")) {
      branch.elseSeen = true;
      branch.active = branch.outerActive && !branch.taken;
      branch.taken = true;
    } else {
      bool value = false;
      if (branch.outerActive && !branch.taken) ok = Evaluate(file, line, "if", rest, value);
      branch.active = branch.outerActive && !branch.taken && value;
      branch.taken = branch.taken || branch.active;
    }
    return true;
  }

  // The condition's value in value; false where it cannot be had (the failure set).
  bool Evaluate(const std::string& file, int line, std::string_view keyword,
                std::string_view expression, bool& value) {
    value = false;
    if (expression.find('`') != std::string_view::npos) {
      Warn(file, line, "a value in backticks is never run: the condition is taken as false");
      return true;
    }
    std::string expanded;
    if (!Expand(file, line, expression, expanded)) return false;
    value = Condition(keyword, expanded);
    return true;
  }

  bool ReadFile(const std::string& name, int depth) {
    std::string bytes;
    std::string identity;
    const platform::DosError error =
        source_.Read(name, kMostConfigBytes - bytesRead_, bytes, identity);
    if (error == platform::DosInvalidFormat && bytesRead_ > 0) {
      return Fail(name, 0,
                  "the configuration's files are longer than " +
                      std::to_string(kMostConfigBytes / (1024 * 1024)) + " MiB together");
    }
    if (error != platform::DosOk) {
      return Fail(name, 0, "cannot read it: " + std::string(text::IoErrorText(error).View()));
    }
    bytesRead_ += bytes.size();
    config_.files.push_back(name);
    if (std::find(including_.begin(), including_.end(), identity) != including_.end()) {
      return Fail(name, 0, "included again from within itself");
    }
    including_.push_back(identity);
    const std::size_t outerBranches = branches_.size();
    LogicalLines lines(bytes);
    for (LogicalLine logical; lines.Next(logical);) {
      // A C reader of the file would end the line there and read the rest as something else.
      if (logical.text.find('\0') != std::string::npos) {
        return Fail(name, logical.number, "the line holds a NUL byte");
      }
      if (!ReadLine(name, logical.number, logical.text, depth)) return false;
    }
    if (branches_.size() != outerBranches) {
      return Fail(name, branches_.back().line, "if without endif");
    }
    including_.pop_back();
    return true;
  }

  bool ReadLine(const std::string& file, int line, std::string_view raw, int depth) {
    const std::string_view content = WithoutComment(raw);
    if (content.empty()) return true;
    const auto [keywordWord, restWords] = FirstWord(content);
    // Named apart for the lambda below, which clang does not let capture a structured binding.
    const std::string_view keyword = keywordWord;
    const std::string_view rest = restWords;
    bool ok = true;
    if (Conditional(file, line, keyword, rest, ok)) return ok;
    if (!Active()) return true;
    if (content.find('`') != std::string_view::npos) {
      Warn(file, line, "a value in backticks is never run: the line is passed over");
      return true;
    }
    std::string expanded;
    if (!Expand(file, line, rest, expanded)) return false;
    const auto is = [&](std::string_view word) {
      return platform::EqualIgnoringCase(keyword, word);
    };
    if (is("commentChar")) {
      const std::string_view value = Trim(expanded);
      if (value.size() != 1) return Fail(file, line, "commentChar takes one character");
      commentChar_ = value.front();
    } else if (is("set")) {
      const std::size_t equals = expanded.find('=');
      const std::string_view name = Trim(std::string_view(expanded).substr(0, equals));
      if (name.empty()) return Fail(file, line, "set needs a variable's name");
      const std::string_view value = equals == std::string::npos
                                         ? std::string_view()
                                         : Unquoted(std::string_view(expanded).substr(equals + 1));
      if (value.empty()) {
        variables_.erase(Upper(name));
      } else {
        variables_[Upper(name)] = std::string(value);
      }
    } else if (is("include")) {
      const std::string target(Unquoted(expanded));
      if (target.empty()) return Fail(file, line, "include needs a file's name");
      if (depth + 1 >= kMostNesting) return Fail(file, line, "includes nested too deep");
      const std::string included =
          IsAbsolute(target) ? target : std::string(DirectoryOf(file)) + target;
      if (!ReadFile(included, depth + 1)) {
        // The failure is the include line's when the file itself could not be had.
        if (failure_.line == 0 && failure_.file == included) {
          failure_ = ConfigFailure{file, line, "include " + included + ": " + failure_.message};
        }
        return false;
      }
    } else if (is("FileArea")) {
      return AddArea(file, line, expanded);
    }
    return true;
  }

  bool AddArea(const std::string& file, int line, std::string_view rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.size() < 2) return Fail(file, line, "FileArea needs an area tag and a path");
    // Tags are compared in any case because AreaFiles keys its map by the upper-cased tag, where a
    // second area of the same tag would not be entered.
    for (const FileArea& area : config_.areas) {
      if (platform::EqualIgnoringCase(area.tag, words[0])) {
        return Fail(file, line,
                    "the area " + words[0] + " is defined twice (first at " + area.file + ":" +
                        std::to_string(area.line) + ")");
      }
    }
    FileArea area;
    area.tag = words[0];
    area.passthrough = platform::EqualIgnoringCase(words[1], "passthrough");
    // A passthrough area keeps an empty path.
    if (!area.passthrough) area.path = words[1];
    // Of the options after the path only -nodiz concerns us: the ticker takes no description
    // from the area's archives, and neither does a repair.
    for (std::size_t k = 2; k < words.size(); ++k) {
      if (platform::EqualIgnoringCase(words[k], "-nodiz")) area.noDiz = true;
    }
    area.file = file;
    area.line = line;
    config_.areas.push_back(std::move(area));
    return true;
  }

  ConfigSource& source_;
  std::map<std::string, std::string> variables_;  // by upper-case name
  char commentChar_ = '#';
  std::vector<Branch> branches_;
  std::vector<std::string> including_;  // the identities of the files being read
  std::size_t bytesRead_ = 0;           // of all the files read so far
  AreaConfig config_;
  ConfigFailure failure_;
};

}  // namespace

std::string FailureText(const ConfigFailure& failure) {
  std::string text = failure.file;
  if (failure.line > 0) text.append(":").append(std::to_string(failure.line));
  return text.append(": ").append(failure.message);
}

std::variant<AreaConfig, ConfigFailure> ReadFidoConfig(const std::string& fileName,
                                                       const ReaderFacts& facts,
                                                       ConfigSource& source) {
  // A new Reader for each call, so no variable or area of an earlier run is carried over.
  return Reader(facts, source).Read(fileName);
}

// Every host that does not call itself Windows counts as UNIX.
std::string_view HostOsName() { return platform::HostSystemName() == "Windows" ? "WIN" : "UNIX"; }

}  // namespace areas
