#include "platform/testing.h"

#include "platform/host_internal.h"

namespace platform {

namespace {

// Kept here, not beside the loader's calls, so that a test program linked statically, which
// loads no library, does not link the loader for its seam.
bool librariesRefused = false;
// Kept here, where every host has it, though only the POSIX rename falls back to a link.
RenameByLinkHook renameByLinkHook = nullptr;

}  // namespace

void ResetTestSeams() {
  ClearFixedClock();
  ClearFixedMonotonicClock();
  console::EndCaptureForTests();
  SetReplaceStepHook(nullptr);
  SetRenameByLinkHook(nullptr);
  RefuseCallsForTests({});
  ForgetDirectoryCache();
  RefuseSharedLibrariesForTests(false);
}

void RefuseSharedLibrariesForTests(bool refused) { librariesRefused = refused; }

bool detail::SharedLibrariesRefused() { return librariesRefused; }

void SetRenameByLinkHook(RenameByLinkHook hook) { renameByLinkHook = hook; }

void detail::ReachedRenameByLinkMiddle(const std::string& hostFrom, const std::string& hostTo) {
  if (renameByLinkHook != nullptr) renameByLinkHook(hostFrom, hostTo);
}

}  // namespace platform
