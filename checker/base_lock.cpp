#include "checker/base_lock.h"

#include "checker/settings.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/run_end.h"
#include "platform/shown_text.h"
#include "text/long_options.h"

namespace checker {

std::string BaseDirectory(const RunSettings& settings) {
  return std::string(platform::DirectoryPart(settings.BaseFileName.View()));
}

std::string BaseDirectoryInUseMessage(std::string_view directory) {
  std::string message = "Base directory ";
  platform::AppendShown(message, directory.empty() ? std::string_view(".") : directory);
  message.append(" is in use by another run");
  return message;
}

void LockBaseDirectory(platform::DirectoryLock& lock, const RunSettings& settings) {
  const platform::LockKind kind =
      settings.FixNullDesc ? platform::LockKind::Exclusive : platform::LockKind::Shared;
  const std::string directory = BaseDirectory(settings);
  const auto sayWaiting = [&] {
    if (settings.Quiet || !platform::console::IsTerminal()) return;
    platform::console::WriteLine(BaseDirectoryInUseMessage(directory) + "; " +
                                 text::WaitingText(settings.Wait));
    platform::console::Flush();
  };
  if (lock.TakeWaiting(settings.BasePathAsTyped.HostName(directory), kind, settings.Wait,
                       sayWaiting) == platform::DirectoryLock::Outcome::InUse) {
    platform::ReportAndEnd(BaseDirectoryInUseMessage(directory), platform::DosSharingViolation);
  }
}

}  // namespace checker
