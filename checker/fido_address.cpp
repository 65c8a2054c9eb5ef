#include "checker/fido_address.h"

#include <cstdint>

#include "text/strings.h"
#include "text/text.h"

namespace checker {

namespace {

bool IsAddressDelimiter(char c) { return c == ':' || c == '/' || c == '.'; }

// Reads the address one run at a time: a run of delimiters, then a run of other characters.
// Each run is cut to 255 characters, as a split cuts its fields and separators.
class AddressRuns {
 public:
  explicit AddressRuns(std::string_view address) : rest_(address) {}

  std::string_view Separator() { return Run(true); }
  std::string_view Part() { return Run(false); }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view Run(bool delimiters) {
    std::size_t n = 0;
    while (n < rest_.size() && IsAddressDelimiter(rest_[n]) == delimiters) ++n;
    const std::string_view run = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return run.substr(0, text::MaxTextLength);
  }

  std::string_view rest_;
};

bool IsNumber(std::string_view part) {
  std::int16_t value = 0;
  return text::TextToInt16(part, value);
}

}  // namespace

bool IsFidoAddress(std::string_view address) {
  AddressRuns runs(address);
  runs.Separator();  // what stands before the zone is not looked at
  if (!IsNumber(runs.Part()) || runs.Separator() != ":") return false;
  if (!IsNumber(runs.Part()) || runs.Separator() != "/") return false;
  if (!IsNumber(runs.Part())) return false;
  // After the node: nothing but delimiters, or "." and the point (what follows is not looked
  // at).
  const std::string_view beforePoint = runs.Separator();
  if (runs.AtEnd()) return true;
  return beforePoint == "." && IsNumber(runs.Part());
}

}  // namespace checker
