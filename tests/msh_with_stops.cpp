// msh with the rename by link open to the end-to-end tests, as vettrix_with_stops opens the
// repair's steps:
//   KV_REFUSE=<call>[,<call>...] makes the file system refuse calls as some do: rename (a
//     rename that must not replace, so that msh renames by a link and an unlink), links.
//   KV_STOP_AT=linked:<signal> sends a signal (KILL, INT, TERM, HUP, QUIT) when a rename by
//     link has made the new name and not yet removed the old one.
// The program the sysop runs has no such seam; only this test build sets it.

#include <signal.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/run_end.h"
#include "platform/testing.h"
#include "renamer/msh.h"

namespace {

int signalWhenLinked = 0;

void WhenLinked(const std::string&, const std::string&) {
  if (signalWhenLinked != 0) raise(signalWhenLinked);
}

int SignalNamed(std::string_view name) {
  const struct {
    std::string_view name;
    int number;
  } signals[] = {
      {"KILL", SIGKILL}, {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
  for (const auto& s : signals) {
    if (s.name == name) return s.number;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* stop = std::getenv("KV_STOP_AT"); stop != nullptr) {
    const std::string_view linked = "linked:";
    if (std::string_view(stop).substr(0, linked.size()) == linked) {
      signalWhenLinked = SignalNamed(std::string_view(stop).substr(linked.size()));
      platform::SetRenameByLinkHook(WhenLinked);
    }
  }
  if (const char* refuse = std::getenv("KV_REFUSE"); refuse != nullptr) {
    const std::string_view calls = refuse;
    platform::RefusedCalls refused;
    refused.renameWithoutReplace = calls.find("rename") != std::string_view::npos;
    refused.links = calls.find("links") != std::string_view::npos;
    platform::RefuseCallsForTests(refused);
  }
  return platform::RunProgram(renamer::RunMsh, argc, argv);
}
