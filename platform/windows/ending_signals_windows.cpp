#include <windows.h>

#include "platform/ending_signals.h"
#include "platform/windows/windows_internal.h"

// The ending signals on Windows are the console's control events: Ctrl-C and Ctrl-Break stand
// for SIGINT (2), the console window closed, the user logged off or the system shut down for
// SIGHUP (1). The run ends as the POSIX host's does, with 128 plus that number.

namespace platform {
namespace {

constexpr int kInterrupt = 2;
constexpr int kHangUp = 1;

// Written by the handler's thread, read by the run: the one record an event may leave.
volatile LONG recorded = 0;

// Set once an event is recorded, and set from then on, so that every wait that waits for it
// too ends then, also one that begins later (see RecordedSignal).
HANDLE Wake() {
  static const HANDLE wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return wake;
}

int SignalOf(DWORD event) {
  return (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ? kInterrupt : kHangUp;
}

BOOL WINAPI EndAtOnce(DWORD event) { ExitProcess(static_cast<UINT>(128 + SignalOf(event))); }

BOOL WINAPI Record(DWORD event) {
  const int signal = SignalOf(event);
  InterlockedCompareExchange(&recorded, signal, 0);
  if (Wake() != nullptr) SetEvent(Wake());
  if (signal == kHangUp) {
    // The system ends the process when this returns (at the latest some seconds later): the
    // run gets that time to put its file right and end by itself.
    Sleep(4500);
  }
  return TRUE;
}

}  // namespace

namespace windows {

void EndRunsAtControlEvents() { SetConsoleCtrlHandler(EndAtOnce, TRUE); }

HANDLE EndingSignalWake() { return Wake(); }

}  // namespace windows

// The handler added last is asked first: while signals are held, Record takes every event.
EndingSignalsHeld::EndingSignalsHeld() {
  Wake();  // made before the handler may need it
  SetConsoleCtrlHandler(Record, TRUE);
}

EndingSignalsHeld::~EndingSignalsHeld() { SetConsoleCtrlHandler(Record, FALSE); }

int RecordedSignal() { return static_cast<int>(recorded); }

void EndBySignal(int signal) { ExitProcess(static_cast<UINT>(128 + signal)); }

// The control events come on a thread of the system's own, whatever the run's threads are.
// Console control events come on a thread of their own on Windows: no thread blocks them.
struct EndingSignalsBlockedHere::Mask {};
EndingSignalsBlockedHere::EndingSignalsBlockedHere() = default;
EndingSignalsBlockedHere::~EndingSignalsBlockedHere() = default;

}  // namespace platform
