#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dos_error.h"

// The file areas of a FidoNet configuration in the common format of the Linux tossers
// (fidoconfig). Read of it is what the areas need, by the format's own rules: FileArea lines,
// include, set and [VAR], the conditionals, commentChar, comments and continued lines. Every
// other keyword is passed over: the tosser, not we, reports what it does not know. A file of
// FileArea lines alone is a configuration too.
//
// The reader is pure: it reads files and the environment through the ConfigSource it is given.

namespace areas {

// One FileArea line: FileArea <tag> <path> [<uplink>] [options] [<downlinks>].
struct FileArea {
  std::string tag;           // as written
  std::string path;          // as written, variables replaced; empty for a passthrough area
  bool passthrough = false;  // the path was "passthrough": the area keeps no files
  std::string file;          // where it was defined
  int line = 0;
  bool noDiz = false;  // the option -nodiz: no description is read from its archives
};

struct AreaConfig {
  std::vector<FileArea> areas;  // in the order defined
  // Lines passed over that the user should hear of: "<file>:<line>: <what>".
  std::vector<std::string> warnings;
  // Every file read, the main one first, by the name it was read by.
  std::vector<std::string> files;
};

// Why a configuration could not be read: the file and line concerned (line 0: the file as a
// whole), and what is wrong.
struct ConfigFailure {
  std::string file;
  int line = 0;
  std::string message;
};

// "<file>:<line>: <message>", or "<file>: <message>" for line 0.
std::string FailureText(const ConfigFailure& failure);

// What the configuration may hold: all its files together, the includes counted each time
// they are read, and one line once its variables are replaced. Far beyond any real
// configuration, short of what a device that never ends, a file included over and over or a
// variable set to itself twice would take.
constexpr std::size_t kMostConfigBytes = 16 * 1024 * 1024;
constexpr std::size_t kMostLineBytes = 64 * 1024;

// What the reader reads through.
class ConfigSource {
 public:
  virtual ~ConfigSource() = default;
  // The bytes of the file name, and a key that every name of that file shares however it is
  // spelled (to find an include loop). A file longer than mostBytes gives DosInvalidFormat,
  // without more than mostBytes of it ever held. Gives a DOS error number.
  virtual platform::DosError Read(const std::string& name, std::size_t mostBytes,
                                  std::string& bytes, std::string& identity) = 0;
  // The environment variable name, none when unset.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
};

// The variables the reader sets before the first line: [OS] and [module].
struct ReaderFacts {
  std::string os;                // "UNIX" on Linux, "WIN" on Windows
  std::string module = "htick";  // file areas are the file ticker's
};

// Reads the configuration fileName and what it includes.
std::variant<AreaConfig, ConfigFailure> ReadFidoConfig(const std::string& fileName,
                                                       const ReaderFacts& facts,
                                                       ConfigSource& source);

// The value of [OS] on this host.
std::string_view HostOsName();

}  // namespace areas
