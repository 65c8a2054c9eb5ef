#pragma once

// The signals that end a run (INT, TERM, HUP, QUIT) while the run changes a file: they are
// then only recorded, and the run ends by the signal once its files are safe.

namespace platform {

// While one lives, the ending signals are recorded instead of acted on; when it goes, their
// earlier actions come back (a signal recorded stays recorded). Not nested.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// The ending signal recorded since the program started, 0 for none.
int RecordedSignal();

// Ends the process by signal, as if it had taken it at once: the default action comes back
// and the signal is raised again, so that the caller sees the signal's death (128 plus its
// number in a shell).
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
