// vettrix with the steps of a repair's replace open to the end-to-end tests. The variable
// KV_STOP_AT=<step>:<what>[,<step>:<what>...] makes something happen at a step, as it might in
// real life:
//   step: backup-made, backup-flushed, copy-written, checked, backup-replaced (an earlier
//         backup replaced, --unattended), replaced
//   what: KILL, INT, TERM, HUP, QUIT (the signal comes at that moment), APPEND (another program
//         appends a record to what the base file's name names then), APPEND-EMPTY (the same,
//         a record with an empty description), APPEND-MARK (the same, with a Ctrl-Z in it
//         after its empty description), NOMEM (memory runs out).
// KV_REFUSE=<call>[,<call>...] makes the file system refuse calls as some do: links, rename
// (a rename that must not replace), owner (a change of owner and group), mode (of mode).
// The program the sysop runs has no such seam; only this test build sets the hook.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "checker/vettrix.h"
#include "platform/file_replacement.h"
#include "platform/run_end.h"
#include "platform/testing.h"

namespace {

struct Stop {
  std::string step;
  std::string what;
};
std::vector<Stop> stops;

std::vector<std::string_view> Items(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    items.push_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return items;
}

std::string_view StepName(platform::ReplaceStep step) {
  switch (step) {
    case platform::ReplaceStep::BackupMade:
      return "backup-made";
    case platform::ReplaceStep::BackupFlushed:
      return "backup-flushed";
    case platform::ReplaceStep::CopyWritten:
      return "copy-written";
    case platform::ReplaceStep::Checked:
      return "checked";
    case platform::ReplaceStep::BackupReplaced:
      return "backup-replaced";
    case platform::ReplaceStep::Replaced:
      return "replaced";
  }
  return "";
}

void Happen(const std::string& stopWhat, const std::string& hostPath) {
  if (stopWhat == "APPEND" || stopWhat == "APPEND-EMPTY" || stopWhat == "APPEND-MARK") {
    const std::string record =
        stopWhat == "APPEND"         ? "XYZ late.zip \"Came late\" 1 2:345/6 2:345/6\r\n"
        : stopWhat == "APPEND-EMPTY" ? "XYZ empty.zip \"\" 2 2:345/6 2:345/6\r\n"
                                     : "XYZ mark.zip \"\" 3 \"\x1a\" \"\" 2:345/6\r\n";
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

void AtStep(platform::ReplaceStep step, const std::string& hostPath) {
  for (const Stop& stop : stops) {
    if (StepName(step) == stop.step) Happen(stop.what, hostPath);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* stop = std::getenv("KV_STOP_AT"); stop != nullptr) {
    for (std::string_view item : Items(stop)) {
      const std::size_t colon = item.find(':');
      stops.push_back({std::string(item.substr(0, colon)),
                       colon == std::string_view::npos ? "" : std::string(item.substr(colon + 1))});
    }
    platform::SetReplaceStepHook(AtStep);
  }
  if (const char* refuse = std::getenv("KV_REFUSE"); refuse != nullptr) {
    platform::RefusedCalls refused;
    for (std::string_view call : Items(refuse)) {
      refused.links = refused.links || call == "links";
      refused.renameWithoutReplace = refused.renameWithoutReplace || call == "rename";
      refused.owner = refused.owner || call == "owner";
      refused.mode = refused.mode || call == "mode";
    }
    platform::RefuseCallsForTests(refused);
  }
  return platform::RunProgram(checker::RunVettrix, argc, argv);
}
