#include <sys/stat.h>

#include "platform/byte_file.h"
#include "platform/entry_facts.h"
#include "platform/host_internal.h"
#include "platform/text_reader.h"

namespace platform {
namespace {

EntryFacts FactsOf(const struct stat& status, std::string hostPath) {
  EntryFacts facts;
  facts.exists = true;
  facts.regular = S_ISREG(status.st_mode);
  facts.symbolicLink = S_ISLNK(status.st_mode);
  facts.device = status.st_dev;
  facts.file = status.st_ino;
  facts.names = status.st_nlink;
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.modified =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  facts.hostPath = std::move(hostPath);
  return facts;
}

}  // namespace

bool EntryFacts::SameEntryAs(const EntryFacts& other) const {
  return exists && other.exists && hostPath == other.hostPath;
}

EntryFacts LookAtEntry(std::string_view dosName) {
  detail::Resolution found = detail::Resolve(dosName);
  struct stat status {};
  if (!found.exists || ::lstat(found.path.c_str(), &status) != 0) {
    EntryFacts missing;
    missing.hostPath = std::move(found.path);
    return missing;
  }
  return FactsOf(status, std::move(found.path));
}

EntryFacts LookThroughEntry(std::string_view dosName) {
  detail::Resolution found = detail::Resolve(dosName);
  struct stat status {};
  if (!found.exists || ::stat(found.path.c_str(), &status) != 0) {
    EntryFacts missing;
    missing.hostPath = std::move(found.path);
    return missing;
  }
  return FactsOf(status, std::move(found.path));
}

EntryFacts LookAtEntryOf(const TextReader& reader) {
  struct stat status {};
  if (reader.fd_ < 0 || ::lstat(reader.path_.c_str(), &status) != 0) return EntryFacts{};
  return FactsOf(status, reader.path_);
}

EntryFacts LookAtOpenFile(const TextReader& reader) {
  struct stat status {};
  if (reader.fd_ < 0 || ::fstat(reader.fd_, &status) != 0) return EntryFacts{};
  return FactsOf(status, reader.path_);
}

EntryFacts LookAtOpenFile(const ByteFile& file) {
  struct stat status {};
  if (file.fd_ < 0 || ::fstat(file.fd_, &status) != 0) return EntryFacts{};
  return FactsOf(status, {});
}

}  // namespace platform
