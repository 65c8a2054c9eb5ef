#include "areas/host_config_source.h"

#include <array>
#include <cstddef>

#include "platform/byte_reader.h"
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
    platform::ByteReader reader;
    if (const platform::DosError opened = reader.Open(name); opened != platform::DosOk) {
      return opened;
    }
    std::array<char, 64 * 1024> piece;
    for (;;) {
      std::size_t got = 0;
      if (const platform::DosError read = reader.Read(piece, got); read != platform::DosOk) {
        return read;
      }
      if (got == 0) break;
      if (bytes.size() + got > kMostConfigBytes) return platform::DosInvalidFormat;
      bytes.append(piece.data(), got);
    }
    identity = platform::HostPath(name);
    return reader.Close();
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
