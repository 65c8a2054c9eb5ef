/*
 * Keeps settings in namespace-level variables, which one function returns to their start values.
 */
#include "checker/settings.h"

namespace checker {

text::Text ConfigFileName = "kvra.ini";
text::Text BasePath;
text::Text BaseMask = "mm_yyyy";
text::Text NullDescText = "No Desc";
text::Text BaseFileName;
bool CheckAll = false;
bool QuietNoCrc = false;
bool FixNullDesc = false;

// Repeats the initialisers above by hand, so a default changed in one place must be changed in the
// other.
void ResetRunSettings() {
  ConfigFileName = "kvra.ini";
  BasePath.Clear();
  BaseMask = "mm_yyyy";
  NullDescText = "No Desc";
  BaseFileName.Clear();
  CheckAll = false;
  QuietNoCrc = false;
  FixNullDesc = false;
}

}  // namespace checker
