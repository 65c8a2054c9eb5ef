#include <windows.h>

#include <bit>

#include "platform/worker_thread.h"

namespace platform {

unsigned ProcessorCount() {
  // The processors of the process's affinity (those of its processor group).
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  SYSTEM_INFO information{};
  GetSystemInfo(&information);
  return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1;
}

}  // namespace platform
