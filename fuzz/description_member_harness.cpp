#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "areas/archive_library.h"
#include "areas/archive_member.h"
#include "areas/description_text.h"
#include "fuzz/harnesses.h"

namespace fuzz {

void DescriptionMember(const areas::ArchiveLibrary& library, const std::uint8_t* data,
                       std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  areas::ArchiveInMemory archive(bytes);
  const std::optional<std::string> member = areas::ReadDescriptionMember(library, archive).bytes;
  if (!member) return;
  if (member->size() > areas::MostMemberBytes) std::abort();
  // What the repair would put in the line: short, one line, no quote to end the field early.
  const std::string text = areas::DescriptionText(*member, areas::MostDescriptionLength);
  if (text.size() > areas::MostDescriptionLength) std::abort();
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || byte < ' ' || byte == 127) std::abort();
  }
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) std::abort();
}

areas::ArchiveLibrary LoadArchiveLibraryOrAbort() {
  auto loaded = areas::ArchiveLibrary::Load();
  if (auto* failure = std::get_if<platform::LoadFailure>(&loaded)) {
    std::fprintf(stderr, "%s cannot be loaded: %s\n", areas::ArchiveLibraryName,
                 failure->reason.c_str());
    std::abort();
  }
  return std::move(std::get<areas::ArchiveLibrary>(loaded));
}

}  // namespace fuzz
