#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/ending_signals.h"

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// A signal handled without SA_RESTART breaks off the call that waits when it comes, but not
// one that the run enters just after the handler ran (between its look at the record and the
// call): that one would wait on, for ever on a stopped terminal. So once a signal is recorded,
// a timer sends kWakeSignal every kWakeInterval to a handler that does nothing, and any call
// that waits then is broken off within that time and finds the record. (Waiting in ppoll with
// the signals blocked instead would not do: a write to a descriptor the run was given waits
// inside the write however ready poll found it, and its flags, which it shares with other
// programs, are not the run's to change.)
constexpr int kWakeSignal = SIGALRM;
constexpr long kWakeInterval = 100'000'000;  // nanoseconds

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler's records must be lock-free to be written in a handler");

// Written by the handler, read by the run: the one record a signal may leave.
std::atomic<int> recorded{0};

// The timer is made before a handler may arm it (timer_create may not be called in one).
timer_t wakeTimer;
std::atomic<bool> wakeTimerMade{false};

// The actions the ending signals had before they were held, and which of them were replaced.
struct sigaction earlier[kEndingCount];
bool replaced[kEndingCount];

extern "C" void Wake(int) {}

extern "C" void Record(int signal) {
  const int savedErrno = errno;  // the call this broke off tells its EINTR in errno
  int none = 0;
  if (recorded.compare_exchange_strong(none, signal) && wakeTimerMade.load()) {
    // Both calls may be made in a handler.
    struct sigaction wake {};
    wake.sa_handler = Wake;
    sigemptyset(&wake.sa_mask);
    sigaction(kWakeSignal, &wake, nullptr);
    const itimerspec every{{0, kWakeInterval}, {0, kWakeInterval}};
    timer_settime(wakeTimer, 0, &every, nullptr);
  }
  errno = savedErrno;
}

void MakeWakeTimer() {
  if (wakeTimerMade.load()) return;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kWakeSignal;
  if (timer_create(CLOCK_MONOTONIC, &event, &wakeTimer) == 0) wakeTimerMade.store(true);
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  MakeWakeTimer();
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits is broken off, so that the run looks at the record.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < kEndingCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &earlier[i]);
    // Ignored when the run began (nohup, a background job): whoever started it meant that.
    replaced[i] = earlier[i].sa_handler != SIG_IGN;
    if (replaced[i]) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

EndingSignalsHeld::~EndingSignalsHeld() {
  for (std::size_t i = 0; i < kEndingCount; ++i) {
    if (replaced[i]) sigaction(kEndingSignals[i], &earlier[i], nullptr);
  }
}

int RecordedSignal() { return recorded.load(); }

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

struct EndingSignalsBlockedHere::Mask {
  sigset_t signals;
};

EndingSignalsBlockedHere::EndingSignalsBlockedHere() : before_(std::make_unique<Mask>()) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : kEndingSignals) sigaddset(&blocked, signal);
  sigaddset(&blocked, kWakeSignal);
  pthread_sigmask(SIG_BLOCK, &blocked, &before_->signals);
}

EndingSignalsBlockedHere::~EndingSignalsBlockedHere() {
  pthread_sigmask(SIG_SETMASK, &before_->signals, nullptr);
}

}  // namespace platform
