#include "platform/testing.h"

namespace platform {

void ResetTestSeams() {
  ClearFixedClock();
  ClearFixedMonotonicClock();
  console::EndCaptureForTests();
  SetReplaceStepHook(nullptr);
  RefuseCallsForTests({});
  ForgetDirectoryCache();
}

}  // namespace platform
