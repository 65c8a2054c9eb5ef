#include "platform/testing.h"

namespace platform {

void ResetTestSeams() {
  ClearFixedClock();
  ClearFixedMonotonicClock();
  console::EndCaptureForTests();
  SetReplaceStepHook(nullptr);
  RefuseCallsForTests({});
  ForgetDirectoryCache();
#if !defined(_WIN32)
  RefuseSharedLibrariesForTests(false);  // the Windows host loads no shared library
#endif
}

}  // namespace platform
