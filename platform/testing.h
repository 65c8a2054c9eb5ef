#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

// The seams of the host layer through which tests fix, capture or refuse what the host would
// otherwise do: the only place that declares them. A test that uses one calls ResetTestSeams
// when it is done (the fixtures do), so that every test starts from the real host. The
// programs never call these; the test build of vettrix (tests/vettrix_with_stops.cpp) does.

namespace platform {

// Every seam back as the host has it: no fixed clocks, no capture, no step hooks, no refused
// calls or libraries, and no directory listing cached.
void ResetTestSeams();

// The clock. Every later Now() gives dateTime until ClearFixedClock().
void FixClock(const DateTime& dateTime);
void ClearFixedClock();
// The later readings of MonotonicNanoseconds() give nanoseconds, then each step more than the
// one before, until ClearFixedMonotonicClock(). Called on the thread that reads the clock.
void FixMonotonicClock(std::int64_t nanoseconds, std::int64_t step = 0);
void ClearFixedMonotonicClock();

// The console collects the output in memory instead of writing it, as for a file, or as for a
// terminal (then the window is cleared with the ANSI sequences and progress is drawn by the
// monotonic clock, which a test fixes before it begins); the key wait returns at once.
namespace console {
enum class CaptureAs { File, Terminal };
void CaptureForTests(CaptureAs as = CaptureAs::File);
// What was written since the last call, a waiting progress drawing included.
std::string TakeCaptured();
// Back to standard output (what was captured and not taken is dropped).
void EndCaptureForTests();
}  // namespace console

// Names: forgets every cached directory listing, for a test that changes directories behind
// the host layer's back.
void ForgetDirectoryCache();

// The one-step file replacement: the moments at which a test can stop the run, and a hook
// called with each step and the host path of the file being replaced (nullptr: none).
enum class ReplaceStep {
  BackupMade,     // the backup name exists
  BackupFlushed,  // ... and is on the disk
  CopyWritten,    // the copy is whole and on the disk, the file not yet replaced
  Checked,        // the file's name was found unchanged, the copy not yet in its place
  // An earlier backup was replaced: the backup holds its name, the directory not yet flushed.
  BackupReplaced,
  Replaced,  // the copy holds the file's name, the directory not yet flushed
};
using ReplaceStepHook = void (*)(ReplaceStep step, const std::string& hostPath);
void SetReplaceStepHook(ReplaceStepHook hook);

// The calls that some file systems refuse (many FUSE ones, FAT, network shares) fail as those
// refuse them: a hard link with EPERM, a rename that must not replace with EINVAL, a change of
// owner and group, or of mode, with EPERM.
struct RefusedCalls {
  bool links = false;
  bool renameWithoutReplace = false;
  bool owner = false;
  bool mode = false;
};
void RefuseCallsForTests(const RefusedCalls& refused);

// The rename by link, where a rename that must not replace is refused: a hook called between
// its two steps, when the file has both names and the old one is not yet removed, with the host
// paths of both (nullptr: none). It is called with the ending signals held, as the steps are.
using RenameByLinkHook = void (*)(const std::string& hostFrom, const std::string& hostTo);
void SetRenameByLinkHook(RenameByLinkHook hook);

// Shared libraries (loaded on POSIX hosts only): while refused, every SharedLibrary::Open fails
// as a library that cannot be loaded does, its reason naming the library, and the loader is
// not asked.
void RefuseSharedLibrariesForTests(bool refused);

}  // namespace platform
