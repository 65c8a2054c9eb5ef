#include "checker/file_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/day_numbers.h"

namespace checker {
namespace {

const std::string Session10 = "------ 20-04-1999 10:15:00 XX10";
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";

// What a check gave its sink, in order: "totals <lines> <sessions> <files> <errors>" for a
// drawing, "<line number> <entry>" for a fault entry.
class RecordingSink : public CheckSink {
 public:
  void Totals(const FileCounts& counts) override {
    steps.push_back("totals " + std::to_string(counts.lines) + " " +
                    std::to_string(counts.sessions) + " " + std::to_string(counts.files) + " " +
                    std::to_string(counts.errors));
  }
  void LogFault(std::string_view entry, std::string_view fileName,
                std::int32_t lineNumber) override {
    EXPECT_EQ(fileName, "b.kvb");
    steps.push_back(std::to_string(lineNumber) + " " + std::string(entry));
  }
  std::vector<std::string> steps;
};

class FileCheckTest : public ::testing::Test {
 protected:
  FileCheckTest() { options_.startDate = calendar::StartDate{2024, 12}; }
  std::vector<std::string> Check(const std::vector<std::string>& lines,
                                 const CheckState& start = {}) {
    FileCheck check("b.kvb", options_, sink_, start);
    std::int32_t number = 0;
    for (const std::string& line : lines) check.CheckLine(text::Text(line), ++number);
    counts_ = check.Counts(number);
    state_ = check.State();
    return sink_.steps;
  }

  CheckOptions options_;
  RecordingSink sink_;
  FileCounts counts_;
  CheckState state_;
};

// The drawings of a check's steps, and its fault entries, apart.
std::vector<std::string> Drawings(const std::vector<std::string>& steps) {
  std::vector<std::string> drawings;
  for (const std::string& step : steps) {
    if (step.rfind("totals ", 0) == 0) drawings.push_back(step);
  }
  return drawings;
}
std::vector<std::string> Entries(const std::vector<std::string>& steps) {
  std::vector<std::string> entries;
  for (const std::string& step : steps) {
    if (step.rfind("totals ", 0) != 0) entries.push_back(step);
  }
  return entries;
}

TEST_F(FileCheckTest, OnlyLinesWithFieldsAreCountedDrawnAndChecked) {
  const std::vector<std::string> steps = Check({"", "   ", "\t", " ,;=\t", Session10, Clean, "x"});
  // Each drawing shows the counters as they stood before a line's own checks; those of sound
  // lines may be left out, as the next line's drawing follows them, but the faulty line's
  // comes right before its entries.
  const std::vector<std::string> drawings = Drawings(steps);
  const std::vector<std::string> everyLine = {"totals 5 0 0 0", "totals 6 1 0 0", "totals 7 1 1 0"};
  EXPECT_TRUE(std::includes(everyLine.begin(), everyLine.end(), drawings.begin(), drawings.end()));
  ASSERT_EQ(steps.size(), drawings.size() + 4);
  EXPECT_EQ(steps[drawings.size() - 1], "totals 7 1 1 0");
  const std::vector<std::string> entries = Entries(steps);
  EXPECT_EQ(entries[0],
            "7 Invalid File Size  #File: b.kvb  #Line: 7  #Parametr: <>\r\n"
            "    Line: \"x\"\r\n"
            "\r\n");
  EXPECT_EQ(entries[1].substr(0, 24), "7 Invalid Origin Address");
  EXPECT_EQ(entries[2].substr(0, 22), "7 Invalid From Address");
  EXPECT_EQ(entries[3].substr(0, 8), "7 No CRC");
  EXPECT_EQ(counts_, (FileCounts{7, 1, 2, 4}));
}

// However few of the sound lines' drawings are made, they are among those that a drawing for
// every line would make, in order, never more than 512 lines apart, and the last one is made
// when the check is told to show what is undrawn.
TEST_F(FileCheckTest, TheTotalsOfSoundLinesAreDrawnNowAndThenAndAtTheEnd) {
  FileCheck check("b.kvb", options_, sink_);
  const std::int32_t lines = 1301;
  check.CheckLine(text::Text(Session10), 1);
  std::vector<std::string> everyLine = {"totals 1 0 0 0"};
  for (std::int32_t number = 2; number <= lines; ++number) {
    everyLine.push_back("totals " + std::to_string(number) + " 1 " + std::to_string(number - 2) +
                        " 0");
    const std::string line = Clean;
    check.CheckLine(text::LineInPlace{line, line.size()}, number);
  }
  check.ShowUndrawnTotals();
  const std::vector<std::string>& drawn = sink_.steps;
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), everyLine.back());
  std::size_t next = 0;
  std::size_t lastAt = 0;
  for (const std::string& step : drawn) {
    while (next < everyLine.size() && everyLine[next] != step) ++next;
    ASSERT_LT(next, everyLine.size()) << step << " is not a drawing of its line, in order";
    EXPECT_LE(next - lastAt, 512u) << step;
    lastAt = next++;
  }
  const std::size_t drawings = drawn.size();
  check.ShowUndrawnTotals();
  EXPECT_EQ(sink_.steps.size(), drawings) << "what is drawn is not drawn again";
  EXPECT_EQ(check.Counts(lines), (FileCounts{lines, 1, lines - 1, 0}));
}

TEST_F(FileCheckTest, TheEntryNamesTheLineAsReadAndTheFieldAsSplit) {
  const std::vector<std::string> steps = Check({Session10, "XYZ f d 1 2:345/6 2:345/6 1 bad"});
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[steps.size() - 2], "totals 2 1 0 0");
  EXPECT_EQ(steps.back(),
            "2 Invalid Dupe sign  #File: b.kvb  #Line: 2  #Parametr: <BAD>\r\n"
            "    Line: \"XYZ f d 1 2:345/6 2:345/6 1 bad\"\r\n"
            "\r\n");
}

TEST_F(FileCheckTest, SessionLinesHandTheirDateAndWriterVersionToTheLinesAfter) {
  Check({"------ 20-04-1999 10:00:00 XX10", "XYZ f d 1 2:345/6 2:345/6",
         "------ 10-04-1999 10:00:00 XX04", "XYZ f d 1 2:345/6 2:345/6",
         "------ 15-04-1999 10:00:00 XX04", "------ 21-04-1999 10:00:00 XX04"});
  std::vector<std::string> faults;
  for (const std::string& step : sink_.steps) {
    if (step.rfind("totals", 0) != 0) faults.push_back(step.substr(0, step.find("  #File")));
  }
  EXPECT_EQ(faults, (std::vector<std::string>{"2 No CRC", "3 Current date less than previous",
                                              "5 Current date less than previous"}));
  EXPECT_EQ(state_.lastSessionDay, calendar::DayFromDMY(21, 4, 1999));
  EXPECT_EQ(state_.writerVersion, 4);
  EXPECT_TRUE(state_.versionSet);
}

TEST_F(FileCheckTest, FileLinesBeforeAnySessionReadTheVersionCarriedIn) {
  CheckState carried;
  carried.writerVersion = 5;
  EXPECT_EQ(Check({"XYZ f d 1 2:345/6 2:345/6"}, carried).size(), 2u);  // drawn, "No CRC"
  EXPECT_FALSE(state_.versionSet);

  // A check ahead of its turn leaves such a line alone, and checks the lines it can.
  FileCheck ahead("b.kvb", options_, sink_);
  sink_.steps.clear();
  EXPECT_TRUE(ahead.CheckLineUnlessItNeedsCarriedVersion(text::Text(""), 1));
  EXPECT_FALSE(ahead.CheckLineUnlessItNeedsCarriedVersion(text::Text(Clean), 2));
  EXPECT_TRUE(sink_.steps.empty());
  EXPECT_EQ(ahead.Counts(2), (FileCounts{2, 0, 0, 0}));
  EXPECT_TRUE(ahead.CheckLineUnlessItNeedsCarriedVersion(text::Text(Session10), 2));
  EXPECT_TRUE(ahead.CheckLineUnlessItNeedsCarriedVersion(text::Text(Clean), 3));
  EXPECT_EQ(ahead.Counts(3), (FileCounts{3, 1, 1, 0}));
}

}  // namespace
}  // namespace checker
