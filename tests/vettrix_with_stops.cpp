// vettrix with the steps of a repair's replace open to the end-to-end tests. The variable
// KV_STOP_AT=<step>:<what> makes something happen at one step, as it might in real life:
//   step: backup-made, backup-flushed, copy-written, replaced
//   what: KILL, INT, TERM, HUP, QUIT (the signal comes at that moment), APPEND (another program
//         appends a record to the base file), NOMEM (memory runs out).
// The program the sysop runs has no such seam; only this test build sets the hook.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "checker/vettrix.h"
#include "platform/file_replacement.h"
#include "platform/run_end.h"

namespace {

std::string stopStep;
std::string stopWhat;

std::string_view StepName(platform::ReplaceStep step) {
  switch (step) {
    case platform::ReplaceStep::BackupMade:
      return "backup-made";
    case platform::ReplaceStep::BackupFlushed:
      return "backup-flushed";
    case platform::ReplaceStep::CopyWritten:
      return "copy-written";
    case platform::ReplaceStep::Replaced:
      return "replaced";
  }
  return "";
}

void AtStep(platform::ReplaceStep step, const std::string& hostPath) {
  if (StepName(step) != stopStep) return;
  if (stopWhat == "APPEND") {
    const std::string record = "XYZ late.zip \"Came late\" 1 2:345/6 2:345/6\r\n";
    const int fd = open(hostPath.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0 || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
      _exit(99);
    }
    close(fd);
  } else if (stopWhat == "NOMEM") {
    throw std::bad_alloc();
  } else {
    const struct {
      const char* name;
      int number;
    } signals[] = {
        {"KILL", SIGKILL}, {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
    for (const auto& s : signals) {
      if (stopWhat == s.name) raise(s.number);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* stop = std::getenv("KV_STOP_AT"); stop != nullptr) {
    const std::string_view text(stop);
    const std::size_t colon = text.find(':');
    stopStep = text.substr(0, colon);
    stopWhat = colon == std::string_view::npos ? "" : text.substr(colon + 1);
    platform::SetReplaceStepHook(AtStep);
  }
  return platform::RunProgram(checker::RunVettrix, argc, argv);
}
