#pragma once

// The signals that end a run (INT, TERM, HUP, QUIT) while the run changes a file or waits for
// a key: they are then only recorded, and the run ends by the signal once its files are safe
// (and the terminal is as it was).

#include <memory>

namespace platform {

// While one lives, the ending signals are recorded instead of acted on, on the main thread
// (every other thread of the run blocks them), and a call that waits when one comes (a write
// to a stopped terminal, an open, a read of a key) is broken off (EINTR); when it goes, their
// earlier actions come back (a signal recorded stays recorded). A signal that was ignored when
// it began (under nohup, in a background job) stays ignored. Not nested.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// The ending signal recorded since the program started, 0 for none. Once one is, every call
// that waits is broken off (EINTR) within a tenth of a second, also one that began after the
// signal came: a call that gets EINTR and finds a signal recorded gives up.
int RecordedSignal();

// Ends the process by signal, as if it had taken it at once: the default action comes back
// and the signal is raised again, so that the caller sees the signal's death (128 plus its
// number in a shell).
[[noreturn]] void EndBySignal(int signal);

// While one lives, the ending signals (and the one that breaks waits off) are blocked on this
// thread, so that a thread started then is born with them blocked and they come to the main
// thread alone; when it goes, the thread's mask is as it was.
class EndingSignalsBlockedHere {
 public:
  EndingSignalsBlockedHere();
  ~EndingSignalsBlockedHere();
  EndingSignalsBlockedHere(const EndingSignalsBlockedHere&) = delete;
  EndingSignalsBlockedHere& operator=(const EndingSignalsBlockedHere&) = delete;

 private:
  struct Mask;                    // the host's signal mask
  std::unique_ptr<Mask> before_;  // the thread's, before
};

}  // namespace platform
