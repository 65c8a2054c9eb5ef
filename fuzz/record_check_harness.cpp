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

    if (checker::ErrorCount < faults) {
      std::fprintf(stderr, "broken invariant: the error count went back\n");
      std::abort();
    }
    faults = checker::ErrorCount;
  }
  platform::console::TakeCaptured();
}

}  // namespace fuzz
