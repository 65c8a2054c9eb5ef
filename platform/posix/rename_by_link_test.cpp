// The rename by link, where the file system refuses a rename that must not replace. Each case
// runs in a child process: the fallback holds the ending signals, which makes the process's
// wake timer, and a child forked after that would inherit the record of a timer it lacks.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/ending_signals.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/test_support.h"
#include "platform/testing.h"

namespace platform {
namespace {

using fixture::Names;
using fixture::ReadFile;
using fixture::RunInChild;
using fixture::TempDir;
using fixture::WriteFile;

using Listing = std::vector<std::string>;

// The step at which a child's check first failed (0: none): each check is numbered.
class Steps {
 public:
  void Check(bool holds) {
    ++step_;
    if (!holds && failed_ == 0) failed_ = step_;
  }
  int Failed() const { return failed_; }

 private:
  int step_ = 0;
  int failed_ = 0;
};

TEST(RenameByLink, MovesAndNeverReplaces) {
  TempDir dir;
  WriteFile(dir / "a.txt", "A");
  WriteFile(dir / "b.txt", "B");
  const int failedStep = RunInChild([&] {
    Steps steps;
    steps.Check(detail::RenameByLink(dir / "a.txt", dir / "c.txt") == DosOk);
    steps.Check(Names(dir.path()) == Listing{"b.txt", "c.txt"} && ReadFile(dir / "c.txt") == "A");
    steps.Check(detail::RenameByLink(dir / "c.txt", dir / "b.txt") == DosAccessDenied);
    steps.Check(detail::RenameByLink(dir / "missing", dir / "x") == DosFileNotFound);
    steps.Check(detail::RenameByLink(dir / "c.txt", dir / "nodir/x") == DosPathNotFound);
    steps.Check(Names(dir.path()) == Listing{"b.txt", "c.txt"} && ReadFile(dir / "b.txt") == "B" &&
                ReadFile(dir / "c.txt") == "A");
    return steps.Failed();
  });
  EXPECT_EQ(failedStep, 0);
}

// The signal that the hook sends between the link and the unlink.
int signalBetween = 0;
int hookCalls = 0;
void SignalBetween(const std::string&, const std::string&) {
  ++hookCalls;
  if (signalBetween != 0) raise(signalBetween);
}

TEST(RenameByLink, HoldsTheEndingSignalsBetweenTheLinkAndTheUnlink) {
  // Unheld, the signal would end the process with the file under both names.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    WriteFile(dir / "05_2001.kvb", "base");
    const int failedStep = RunInChild([&] {
      Steps steps;
      signalBetween = signal;
      SetRenameByLinkHook(SignalBetween);
      steps.Check(detail::RenameByLink(dir / "05_2001.kvb", dir / "2001_05.kvb") == DosOk);
      steps.Check(hookCalls == 1);
      steps.Check(Names(dir.path()) == Listing{"2001_05.kvb"});
      steps.Check(ReadFile(dir / "2001_05.kvb") == "base");
      steps.Check(RecordedSignal() == signal);
      struct sigaction after {};
      sigaction(signal, nullptr, &after);
      steps.Check(after.sa_handler == SIG_DFL);  // the signal's own action is back
      return steps.Failed();
    });
    EXPECT_EQ(failedStep, 0);
  }
}

TEST(RenameFile, FallsBackToALinkWhereTheFileSystemRefusesTheRename) {
  TempDir dir;
  WriteFile(dir / "a.txt", "A");
  WriteFile(dir / "b.txt", "B");
  const int failedStep = RunInChild([&] {
    Steps steps;
    SetRenameByLinkHook(SignalBetween);
    RefuseCallsForTests({.renameWithoutReplace = true});
    steps.Check(RenameFile(dir / "a.txt", dir / "C.TXT") == DosOk);
    steps.Check(hookCalls == 1);
    steps.Check(Names(dir.path()) == Listing{"C.TXT", "b.txt"} && ReadFile(dir / "C.TXT") == "A");
    steps.Check(RenameFile(dir / "C.TXT", dir / "B.TXT") == DosAccessDenied);  // any case
    // A file system that refuses links as well: the file keeps its name.
    RefuseCallsForTests({.links = true, .renameWithoutReplace = true});
    steps.Check(RenameFile(dir / "C.TXT", dir / "d.txt") == DosAccessDenied);
    steps.Check(hookCalls == 1);
    steps.Check(Names(dir.path()) == Listing{"C.TXT", "b.txt"} && ReadFile(dir / "b.txt") == "B");
    return steps.Failed();
  });
  EXPECT_EQ(failedStep, 0);
}

}  // namespace
}  // namespace platform
