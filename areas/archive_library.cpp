#include "areas/archive_library.h"

#include <utility>

namespace areas {

#if KV_ARCHIVE_LINKED
// Linked in: the functions are the program's own (a static program loads no library).
struct ArchiveLibrary::Holder {};

std::variant<ArchiveLibrary, platform::LoadFailure> ArchiveLibrary::Load(const std::string&) {
  ArchiveFunctions functions;
#define KV_ARCHIVE_LINKED_FUNCTION(name) functions.name = &::name;
  KV_ARCHIVE_FUNCTIONS(KV_ARCHIVE_LINKED_FUNCTION)
#undef KV_ARCHIVE_LINKED_FUNCTION
  return ArchiveLibrary(functions, nullptr);
}
#else
struct ArchiveLibrary::Holder {
  platform::SharedLibrary library;
};

std::variant<ArchiveLibrary, platform::LoadFailure> ArchiveLibrary::Load(const std::string& name) {
  auto holder = std::make_unique<Holder>();
  if (std::optional<platform::LoadFailure> failure = holder->library.Open(name)) {
    return std::move(*failure);
  }
  ArchiveFunctions functions;
  platform::LoadFailure failure;
  // Each function's address, cast back to the type libarchive's header gives it.
#define KV_ARCHIVE_LOADED_FUNCTION(name)                                                      \
  functions.name = reinterpret_cast<decltype(&::name)>(holder->library.Find(#name, failure)); \
  if (functions.name == nullptr) return failure;
  KV_ARCHIVE_FUNCTIONS(KV_ARCHIVE_LOADED_FUNCTION)
#undef KV_ARCHIVE_LOADED_FUNCTION
  return ArchiveLibrary(functions, std::move(holder));
}
#endif

ArchiveLibrary::ArchiveLibrary(ArchiveFunctions functions, std::unique_ptr<Holder> holder)
    : functions_(functions), holder_(std::move(holder)) {}

// A library moved from keeps no function that its new holder may unload.
ArchiveLibrary::ArchiveLibrary(ArchiveLibrary&& other) noexcept
    : functions_(std::exchange(other.functions_, {})), holder_(std::move(other.holder_)) {}

ArchiveLibrary& ArchiveLibrary::operator=(ArchiveLibrary&& other) noexcept {
  functions_ = std::exchange(other.functions_, {});
  holder_ = std::move(other.holder_);
  return *this;
}
ArchiveLibrary::~ArchiveLibrary() = default;

}  // namespace areas
