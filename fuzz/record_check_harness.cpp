#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "checker/scan.h"
#include "checker/settings.h"
#include "fuzz/harnesses.h"
#include "platform/console.h"
#include "text/fields.h"
#include "text/text_file.h"

namespace fuzz {

// Whole lines through the checks, as the run loop gives them: the check log goes to the
// working directory (run.sh starts each target in a scratch one) and the console to memory.
void RecordCheck(const std::uint8_t* data, std::size_t size) {
  static bool started = false;
  if (!started) {
    platform::console::CaptureForTests();
    started = true;
  }
  text::StartTextUnit();
  checker::ResetRunSettings();
  checker::ResetFileCounters();
  text::KeepQuotes = true;
  checker::FirstFault = true;
  checker::QuietNoCrc = size > 0 && (data[0] & 1) != 0;

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::int32_t faults = 0;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    checker::CurrentLine = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    ++text::LineCount;
    checker::CheckCurrentLine();

    // The address checks split in between; the line's own fields must have survived them.
    // (An empty line is passed over unsplit.)
    if (checker::CurrentLine.Empty()) continue;
    std::string fields[21];
    for (int i = 0; i <= 20; ++i) fields[i] = text::Fields[i].Str();
    text::SplitFields(checker::CurrentLine.View(), true);
    for (int i = 0; i <= 20; ++i) {
      if (fields[i] != text::Fields[i].View()) {
        std::fprintf(stderr, "broken invariant: fields of the line changed by its checks\n");
        std::abort();
      }
    }
    if (checker::ErrorCount < faults || text::SavedFieldsDepth() != 0) {
      std::fprintf(stderr, "broken invariant: error count or saved fields\n");
      std::abort();
    }
    faults = checker::ErrorCount;
  }
  platform::console::TakeCaptured();
}

}  // namespace fuzz
