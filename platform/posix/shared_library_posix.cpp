#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/host_internal.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

// More than any segment of a library that the programs load (libicudata's, the largest of
// libarchive's dependencies, is some 30 MiB).
constexpr std::size_t kSegmentProbe = 64 * 1024 * 1024;

// Whether the address space has no room left for a mapping of bytes (a limit such as ulimit
// -v reached): reserved and given back at once, nothing of it touched.
bool AddressSpaceFull(std::size_t bytes) {
  void* const probe =
      mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return errno == ENOMEM;
  munmap(probe, bytes);
  return false;
}

// The loader's words for the call that just failed; errorAfter is errno as the call left it.
// The loader tells its kinds of failure apart in its words alone, and glibc's leave errno
// cleared: a failed allocation of its own says "out of memory", some failed calls end with
// errno's text ("Cannot allocate memory"), and a segment that mmap refused says "failed to map
// segment from shared object" whatever the reason. That one is taken for memory where the
// address space has no room for a segment either (and not where a mount refuses to run what it
// holds, the other reason mmap gives).
LoadFailure LoaderFailure(int errorAfter) {
  const char* words = dlerror();
  LoadFailure failure{words != nullptr ? words : "the loader gives no reason"};
  const std::string_view reason = failure.reason;
  const bool segmentNotMapped = reason.find("failed to map segment") != std::string_view::npos;
  failure.outOfMemory = errorAfter == ENOMEM ||
                        reason.find(std::strerror(ENOMEM)) != std::string_view::npos ||
                        reason.find("out of memory") != std::string_view::npos ||
                        (segmentNotMapped && AddressSpaceFull(kSegmentProbe));
  return failure;
}

}  // namespace

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::optional<LoadFailure> SharedLibrary::Open(const std::string& name) {
  if (handle_ != nullptr) dlclose(std::exchange(handle_, nullptr));
  if (detail::SharedLibrariesRefused()) return LoadFailure{name + ": refused by a test"};
  errno = 0;
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return LoaderFailure(errno);
  return std::nullopt;
}

SharedLibrary::Function SharedLibrary::Find(const std::string& name, LoadFailure& failure) const {
  if (handle_ == nullptr) {
    failure = {name + ": no library is loaded"};
    return nullptr;
  }
  dlerror();  // a null address can be a symbol's own; only the loader's error tells
  void* const address = dlsym(handle_, name.c_str());
  if (const char* reason = dlerror(); reason != nullptr) {
    failure = {reason};
    return nullptr;
  }
  if (address == nullptr) {
    failure = {name + ": the library holds it as null"};
    return nullptr;
  }
  // POSIX has dlsym give a function's address as a void*, convertible to its type.
  return reinterpret_cast<Function>(address);
}

}  // namespace platform
