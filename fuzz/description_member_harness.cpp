#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "areas/archive_member.h"
#include "areas/description_text.h"
#include "fuzz/harnesses.h"

namespace fuzz {

void DescriptionMember(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  areas::ArchiveInMemory archive(bytes);
  const std::optional<std::string> member = areas::ReadDescriptionMember(archive);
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

}  // namespace fuzz
