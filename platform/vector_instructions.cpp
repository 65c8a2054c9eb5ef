#include "platform/vector_instructions.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

VectorInstructions ProcessorVectorInstructions() {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's run-time library asks cpuid once at start-up (on Windows too) and checks
  // that the system saves the wide registers; this reads what it found.
  // The AVX2 screen is built for BMI1 and BMI2 too.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2")) {
    return VectorInstructions::Avx2;
  }
  if (__builtin_cpu_supports("sse2")) return VectorInstructions::Sse2;
#endif
  return VectorInstructions::None;
}

namespace {

// What the build allows: KV_VECTOR_INSTRUCTIONS is 0 (none), 1 (SSE2) or 2 (AVX2).
VectorInstructions BuildAllows() {
#if defined(KV_VECTOR_INSTRUCTIONS)
  return static_cast<VectorInstructions>(KV_VECTOR_INSTRUCTIONS);
#else
  return VectorInstructions::Avx2;
#endif
}

}  // namespace

bool VectorInstructionsNamed(std::string_view name, VectorInstructions& set) {
  if (name == "none") {
    set = VectorInstructions::None;
  } else if (name == "sse2") {
    set = VectorInstructions::Sse2;
  } else if (name == "avx2") {
    set = VectorInstructions::Avx2;
  } else {
    return false;
  }
  return true;
}

VectorInstructions UsableVectorInstructions() {
  VectorInstructions usable = std::min(ProcessorVectorInstructions(), BuildAllows());
  VectorInstructions asked = VectorInstructions::Avx2;
  const char* setting = std::getenv("KV_VECTOR_INSTRUCTIONS");
  if (setting != nullptr && VectorInstructionsNamed(setting, asked)) {
    usable = std::min(usable, asked);
  }
  return usable;
}

}  // namespace platform
