#include "platform/host_system.h"

namespace platform {

std::string_view HostSystemName() { return "Linux"; }

}  // namespace platform
