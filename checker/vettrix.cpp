#include "checker/vettrix.h"

#include "calendar/day_numbers.h"
#include "checker/base_lock.h"
#include "checker/build_info.h"
#include "checker/command_line.h"
#include "checker/info_screen.h"
#include "checker/options.h"
#include "checker/scan.h"
#include "checker/settings.h"
#include "checker/usage.h"
#include "platform/console.h"
#include "platform/directory_lock.h"
#include "text/fields.h"
#include "text/text_file.h"

namespace checker {

int RunVettrix(int argc, char** argv) {
  // The console has been started by RunProgram.
  calendar::RecordStartDate();
  text::StartTextUnit();
  ResetRunSettings();
  SetCommandLine(argc, argv);

  platform::console::ClearWindow();
  ShowInfoScreen();
  ParseOptions();

  platform::console::WriteLine("Vettrix for Kavoria ver. 2.10.DPMI");
  platform::console::WriteLine(MakerNotice()[0]);

  if (ArgumentCount() == 0) {
    ShowUsage();
    return 0;
  }
  FirstFault = true;
  // Base file fields keep their quotes; the configuration was read with them dropped.
  text::KeepQuotes = true;
  // Held to the end of the run: a repair and a rename of the same directory never meet.
  platform::DirectoryLock lock;
  LockBaseDirectory(lock);
  CheckSelectedBases();
  return 0;
}

}  // namespace checker
