#include "areas/fidoconfig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>

namespace areas {
namespace {

using namespace std::string_view_literals;

// Files and an environment held in memory.
class MemorySource : public ConfigSource {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> environment;

  // The names of one file: a name's identity is the name it stands for (itself by default).
  std::map<std::string, std::string> sameAs;

  platform::DosError Read(const std::string& name, std::size_t mostBytes, std::string& bytes,
                          std::string& identity) override {
    const auto same = sameAs.find(name);
    identity = same == sameAs.end() ? name : same->second;
    const auto found = files.find(identity);
    if (found == files.end()) return platform::DosFileNotFound;
    if (found->second.size() > mostBytes) return platform::DosInvalidFormat;
    bytes = found->second;
    return platform::DosOk;
  }
  std::optional<std::string> Environment(const std::string& name) override {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
};

// The areas read, as "tag=path" ("tag=passthrough"; " -nodiz" after an area with that
// option), joined by ";".
std::string AreasOf(const AreaConfig& config) {
  std::string listed;
  for (const FileArea& area : config.areas) {
    if (!listed.empty()) listed += ";";
    listed += area.tag + "=" + (area.passthrough ? std::string("passthrough") : area.path);
    if (area.noDiz) listed += " -nodiz";
  }
  return listed;
}

std::variant<AreaConfig, ConfigFailure> ReadOne(std::string_view text,
                                                std::map<std::string, std::string> env = {}) {
  MemorySource source;
  source.files["/etc/fido/config"] = std::string(text);
  source.environment = std::move(env);
  return ReadFidoConfig("/etc/fido/config", ReaderFacts{"UNIX"}, source);
}

struct ReadCase {
  const char* name;
  const char* text;
  const char* areas;
};

const ReadCase kReadCases[] = {
    {"file areas alone", "FileArea NEWS /srv/news\nFileArea NODEDIFF /srv/nodediff\n",
     "NEWS=/srv/news;NODEDIFF=/srv/nodediff"},
    {"keywords in any case, the tag as written", "filearea MyArea /a\nFILEAREA other /b -p 1\n",
     "MyArea=/a;other=/b"},
    {"passthrough in any case", "FileArea PASS PassThrough 2:5020/1\n", "PASS=passthrough"},
    {"options and links after the path", "FileArea A /srv/a 2:5020/1 -sendorig 2:5020/2\n",
     "A=/srv/a"},
    {"-nodiz in any case among the options",
     "FileArea A /srv/a 2:5020/1 -NoDiz 2:5020/2\nFileArea B /srv/b -sendorig\n",
     "A=/srv/a -nodiz;B=/srv/b"},
    {"a quoted path", "FileArea A \"/srv/my files\"\n", "A=/srv/my files"},
    {"other keywords passed over", "Address 2:5020/1\nEchoArea X /x\nFileArea A /a\n", "A=/a"},
    {"CR LF line ends", "FileArea A /a\r\nFileArea B /b\r\n", "A=/a;B=/b"},
    {"comments at the start and between blanks",
     "# FileArea X /x\n  # FileArea Y /y\nFileArea A /a # the news\nFileArea B /b#c\n",
     "A=/a;B=/b#c"},
    {"commentChar", "commentChar ;\n; FileArea X /x\n# is no comment now\nFileArea A /a ; c\n",
     "A=/a"},
    {"a continued line", "FileArea A \\\n  /srv/a\n", "A=/srv/a"},
    {"a path ending in a backslash is not continued", "FileArea A C:\\files\\\nFileArea B /b\n",
     "A=C:\\files\\;B=/b"},
    {"set and a variable", "set BASE=/srv/fido\nFileArea A [BASE]/a\n", "A=/srv/fido/a"},
    {"a variable in any case", "set Base=/srv\nFileArea A [BASE]/a\n", "A=/srv/a"},
    {"a quoted value", "set BASE=\"/srv/my fido\"\nFileArea A \"[BASE]/a\"\n", "A=/srv/my fido/a"},
    {"a variable unset again", "set X=1\nset X=\nifdef X\nFileArea A /a\nendif\n", ""},
    {"the environment behind set", "FileArea A [FIDOHOME]/a\n", "A=/home/fido/a"},
    {"an unknown variable is empty", "FileArea A /x[NONE]/a\n", "A=/x/a"},
    {"[OS] is UNIX", "if [OS]==UNIX\nFileArea A /a\nelse\nFileArea A C:\\a\nendif\n", "A=/a"},
    {"[module] is htick",
     "if [module]==hpt\nFileArea X /x\nelseif [module]==htick\nFileArea A /a\nendif\n", "A=/a"},
    {"== ignores case", "if [module]==HTICK\nFileArea A /a\nendif\n", "A=/a"},
    {"!=", "if [OS]!=WIN\nFileArea A /a\nendif\nif [OS]!=UNIX\nFileArea B /b\nendif\n", "A=/a"},
    {"=~ and !~ take wildcards",
     "if [module]=~h*k\nFileArea A /a\nendif\nif [module]!~hp?\nFileArea B /b\nendif\n",
     "A=/a;B=/b"},
    {"if not", "if not [OS]==WIN\nFileArea A /a\nendif\n", "A=/a"},
    {"ifdef and ifndef",
     "ifdef FIDOHOME\nFileArea A /a\nendif\nifndef FIDOHOME\nFileArea X /x\nendif\n"
     "ifndef NOPE\nFileArea B /b\nendif\n",
     "A=/a;B=/b"},
    {"a bare value", "if 1\nFileArea A /a\nendif\nif off\nFileArea X /x\nendif\n", "A=/a"},
    {"else after a branch taken",
     "if 1\nFileArea A /a\nelseif 1\nFileArea X /x\nelse\n"
     "FileArea Y /y\nendif\n",
     "A=/a"},
    {"nested conditionals",
     "if 0\nif 1\nFileArea X /x\nelse\nFileArea Y /y\nendif\nelse\nif 1\nFileArea A /a\n"
     "endif\nendif\n",
     "A=/a"},
    {"a backticked line is passed over", "FileArea X `cat /etc/x`\nFileArea A /a\n", "A=/a"},
    {"a backticked condition is false",
     "if `uname`==Linux\nFileArea X /x\nelse\n"
     "FileArea A /a\nendif\n",
     "A=/a"},
    {"backticks in a branch not taken", "if 0\nFileArea X `x`\nendif\nFileArea A /a\n", "A=/a"},
};

TEST(FidoConfig, ReadsTheFileAreas) {
  for (const ReadCase& c : kReadCases) {
    const auto read = ReadOne(c.text, {{"FIDOHOME", "/home/fido"}});
    if (!std::holds_alternative<AreaConfig>(read)) {
      ADD_FAILURE() << c.name << ": " << FailureText(std::get<ConfigFailure>(read));
      continue;
    }
    EXPECT_EQ(AreasOf(std::get<AreaConfig>(read)), c.areas) << c.name;
  }
}

struct RefusedCase {
  const char* name;
  std::string_view text;  // a NUL byte in it is written as a literal of string_view
  const char* failure;
};

const RefusedCase kRefusedCases[] = {
    {"a FileArea without a path", "FileArea A /a\nFileArea B\n",
     "/etc/fido/config:2: FileArea needs an area tag and a path"},
    {"a tag defined twice", "FileArea A /a\nFileArea a /b\n",
     "/etc/fido/config:2: the area a is defined twice (first at /etc/fido/config:1)"},
    {"else without if", "FileArea A /a\nelse\n", "/etc/fido/config:2: else without if"},
    {"endif without if", "endif\n", "/etc/fido/config:1: endif without if"},
    {"a second else", "if 1\nelse\nelse\nendif\n", "/etc/fido/config:3: else without if"},
    {"if without endif", "FileArea A /a\nif 1\n", "/etc/fido/config:2: if without endif"},
    {"commentChar of two characters", "commentChar ##\n",
     "/etc/fido/config:1: commentChar takes one character"},
    {"an include that is not there", "\n\ninclude areas\n",
     "/etc/fido/config:3: include /etc/fido/areas: cannot read it: File Not Found"},
    {"a NUL byte in a path", "FileArea A /a\nFileArea B /b\0/c\n"sv,
     "/etc/fido/config:2: the line holds a NUL byte"},
    {"a NUL byte in a comment", "# \0\nFileArea A /a\n"sv,
     "/etc/fido/config:1: the line holds a NUL byte"},
    {"a NUL byte in a branch not taken", "if 0\nFileArea A /\0\nendif\n"sv,
     "/etc/fido/config:2: the line holds a NUL byte"},
    // Eight bytes doubled by each line: line 13 gives 32 KiB, line 14 would hold "A=" and 64 KiB.
    {"a variable that doubles itself",
     "set A=12345678\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\n"
     "set A=[A][A]\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\n"
     "set A=[A][A]\nset A=[A][A]\nset A=[A][A]\nset A=[A][A]\n",
     "/etc/fido/config:14: the line is longer than 64 KiB with its variables replaced"},
    {"an environment variable too long for its line", "FileArea A /a\nFileArea B [HUGE]\n",
     "/etc/fido/config:2: the line is longer than 64 KiB with its variables replaced"},
    {"a condition too long", "set A=[HALF]\nif [A][A]x==x\nendif\n",
     "/etc/fido/config:2: the line is longer than 64 KiB with its variables replaced"},
    {"an elseif too long", "set A=[HALF]\nif 0\nelseif [A][A]x==x\nendif\n",
     "/etc/fido/config:3: the line is longer than 64 KiB with its variables replaced"},
};

TEST(FidoConfig, RefusesAMalformedFileNamingFileAndLine) {
  for (const RefusedCase& c : kRefusedCases) {
    const auto read = ReadOne(c.text, {{"HUGE", std::string(kMostLineBytes + 1, 'x')},
                                       {"HALF", std::string(kMostLineBytes / 2, 'x')}});
    if (!std::holds_alternative<ConfigFailure>(read)) {
      ADD_FAILURE() << c.name << ": read without a failure";
      continue;
    }
    EXPECT_EQ(FailureText(std::get<ConfigFailure>(read)), c.failure) << c.name;
  }
}

TEST(FidoConfig, AnUnreadableFileIsNamed) {
  MemorySource source;
  const auto read = ReadFidoConfig("/nowhere/config", ReaderFacts{"UNIX"}, source);
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(read));
  EXPECT_EQ(FailureText(std::get<ConfigFailure>(read)),
            "/nowhere/config: cannot read it: File Not Found");
}

TEST(FidoConfig, IncludesRelativeToTheIncludingFileAndAbsolute) {
  MemorySource source;
  source.files["/etc/fido/config"] =
      "set ROOT=/srv\ninclude sub/areas\ninclude /opt/more\n"
      "FileArea LAST /last\n";
  source.files["/etc/fido/sub/areas"] = "FileArea A [ROOT]/a\ninclude deeper\n";
  source.files["/etc/fido/sub/deeper"] = "FileArea B /b\n";
  source.files["/opt/more"] = "FileArea C /c\n";
  const auto read = ReadFidoConfig("/etc/fido/config", ReaderFacts{"UNIX"}, source);
  ASSERT_TRUE(std::holds_alternative<AreaConfig>(read))
      << FailureText(std::get<ConfigFailure>(read));
  const AreaConfig& config = std::get<AreaConfig>(read);
  EXPECT_EQ(AreasOf(config), "A=/srv/a;B=/b;C=/c;LAST=/last");
  EXPECT_EQ(config.areas[1].file, "/etc/fido/sub/deeper");
  EXPECT_EQ(config.areas[1].line, 1);
}

TEST(FidoConfig, AnIncludeLoopIsAnErrorNotAHang) {
  MemorySource source;
  source.files["/etc/fido/config"] = "include a\n";
  source.files["/etc/fido/a"] = "FileArea A /a\n\ninclude b\n";
  source.files["/etc/fido/b"] = "include a\n";
  const auto read = ReadFidoConfig("/etc/fido/config", ReaderFacts{"UNIX"}, source);
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(read));
  EXPECT_EQ(FailureText(std::get<ConfigFailure>(read)),
            "/etc/fido/b:1: include /etc/fido/a: included again from within itself");
}

TEST(FidoConfig, AFileThatIncludesItselfIsALoop) {
  const auto read = ReadOne("include config\n");
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(read));
  EXPECT_EQ(FailureText(std::get<ConfigFailure>(read)),
            "/etc/fido/config:1: include /etc/fido/config: included again from within itself");
}

TEST(FidoConfig, EachBacktickedLineGivesOneWarningNamingFileAndLine) {
  const auto read =
      ReadOne("FileArea A /a\nFileArea X `ls`\nif `uname`==x\nendif\nif 0\nset Y=`y`\nendif\n");
  ASSERT_TRUE(std::holds_alternative<AreaConfig>(read));
  const AreaConfig& config = std::get<AreaConfig>(read);
  ASSERT_EQ(config.warnings.size(), 2u);
  EXPECT_EQ(config.warnings[0],
            "/etc/fido/config:2: a value in backticks is never run: the line is passed over");
  EXPECT_EQ(config.warnings[1],
            "/etc/fido/config:3: a value in backticks is never run: the "
            "condition is taken as false");
}

TEST(FidoConfig, AContinuedLineKeepsTheNumberOfItsFirstLine) {
  const auto read = ReadOne("\nFileArea A \\\n /a\nFileArea\n");
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(read));
  EXPECT_EQ(std::get<ConfigFailure>(read).line, 4);
}

TEST(FidoConfig, TheOsOfWindowsIsWin) {
  MemorySource source;
  source.files["C:\\fido\\config"] = "if [OS]==WIN\nFileArea A C:\\files\\a\nendif\n";
  const auto read = ReadFidoConfig("C:\\fido\\config", ReaderFacts{"WIN"}, source);
  ASSERT_TRUE(std::holds_alternative<AreaConfig>(read));
  EXPECT_EQ(AreasOf(std::get<AreaConfig>(read)), "A=C:\\files\\a");
}

TEST(FidoConfig, AnIncludeLoopIsFoundByTheFileHoweverItsNameIsSpelled) {
  // The source gives one identity for every name of a file, as the host gives its device and
  // number.
  MemorySource source;
  source.files["/etc/fido/config"] = "include ./config\n";
  source.sameAs["/etc/fido/./config"] = "/etc/fido/config";
  const auto read = ReadFidoConfig("/etc/fido/config", ReaderFacts{"UNIX"}, source);
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(read));
  EXPECT_EQ(FailureText(std::get<ConfigFailure>(read)),
            "/etc/fido/config:1: include /etc/fido/./config: included again from within itself");
}

TEST(FidoConfig, TheFilesTogetherAreBoundedAsOneFileIs) {
  MemorySource source;
  const std::string comments = "# " + std::string(kMostConfigBytes / 2, 'x') + "\n";
  source.files["/etc/fido/config"] = comments + "include a\ninclude a\n";
  source.files["/etc/fido/a"] = comments;
  const auto read = ReadFidoConfig("/etc/fido/config", ReaderFacts{"UNIX"}, source);
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(read));
  EXPECT_EQ(FailureText(std::get<ConfigFailure>(read)),
            "/etc/fido/config:2: include /etc/fido/a: the configuration's files are longer than "
            "16 MiB together");
  // One file alone over the bound is refused as the file system's own fault, as it was.
  source.files["/etc/fido/config"] = std::string(kMostConfigBytes + 1, '\n');
  const auto alone = ReadFidoConfig("/etc/fido/config", ReaderFacts{"UNIX"}, source);
  ASSERT_TRUE(std::holds_alternative<ConfigFailure>(alone));
  EXPECT_EQ(FailureText(std::get<ConfigFailure>(alone)),
            "/etc/fido/config: cannot read it: Error In Format");
}

TEST(FidoConfig, ALineOfExactlyTheBoundIsRead) {
  const std::string path = "/" + std::string(kMostLineBytes - 3, 'p');
  const auto read = ReadOne("set P=" + path + "\nFileArea A [P]\n");
  ASSERT_TRUE(std::holds_alternative<AreaConfig>(read))
      << FailureText(std::get<ConfigFailure>(read));
  EXPECT_EQ(std::get<AreaConfig>(read).areas[0].path, path);
}

}  // namespace
}  // namespace areas
