#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/host_internal.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

// The loader's words for the call that just failed; errorAfter is errno as the call left it.
// The loader tells no kind of failure apart but in its words: glibc's end with the text of the
// errno of the call of its own that failed ("failed to map segment from shared object: Cannot
// allocate memory"), and a failed allocation of its own says "out of memory". errno itself is
// looked at too, for a loader that leaves it telling and its words not.
LoadFailure LoaderFailure(int errorAfter) {
  const char* words = dlerror();
  LoadFailure failure{words != nullptr ? words : "the loader gives no reason"};
  const std::string_view reason = failure.reason;
  failure.outOfMemory = errorAfter == ENOMEM ||
                        reason.find(std::strerror(ENOMEM)) != std::string_view::npos ||
                        reason.find("out of memory") != std::string_view::npos;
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
