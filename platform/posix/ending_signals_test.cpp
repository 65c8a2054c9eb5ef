#include "platform/ending_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/host_internal.h"
#include "platform/test_support.h"
#include "platform/worker_thread.h"

namespace platform {
namespace {

using fixture::RunInChild;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A child that waits for ever fails its test instead of hanging it: it ends with 97 after five
// seconds. The watchdog's thread is born with the signals blocked, so that they come to the
// child's main thread, as in a run.
void EndAfterFiveSeconds() {
  StartWorkerThread([] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    _exit(97);
  }).detach();
}

TEST(EndingSignalsHeld, RecordsASignalAndLeavesOneIgnoredAtTheStartIgnored) {
  for (const int signal : kEndingSignals) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (ignored ? " ignored" : ""));
      const int code = RunInChild([&] {
        if (ignored) ::signal(signal, SIG_IGN);
        {
          const EndingSignalsHeld held;
          raise(signal);
        }
        struct sigaction after {};
        sigaction(signal, nullptr, &after);
        if ((after.sa_handler == SIG_IGN) != ignored) return 1;  // the action came back
        return RecordedSignal();
      });
      EXPECT_EQ(code, ignored ? 0 : signal);
    }
  }
}

TEST(EndingSignalsHeld, AWaitBegunAfterTheSignalCameIsBrokenOffWithinASecond) {
  enum class Wait { Read, Write };
  for (const Wait wait : {Wait::Read, Wait::Write}) {
    SCOPED_TRACE(wait == Wait::Read ? "a read" : "a write");
    const int code = RunInChild([&] {
      EndAfterFiveSeconds();
      int ends[2];
      if (pipe(ends) != 0) return 1;
      if (wait == Wait::Write) {
        // A full pipe, whose write end waits again.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const char bytes[4096] = {};
        while (write(ends[1], bytes, sizeof bytes) > 0) {
        }
        fcntl(ends[1], F_SETFL, 0);
      }
      const EndingSignalsHeld held;
      // The signal is recorded before the call that waits begins, which it thus cannot
      // break off itself.
      raise(SIGTERM);
      if (RecordedSignal() != SIGTERM) return 2;
      const auto start = std::chrono::steady_clock::now();
      char byte = 'x';
      DosError dosError = DosOk;
      const bool brokenOff = wait == Wait::Read ? detail::ReadOnce(ends[0], &byte, 1, dosError) < 0
                                                : detail::WriteAll(ends[1], &byte, 1) == EINTR;
      if (!brokenOff) return 3;
      return std::chrono::steady_clock::now() - start < std::chrono::seconds(1) ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
  }
}

TEST(StartWorkerThread, AWorkersThreadIsBornWithThemBlockedAndTheStartersMaskComesBack) {
  const int code = RunInChild([] {
    int unblocked = -1;
    std::jthread worker = StartWorkerThread([&unblocked] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      unblocked = 0;
      for (const int signal : kEndingSignals) {
        if (sigismember(&mask, signal) != 1) unblocked = signal;
      }
    });
    if (!worker.joinable()) return 77;
    worker.join();
    if (unblocked != 0) return unblocked;
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    for (const int signal : kEndingSignals) {
      if (sigismember(&mine, signal) == 1) return 100 + signal;
    }
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no thread could be started";
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace platform
