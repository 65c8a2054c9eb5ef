#include "platform/environment.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> EnvironmentValue(std::string_view name) {
  // getenv is the C run time's on both hosts; the programs never change their environment, so
  // reading it from several threads is safe.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace platform
