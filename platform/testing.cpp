#include "platform/testing.h"

#include "platform/host_internal.h"

namespace platform {

namespace {

// Kept here, not beside the loader's calls, so that a test program linked statically, which
// loads no library, does not link the loader for its seam.
bool librariesRefused = false;

}  // namespace

void ResetTestSeams() {
  ClearFixedClock();
  ClearFixedMonotonicClock();
  console::EndCaptureForTests();
  SetReplaceStepHook(nullptr);
  RefuseCallsForTests({});
  ForgetDirectoryCache();
  RefuseSharedLibrariesForTests(false);
}

void RefuseSharedLibrariesForTests(bool refused) { librariesRefused = refused; }

bool detail::SharedLibrariesRefused() { return librariesRefused; }

}  // namespace platform
