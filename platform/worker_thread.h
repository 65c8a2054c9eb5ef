#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "platform/ending_signals.h"

// Threads that work for the run beside its main thread (base files checked ahead).

namespace platform {

// Starts work() on a thread of its own, born with the ending signals blocked so that they
// come to the main thread alone; the thread is joined when the std::jthread goes. Gives a
// std::jthread that is not joinable where no thread can be had.
template <typename Work>
std::jthread StartWorkerThread(Work&& work) {
  try {
    const EndingSignalsBlockedHere blocked;
    return std::jthread(std::forward<Work>(work));
  } catch (const std::system_error&) {
    return std::jthread();
  }
}

// The number of processors this program may run on; at least 1.
unsigned ProcessorCount();

}  // namespace platform
