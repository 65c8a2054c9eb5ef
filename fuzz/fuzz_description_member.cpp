#include "areas/archive_library.h"
#include "fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  // Loaded once for the whole fuzzing run, and never changed: a load for each input would
  // load and unload libarchive, and all it brings, every time.
  static const areas::ArchiveLibrary library = fuzz::LoadArchiveLibraryOrAbort();
  fuzz::DescriptionMember(library, data, size);
  return 0;
}
