#include "checker/file_line_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/line_variants.h"
#include "checker/record_checks.h"
#include "platform/vector_instructions.h"
#include "text/fields.h"
#include "text/text.h"

namespace checker {
namespace {

const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";

// Every screen that this build has and this processor can run.
std::vector<FileLineScreen> Screens() {
  std::vector<FileLineScreen> screens;
  for (platform::VectorInstructions set :
       {platform::VectorInstructions::Sse2, platform::VectorInstructions::Avx2}) {
    if (set > platform::UsableVectorInstructions()) continue;
    const FileLineScreen screen = FileLineScreenFor(set);
    if (screen != nullptr && (screens.empty() || screens.back() != screen)) {
      screens.push_back(screen);
    }
  }
  return screens;
}

RecordContext Context(std::uint16_t version, bool quietNoCrc = false, bool fixNullDesc = false) {
  RecordContext context;
  context.writerVersion = version;
  context.options.quietNoCrc = quietNoCrc;
  context.options.fixNullDesc = fixNullDesc;
  return context;
}

// What the screen promises: a file line in which the record checks find nothing.
bool ChecksFindNothing(const std::string& line, const RecordContext& context) {
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  const text::FieldSplit split =
      text::SplitFieldsPlainly(text::Text(line), text::LetterCase::Upper, rules);
  return split.LastFieldIndex() >= 0 && split.Fields(0) != "------" &&
         CheckFileLine(split, context).size() == 0;
}

// The screen's answers for line: in a text, whose 255 characters may be read; where only its
// own bytes may be read; and where the bytes after it may be read too, which would change the
// answer were they looked at (it is the same as where they are zeros). The answers may differ
// only where more bytes may be read: a window that would not fit is not looked at.
struct Answers {
  bool inText = false;
  bool ownBytes = false;
  bool followed = false;

  bool All() const { return inText && ownBytes && followed; }
  bool Any() const { return inText || ownBytes || followed; }
  friend bool operator==(const Answers&, const Answers&) = default;
};

Answers Screened(FileLineScreen screen, const std::string& line, const RecordContext& context) {
  const text::Text cut(line);
  Answers answers;
  answers.inText = ScreenText(screen, cut, context);
  const std::vector<char> own(cut.View().begin(), cut.View().end());
  answers.ownBytes = screen(std::string_view(own.data(), own.size()), own.size(), context);
  const std::string after = "\"1\" 2:3/4 ------ 0A 9 -$D,;=\t\r\n" + std::string(64, '"');
  std::vector<char> followed(own);
  followed.insert(followed.end(), after.begin(), after.end());
  answers.followed =
      screen(std::string_view(followed.data(), own.size()), followed.size(), context);
  std::fill(followed.begin() + static_cast<std::ptrdiff_t>(own.size()), followed.end(), '\0');
  EXPECT_EQ(screen(std::string_view(followed.data(), own.size()), followed.size(), context),
            answers.followed)
      << "the bytes after the line were looked at";
  return answers;
}

TEST(FileLineScreen, NoneWithoutVectorInstructions) {
  EXPECT_EQ(FileLineScreenFor(platform::VectorInstructions::None), nullptr);
}

// The lines that make most of a base file pass the screen: were they left to the split, the
// screen would gain nothing.
TEST(FileLineScreen, PassesTheCommonShapesOfSoundLines) {
  struct Case {
    std::string line;
    RecordContext context;
  } cases[] = {
      {Clean, Context(10)},
      {"XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0a1b2c3d", Context(10)},
      {"FIDONEWS fn123.zip \"weekly, the; new=release\" 3999999 6:5999/998 1:1/1.98 FFFFFFFF",
       Context(10)},
      {"A b.c d 1 1:2/3 1:2/3.4", Context(4)},
      {"A b.c d 1 1:2/3 1:2/3.4", Context(10, true)},
      {"A b.c \"\" 1 1:2/3 1:2/3", Context(4, false, true)},
      {"\tA,b.c;d=123456789  123456789:123456789/123456789.123456789 1:2/3 1", Context(10)},
      {"XYZ f \"" + std::string(150, 'd') + "\" 12345 2:345/6 2:345/6.7 0A1B2C3D -$D", Context(10)},
      {"XYZ f " + std::string(152, 'd') + " 1 2:5020/1 2:5020/1.1 0 -$D  ", Context(10)},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The same line at lengths about the words' edges, its description as long as it may be and
  // then its area longer, then blanks after it.
  for (std::size_t length : {63, 64, 65, 127, 128, 129, 191, 192, 193, 255}) {
    const std::string rest = " f \"" + std::string(std::min<std::size_t>(length - 40, 150), 'd') +
                             "\" 1 2:3/4 2:3/4.5 0A1B2C3D -$D";
    const std::size_t area = std::min<std::size_t>(length - rest.size(), 40);
    all.push_back({std::string(area, 'A') + rest + std::string(length - rest.size() - area, ' '),
                   Context(10)});
  }
  const std::vector<FileLineScreen> screens = Screens();
  if (platform::UsableVectorInstructions() == platform::VectorInstructions::None) {
    GTEST_SKIP() << "no vector instructions to screen with: every line is split";
  }
  ASSERT_FALSE(screens.empty());
  for (const Case& c : all) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(ChecksFindNothing(c.line, c.context));
    for (FileLineScreen screen : screens) EXPECT_TRUE(Screened(screen, c.line, c.context).All());
  }
}

TEST(FileLineScreen, LeavesEveryFaultAndSessionLineToTheChecks) {
  const std::string cases[] = {
      "------ 20-04-1999 10:15:00 XX10",
      "XYZ abcdefghi.zip \"d\" 1 2:345/6 2:345/6 1",
      "XYZ f \"" + std::string(151, 'd') + "\" 1 2:345/6 2:345/6 1",
      "XYZ f \"\" 1 2:345/6 2:345/6 1",
      "XYZ f d 0 2:345/6 2:345/6 1",
      "XYZ f d 1234567890 2:345/6 2:345/6 1",
      "XYZ f d 12k 2:345/6 2:345/6 1",
      "XYZ f d 1 2:345 2:345/6 1",
      "XYZ f d 1 2:345/6 345/6 1",
      "XYZ f d 1 2/345:6 2:345/6 1",
      "XYZ f d 1 2::345/6 2:345/6 1",
      "XYZ f d 1 2:345/6 2:3456789012/6 1",
      "XYZ f d 1 2:345/6 2:345/6",
      "XYZ f d 1 2:345/6 2:345/6 0A1B2C3D4",
      "XYZ f d 1 2:345/6 2:345/6 xyz",
      "XYZ f d 1 2:345/6 2:345/6 1 -$DD",
      "XYZ f d 1 2:345/6 2:345/6 1 x",
      "XYZ f \"d 1 2:345/6 2:345/6 1",
      "XYZ",
      "",
  };
  for (FileLineScreen screen : Screens()) {
    for (const std::string& line : cases) {
      SCOPED_TRACE(line);
      EXPECT_FALSE(Screened(screen, line, Context(10)).Any());
    }
  }
}

// The last field checked ends the line, at the window's edge or inside it: a fault there is
// found as anywhere else.
TEST(FileLineScreen, LeavesFaultsThatEndTheLineToTheChecks) {
  struct Case {
    std::string tail;
    RecordContext context;
  } cases[] = {
      {"2:3/4", Context(4)},
      {"2:3/4 ", Context(10, true)},
      {"2:3/4 2:3", Context(4)},
      {"2:3/4 2:3/", Context(4)},
      {"2:3/4 2:/4", Context(4)},
      {"2:3/4 2:3/4:5", Context(4)},
      {"2:3/4 2:3/4/5", Context(4)},
      {"2:3/4 2:3//4", Context(4)},
      {"2:3/4 2:3/4 0A1B2C3G", Context(10, true)},
      {"2:3/4 2:3/4 0A1B2C3D1", Context(10, true)},
      {"2:3/4 2:3/4 0A1B2C3D -$", Context(10)},
      {"2:3/4 2:3/4 0A1B2C3D -$DD", Context(10)},
  };
  for (FileLineScreen screen : Screens()) {
    for (const Case& c : cases) {
      for (std::size_t padding : {0, 40, 41, 42, 100}) {
        const std::string line = "XYZ f \"" + std::string(padding, 'd') + "\" 1 " + c.tail;
        SCOPED_TRACE(line);
        ASSERT_FALSE(ChecksFindNothing(line, c.context));
        EXPECT_FALSE(Screened(screen, line, c.context).Any());
      }
    }
  }
}

// Lines near the sound one, each changed in one place: whatever a screen passes, the checks
// find nothing in, and every screen gives the same answer.
TEST(FileLineScreen, PassesOnlyWhatTheChecksFindNothingIn) {
  const std::string seeds[] = {
      Clean,
      "XYZ f \"" + std::string(160, 'd') + "\" 12345 2:345/6 2:345/6.7 0A1B2C3D -$D",
      std::string(180, 'a') + " f d 1 2:345/6 2:345/6.7 0A1B2C3D -$D",
      std::string(100, ' ') + "AB f \"" + std::string(90, 'd') + "\" 1 2:3/4 2:3/4.5 1 -$D",
  };
  const std::string changes = " ,;=\t\":/.-$0159aAfFgzZ";
  const RecordContext contexts[] = {Context(10), Context(4), Context(10, true),
                                    Context(10, false, true)};
  const std::vector<FileLineScreen> screens = Screens();
  if (screens.empty()) GTEST_SKIP() << "no vector instructions to screen with";
  int passed = 0;
  for (const std::string& seed : seeds) {
    for (const std::string& line : testing::OneChangeVariants(seed, changes)) {
      const text::Text cut(line);
      for (const RecordContext& context : contexts) {
        const Answers first = Screened(screens.front(), line, context);
        for (FileLineScreen screen : screens) {
          ASSERT_TRUE(Screened(screen, line, context) == first) << line;
        }
        if (first.Any()) {
          ++passed;
          ASSERT_TRUE(ChecksFindNothing(cut.Str(), context)) << line;
        }
      }
    }
  }
  EXPECT_GT(passed, 1000);
}

}  // namespace
}  // namespace checker
