#include "checker/repair_copy_proof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace checker {
namespace {

// Hands out bytes at most step at a time, then fails where failAt says.
class Bytes final : public ByteSource {
 public:
  Bytes(std::string_view bytes, std::size_t step, std::size_t failAt = std::string::npos)
      : bytes_(bytes), step_(step), failAt_(failAt) {}
  long long Read(char* into, std::size_t size) override {
    if (at_ >= failAt_) return -1;
    const std::size_t count = std::min({size, step_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return static_cast<long long>(count);
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
  std::size_t failAt_;
  std::size_t at_ = 0;
};

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string Empty = "XYZ a.zip \"\" 1 2:345/6 2:345/6\r\n";
const std::string Filled = "XYZ a.zip \"No Desc\" 1 2:345/6 2:345/6\r\n";
const std::string Described = "XYZ a.zip \"Best game ever, v1.0\" 1 2:345/6 2:345/6\r\n";
const std::string Other = "XYZ b.zip \"Other\" 2 2:345/6 2:345/6\r\n";

struct Case {
  const char* what;
  std::string base;
  std::string copy;
  CopyProof proof;
};

TEST(ProveRepairCopy, HoldsOnlyForWhatARepairOfTheBaseWrites) {
  const std::string longLine = "XYZ long.zip " + std::string(300, 'x') + " \"\" 1\r\n";
  const std::string longFilled = "XYZ long.zip " + std::string(300, 'x') + " \"No Desc\" 1\r\n";
  const std::string tail =
      "\x1a"
      "after\" \"\" 3\r\nXYZ c.zip \"\" 4\r\n\x1a";
  const Case cases[] = {
      // What a repair writes, whole or cut anywhere.
      {"nothing written yet", Session + Empty, "", CopyProof::Repair},
      {"a base without empty quotes", Session + Other, Session + Other, CopyProof::Repair},
      {"the replacement", Session + Empty + Other, Session + Filled + Other, CopyProof::Repair},
      {"a description", Session + Empty, Session + Described, CopyProof::Repair},
      {"an empty replacement", Empty, Empty, CopyProof::Repair},
      {"cut in the fill", Session + Empty, Session + Filled.substr(0, 14), CopyProof::Repair},
      {"cut before the fill", Session + Empty, Session.substr(0, 9), CopyProof::Repair},
      {"cut in a line end", Session + Empty, Session.substr(0, Session.size() - 1),
       CopyProof::Repair},
      {"a base appended to since", Session + Empty + Other, Session + Filled, CopyProof::Repair},
      {"only the first empty quotes", "a \"\" \"\"\r\n", "a \"x\" \"\"\r\n", CopyProof::Repair},
      {"a line longer than 255 bytes", longLine, longFilled, CopyProof::Repair},
      {"a comment line as it is", ";a \"\"\r\n" + Empty, ";a \"\"\r\n" + Filled, CopyProof::Repair},
      {"a session line", "------ \"\"\r\n", "------ \"No Desc\"\r\n", CopyProof::Repair},
      // Line ends: CR LF always, or the base's own (a backup copied byte for byte).
      {"LF made CR LF", "a\nb\n", "a\r\nb\r\n", CopyProof::Repair},
      {"CR made CR LF", "a\rb\r", "a\r\nb\r\n", CopyProof::Repair},
      {"LF kept", "a\nb \"\"\n", "a\nb \"\"\n", CopyProof::Repair},
      {"CR kept", "a\rb\r", "a\rb\r", CopyProof::Repair},
      {"a last line without an end", "a\r\nb \"\"", "a\r\nb \"N\"\r\n", CopyProof::Repair},
      {"the same, copied as it is", "a\r\nb \"\"", "a\r\nb \"\"", CopyProof::Repair},
      // The end-of-file mark: the text before it is the last line, what follows as it is.
      {"a tail after the mark", Session + "XYZ t.zip \"\" \"arrow " + tail,
       Session + "XYZ t.zip \"No Desc\" \"arrow " + tail, CopyProof::Repair},
      {"the line before the mark as it is", Session + "t \"\"" + tail, Session + "t \"\"" + tail,
       CopyProof::Repair},
      {"cut in the tail", Session + "t" + tail, Session + "t" + tail.substr(0, 9),
       CopyProof::Repair},
      {"a mark at a line's start", Session + "\x1a\x1a\r\n", Session + "\x1a\x1a\r\n",
       CopyProof::Repair},
      // Anything else.
      {"a base that is empty", "", "x", CopyProof::NotRepair},
      {"another description", Session + Other,
       Session + "XYZ b.zip \"Changed\" 2 2:345/6 2:345/6\r\n", CopyProof::NotRepair},
      {"a line more than the base", Session, Session + Other, CopyProof::NotRepair},
      {"a line left out", Session + Other + Empty, Session + Filled, CopyProof::NotRepair},
      {"other empty quotes filled", "a \"\" \"\"\r\n", "a \"\" \"x\"\r\n", CopyProof::NotRepair},
      {"a fill in a comment line", ";a \"\"\r\n", ";a \"x\"\r\n", CopyProof::NotRepair},
      {"a fill where none was empty", "a \"b\"\r\n", "a \"bc\"\r\n", CopyProof::NotRepair},
      {"a fill holding a line end", "a \"\" 1\r\n", "a \"x\r\n\" 1\r\n", CopyProof::NotRepair},
      {"a fill holding a quote", "a \"\" 1\r\n", "a \"x\"y\" 1\r\n", CopyProof::NotRepair},
      {"CR LF made LF", "a\r\nb\r\n", "a\nb\r\n", CopyProof::NotRepair},
      {"LF made CR", "a\nb\n", "a\rb\n", CopyProof::NotRepair},
      {"a last line ended twice", "a", "a\r\n\r\n", CopyProof::NotRepair},
      {"the tail cut off at the mark", Session + "t" + tail, Session + "t\r\n",
       CopyProof::NotRepair},
      {"the tail repaired", Session + "t" + tail,
       Session + "t\x1a"
                 "after\" \"No Desc\" 3\r\n",
       CopyProof::NotRepair},
      {"the tail changed", Session + "t" + tail,
       Session + "t\x1a"
                 "AFTER",
       CopyProof::NotRepair},
      {"more than the tail", Session + "t" + tail, Session + "t" + tail + "x",
       CopyProof::NotRepair},
      {"a sysop's copy of another base", Session + Empty, Session + Other, CopyProof::NotRepair},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", read " + std::to_string(step) + " at a time");
      Bytes base(c.base, step);
      Bytes copy(c.copy, step);
      EXPECT_EQ(ProveRepairCopy(base, copy), c.proof);
    }
  }
}

// A backup of an earlier repair against the base as it stands now: the base holds every line
// of the backup, repaired or not, and may hold more after them.
TEST(ProveRepairCopy, AllAndMoreHoldsOnlyWhereTheWholeBaseIsThere) {
  const std::string tail =
      "\x1a"
      "after\" \"\" 3\r\n\x1a";
  const Case cases[] = {
      {"the same bytes", Session + Empty, Session + Empty, CopyProof::Repair},
      {"repaired", Session + Empty + Other, Session + Filled + Other, CopyProof::Repair},
      {"repaired, and lines appended", Session + Empty, Session + Described + Session + Empty,
       CopyProof::Repair},
      {"an empty backup", "", Session, CopyProof::Repair},
      {"both empty", "", "", CopyProof::Repair},
      {"LF made CR LF, and a line more", "a\nb\n", "a\r\nb\r\nc\r\n", CopyProof::Repair},
      {"a last line ended, and a line more", "a\r\nb \"\"", "a\r\nb \"N\"\r\nc\r\n",
       CopyProof::Repair},
      {"a last line without an end as it is", "a\r\nb \"\"", "a\r\nb \"\"", CopyProof::Repair},
      {"the tail kept", Session + "t \"\"" + tail, Session + "t \"N\"" + tail, CopyProof::Repair},
      {"the tail kept, bytes after it", Session + "t" + tail, Session + "t" + tail + "x\r\n",
       CopyProof::Repair},
      // Anything else.
      {"a line removed", Session + Other + Empty, Session + Filled, CopyProof::NotRepair},
      {"the last line removed", Session + Other, Session, CopyProof::NotRepair},
      {"cut in the last line", Session + Other, Session + Other.substr(0, 9), CopyProof::NotRepair},
      {"cut in the fill", Session + Empty, Session + Filled.substr(0, 14), CopyProof::NotRepair},
      {"a description changed", Session + Other,
       Session + "XYZ b.zip \"Changed\" 2 2:345/6 2:345/6\r\n", CopyProof::NotRepair},
      {"a filled description changed", Session + Filled, Session + Described, CopyProof::NotRepair},
      {"a size changed", Session + Other, Session + "XYZ b.zip \"Other\" 3 2:345/6 2:345/6\r\n",
       CopyProof::NotRepair},
      {"a line put before", Session, Other + Session, CopyProof::NotRepair},
      {"a last line made longer", "a\r\nb", "a\r\nbc\r\n", CopyProof::NotRepair},
      {"the tail cut", Session + "t" + tail, Session + "t" + tail.substr(0, 9),
       CopyProof::NotRepair},
      {"the tail changed", Session + "t" + tail,
       Session + "t\x1a"
                 "AFTER\" \"\" 3\r\n\x1a",
       CopyProof::NotRepair},
      {"the tail dropped", Session + "t" + tail, Session + "t\r\n", CopyProof::NotRepair},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", read " + std::to_string(step) + " at a time");
      Bytes backup(c.base, step);
      Bytes base(c.copy, step);
      EXPECT_EQ(ProveRepairCopy(backup, base, CopyReach::AllAndMore), c.proof);
    }
  }
}

TEST(ProveRepairCopy, AFailedReadProvesNothing) {
  const std::string base = Session + Empty;
  const std::string copy = Session + Filled;
  Bytes baseFails(base, 4, 8);
  Bytes copyReads(copy, 4);
  EXPECT_EQ(ProveRepairCopy(baseFails, copyReads), CopyProof::BaseReadFailed);
  Bytes baseReads(base, 4);
  Bytes copyFails(copy, 4, 8);
  EXPECT_EQ(ProveRepairCopy(baseReads, copyFails), CopyProof::CopyReadFailed);
}

TEST(ProveRepairCopy, ALargeRepairIsProvenAcrossManyReads) {
  std::string base;
  std::string copy;
  for (int line = 0; line < 200'000; ++line) {
    base += line % 3 == 0 ? Empty : Other;
    copy += line % 3 == 0 ? Filled : Other;
  }
  Bytes baseBytes(base, 4096);
  Bytes copyBytes(copy, 4096);
  EXPECT_EQ(ProveRepairCopy(baseBytes, copyBytes), CopyProof::Repair);
}

}  // namespace
}  // namespace checker
