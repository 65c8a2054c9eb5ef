#include "areas/host_config_source.h"

#include <array>
#include <cstddef>

#include "platform/byte_file.h"
#include "platform/entry_facts.h"
#include "platform/environment.h"

namespace areas {

namespace {

class HostConfigSource : public ConfigSource {
 public:
  platform::DosError Read(const std::string& name, std::size_t mostBytes, std::string& bytes,
                          std::string& identity) override {
    platform::ByteFile file;
    if (const platform::DosError opened = file.Open(name); opened != platform::DosOk) {
      return opened;
    }
    // The file itself, not the name: "./c", "sub/../c" and a link to c are all c.
    const platform::EntryFacts opened = platform::LookAtOpenFile(file);
    if (!opened.exists) return platform::DosReadFault;
    identity = std::to_string(opened.device) + ":" + std::to_string(opened.file);
    std::array<char, 64 * 1024> piece;
    for (;;) {
      platform::DosError error = platform::DosOk;
      const long long got = file.Read(piece.data(), piece.size(), error);
      if (got < 0) return error;
      if (got == 0) break;
      const auto count = static_cast<std::size_t>(got);
      if (count > mostBytes - bytes.size()) return platform::DosInvalidFormat;
      bytes.append(piece.data(), count);
    }
    return file.Close();
  }

  std::optional<std::string> Environment(const std::string& name) override {
    return platform::EnvironmentValue(name);
  }
};

}  // namespace

std::variant<AreaConfig, ConfigFailure> ReadAreaConfiguration(const std::string& fileName) {
  HostConfigSource source;
  return ReadFidoConfig(fileName, ReaderFacts{std::string(HostOsName())}, source);
}

}  // namespace areas
