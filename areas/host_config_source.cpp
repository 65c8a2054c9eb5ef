#include "areas/host_config_source.h"

#include <array>
#include <cstddef>

#include "platform/byte_file.h"
#include "platform/dos_name.h"
#include "platform/environment.h"

namespace areas {

namespace {

// A configuration is text of some kilobytes; a name that leads to a device that never ends
// must not take the run's memory.
constexpr std::size_t kMostConfigBytes = 16 * 1024 * 1024;

class HostConfigSource : public ConfigSource {
 public:
  platform::DosError Read(const std::string& name, std::string& bytes,
                          std::string& identity) override {
    platform::ByteFile file;
    if (const platform::DosError opened = file.Open(name); opened != platform::DosOk) {
      return opened;
    }
    std::array<char, 64 * 1024> piece;
    for (;;) {
      platform::DosError error = platform::DosOk;
      const long long got = file.Read(piece.data(), piece.size(), error);
      if (got < 0) return error;
      if (got == 0) break;
      const auto count = static_cast<std::size_t>(got);
      if (bytes.size() + count > kMostConfigBytes) return platform::DosInvalidFormat;
      bytes.append(piece.data(), count);
    }
    identity = platform::HostPath(name);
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
