#include "platform/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Written by the handler, read by the run: the one record a signal may leave.
volatile sig_atomic_t recorded = 0;

struct sigaction earlier[sizeof kEndingSignals / sizeof kEndingSignals[0]];

extern "C" void Record(int signal) {
  if (recorded == 0) recorded = signal;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on where the signal finds them; the run looks at the record between
  // its steps.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    sigaction(kEndingSignals[i], &action, &earlier[i]);
  }
}

EndingSignalsHeld::~EndingSignalsHeld() {
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    sigaction(kEndingSignals[i], &earlier[i], nullptr);
  }
}

int RecordedSignal() { return recorded; }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // a signal that the process may not die of (never for these four)
}

}  // namespace platform
