// vettrix --files matches the files of the areas by the file each name leads to: two tags on
// one directory, or an area that is a link to another's directory, record and sweep one set
// of files. What the system will not show is access denied, never missing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/crc32_reference.h"
#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Session = "------ 20-04-2026 10:15:00 XX10";

std::string Hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// A file line of tag recording name, whose bytes are bytes.
std::string FileLine(const std::string& tag, const std::string& name, const std::string& bytes) {
  return tag + " " + name + " \"A file\" " + std::to_string(bytes.size()) + " 2:345/6 2:345/7 " +
         Hex(areas::fixture::BitwiseCrc32(bytes));
}

std::string Crlf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Entry(const std::string& message, const std::string& base, int line,
                  const std::string& field, const std::string& text) {
  std::string entry = message + "  #File: " + base + "  #Line: " + std::to_string(line);
  if (!field.empty()) entry += "  #Parametr: <" + field + ">";
  return entry + "\r\n    Line: \"" + text + "\"\r\n\r\n";
}

class AreasByFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "bases");
    std::filesystem::create_directories(dir / "files/news");
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    for (const char* name : {"one.zip", "two.zip", "three.zip"}) {
      WriteFile(dir / (std::string("files/news/") + name), std::string("bytes of ") + name);
    }
  }

  RunResult Vettrix(const Lines& args) {
    return e2e::Run(e2e::VettrixPath(), args, {.workingDirectory = dir.path()});
  }

  TempDir dir;
};

TEST_F(AreasByFileTest, TwoTagsOnOneDirectoryOrALinkedAreaReportEachFileOnceAndTruly) {
  const struct {
    const char* name;
    const char* config;
    bool link;
  } cases[] = {
      {"two tags on one directory", "FileArea NEWS files/news\nFileArea MORE files/news\n", false},
      {"an area that is a link to another's directory",
       "FileArea NEWS files/news\nFileArea MORE files/linked\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link && e2e::OnWindows()) continue;  // no symbolic links under wine's tests
    std::filesystem::remove(dir / "files/linked");
    std::filesystem::remove(dir / "files/news/extra.zip");
    std::filesystem::remove(dir / "vettrix.log");
    if (c.link) std::filesystem::create_directory_symlink("news", dir / "files/linked");
    WriteFile(dir / "fido", c.config);
    WriteFile(dir / "bases/04_2026.kvb",
              Crlf({Session, FileLine("NEWS", "one.zip", "bytes of one.zip"),
                    FileLine("MORE", "two.zip", "bytes of two.zip"),
                    FileLine("more", "THREE.ZIP", "bytes of three.zip")}));
    const RunResult clean = Vettrix({"/A", "--files", "--areas=fido", "--strict"});
    EXPECT_EQ(clean.exitCode, 0) << clean.output;
    EXPECT_FALSE(e2e::Exists(dir / "vettrix.log")) << ReadFile(dir / "vettrix.log");

    // A file that no base records is named once, under the first area that holds it.
    WriteFile(dir / "files/news/extra.zip", "not recorded");
    const RunResult extra = Vettrix({"/A", "--files", "--areas=fido", "--strict"});
    EXPECT_EQ(extra.exitCode, 10) << extra.output;
    EXPECT_EQ(ReadFile(dir / "vettrix.log"),
              "File not in any base  #File: files/news/extra.zip\r\n\r\n");
    EXPECT_NE(extra.output.find("\n1 file in the areas is in no base; see vettrix.log\n"),
              std::string::npos)
        << extra.output;
  }
}

// Directories and a file that the checking user may not read, as the system refuses them:
// CI runs as root, who may read anything, so there the check runs as the user nobody.
TEST_F(AreasByFileTest, WhatTheSystemWillNotShowIsAccessDeniedNeverNotFound) {
  if (e2e::UnderEmulator()) {
    GTEST_SKIP() << "the program is started as another user by a command line of the test's";
  }
  SKIP_ON_WINDOWS("POSIX permissions are what refuses the directories");
  const bool asNobody = geteuid() == 0;
  if (asNobody && std::system("command -v setpriv >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "running as root without setpriv: no directory can be refused";
  }
  namespace fs = std::filesystem;
  const std::string secret = "bytes of secret.zip";
  const std::string open = "bytes of open.zip";
  for (const char* area : {"files/locked", "files/shut/area", "files/searchable", "files/open"}) {
    fs::create_directories(dir / area);
    WriteFile(dir / (std::string(area) + "/open.zip"), open);
  }
  WriteFile(dir / "files/open/secret.zip", secret);
  WriteFile(dir / "fido",
            "FileArea LOCKED files/locked\nFileArea SHUT files/shut/area\n"
            "FileArea SEARCH files/searchable\nFileArea OPEN files/open\n");
  const Lines lines = {Session,
                       FileLine("LOCKED", "open.zip", open),
                       FileLine("LOCKED", "other.zip", open),
                       FileLine("SHUT", "open.zip", open),
                       FileLine("SEARCH", "open.zip", open),
                       FileLine("SEARCH", "OPEN.ZIP", open),
                       FileLine("OPEN", "secret.zip", secret),
                       FileLine("OPEN", "open.zip", open)};
  WriteFile(dir / "bases/04_2026.kvb", Crlf(lines));
  // What nobody may do: read or search locked (another's 0700, or no bit at all for its own
  // user), search shut (read only), read searchable (search only), read secret.zip.
  using fs::perms;
  const auto setMode = [&](const char* name, perms mode) { fs::permissions(dir / name, mode); };
  setMode(".", perms::all);
  setMode("bases", perms::all);
  setMode("files/locked", asNobody ? perms::owner_all : perms::none);
  setMode("files/shut", perms::owner_read | perms::group_read | perms::others_read);
  setMode("files/searchable", perms::owner_exec | perms::group_exec | perms::others_exec);
  setMode("files/open/secret.zip", asNobody ? perms::owner_read : perms::none);
  Lines command;
  if (asNobody) command = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  command.push_back(e2e::VettrixPath());
  for (const char* arg : {"/A", "--files", "--areas=fido"}) command.push_back(arg);
  const RunResult run = asNobody ? e2e::Run("setpriv", command, {.workingDirectory = dir.path()})
                                 : e2e::Run(command[0], Lines(command.begin() + 1, command.end()),
                                            {.workingDirectory = dir.path()});
  for (const char* name : {"files/locked", "files/shut", "files/searchable"}) {
    setMode(name, perms::owner_all);
  }
  setMode("files/open/secret.zip", perms::owner_all);
  if (run.exitCode == 126 || run.exitCode == 127) {
    GTEST_SKIP() << "the ordinary user cannot run " << e2e::VettrixPath();
  }
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string base = "BASES\\04_2026.kvb";
  EXPECT_EQ(
      ReadFile(dir / "vettrix.log"),
      Entry("Can't read area directory files/locked: File Access Denied", base, 2, "", lines[1]) +
          Entry("Can't read area directory files/shut/area: File Access Denied", base, 4, "",
                lines[3]) +
          Entry("Can't read file: File Access Denied", base, 6, "OPEN.ZIP", lines[5]) +
          Entry("Can't read file: File Access Denied", base, 7, "SECRET.ZIP", lines[6]) +
          // The sweep cannot list the directory that may only be searched.
          "Can't read area directory: File Access Denied  #File: files/searchable\r\n\r\n");
}

}  // namespace
