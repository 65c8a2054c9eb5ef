#include <dlfcn.h>

#include <utility>

#include "platform/host_internal.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

// The loader's words for the call that just failed.
LoadFailure LoaderFailure() {
  const char* reason = dlerror();
  return {reason != nullptr ? reason : "the loader gives no reason"};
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
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return LoaderFailure();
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
