// The repair's lines under --describe, with real archives made by Debian's tools in a test
// directory that stands for the file areas: each kind of archive gives its line.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "areas/archive_descriptions.h"
#include "areas/archive_test_support.h"
#include "checker/repair.h"

namespace checker {
namespace {

using areas::fixture::RunIn;
using areas::fixture::TempDir;
using areas::fixture::WriteFile;

// The configuration of areas by tag, each a directory under the test's (with -nodiz where
// the directory's name is followed by it).
areas::AreaConfig AreasIn(const TempDir& dir, const std::map<std::string, std::string>& areas) {
  areas::AreaConfig config;
  for (const auto& [tag, directory] : areas) {
    areas::FileArea area;
    area.tag = tag;
    const std::size_t blank = directory.find(' ');
    area.path = dir / directory.substr(0, blank);
    area.noDiz = blank != std::string::npos && directory.substr(blank + 1) == "-nodiz";
    config.areas.push_back(area);
  }
  return config;
}

TEST(DescribeRepair, EachArchiveGivesItsLine) {
  SKIP_WITHOUT_ARCHIVERS();
  TempDir dir;
  const std::string tag60(60, 'L');
  RunIn(dir,
        "mkdir utils long && cd utils && printf 'Best tool v1.0\\r\\n  for sysops\\r\\n' > "
        "FILE_ID.DIZ && zip -q tool.zip FILE_ID.DIZ && bsdtar --format 7zip -cf tool.7z "
        "FILE_ID.DIZ && bsdtar -czf tool.tgz FILE_ID.DIZ && "
        "printf 'The \"best\"\\tcolors\\001\\002 \\260\\261\\262 box\\r\\n\\032junk' > FILE_ID.DIZ "
        "&& "
        "zip -q odd.zip FILE_ID.DIZ && rm FILE_ID.DIZ && printf 'MZ' > plain.exe && "
        "zip -q nodiz.zip plain.exe && "
        "head -c 100M /dev/zero > FILE_ID.DIZ && zip -q bomb.zip FILE_ID.DIZ && rm FILE_ID.DIZ && "
        "cd ../long && for i in 1 2 3 4 5 6 7 8; do printf 'word%s ' $i; done > FILE_ID.DIZ && "
        "zip -q l.zip FILE_ID.DIZ");
  WriteFile(dir / "utils/cut.zip", areas::fixture::ReadFile(dir / "utils/tool.zip").substr(0, 60));
  const areas::AreaFiles areaFiles(
      AreasIn(dir, {{"UTILS", "utils"}, {"QUIET", "utils -nodiz"}, {tag60, "long"}}));
  const areas::ArchiveLibrary library = areas::fixture::LoadArchiveLibraryForTest();
  areas::ArchiveDescriptions descriptions(areaFiles, library);
  const std::string tail = " 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
  // A line of 255 characters but for the description's room of 30.
  const std::string filler(255 - (tag60 + " l.zip \"\"").size() - tail.size() - 30, ' ');
  const struct {
    std::string line;
    std::string repaired;
  } cases[] = {
      {"UTILS tool.zip \"\"" + tail, "UTILS tool.zip \"Best tool v1.0 for sysops\"" + tail},
      {"UTILS tool.7z \"\"" + tail, "UTILS tool.7z \"Best tool v1.0 for sysops\"" + tail},
      {"UTILS tool.tgz \"\"" + tail, "UTILS tool.tgz \"Best tool v1.0 for sysops\"" + tail},
      {"UTILS odd.zip \"\"" + tail, "UTILS odd.zip \"The 'best' colors \xb0\xb1\xb2 box\"" + tail},
      {tag60 + " l.zip \"\"" + filler + tail,
       tag60 + " l.zip \"word1 word2 word3 word4 word5\"" + filler + tail},
      {"UTILS nodiz.zip \"\"" + tail, "UTILS nodiz.zip \"No Desc\"" + tail},
      {"UTILS cut.zip \"\"" + tail, "UTILS cut.zip \"No Desc\"" + tail},
      {"UTILS bomb.zip \"\"" + tail, "UTILS bomb.zip \"No Desc\"" + tail},
      {"UTILS gone.zip \"\"" + tail, "UTILS gone.zip \"No Desc\"" + tail},
      {"OTHER tool.zip \"\"" + tail, "OTHER tool.zip \"No Desc\"" + tail},
      // The area's tag in another case is the area; -nodiz reads no archive of it.
      {"utils tool.zip \"\"" + tail, "utils tool.zip \"Best tool v1.0 for sysops\"" + tail},
      {"QUIET tool.zip \"\"" + tail, "QUIET tool.zip \"No Desc\"" + tail},
      // A description there already is kept, whatever the archive says.
      {"UTILS tool.zip \"Mine\"" + tail, "UTILS tool.zip \"Mine\"" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    NullDescriptionFilter filter{"\"No Desc\"", &descriptions};
    std::string out;
    filter.Piece(c.line, out);
    filter.EndOfLine(out);
    EXPECT_EQ(out, c.repaired + "\r\n");
    EXPECT_LE(out.size(), 255u + 2u);
  }
}

}  // namespace
}  // namespace checker
