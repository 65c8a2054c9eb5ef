#include "fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  fuzz::DescriptionMember(data, size);
  return 0;
}
