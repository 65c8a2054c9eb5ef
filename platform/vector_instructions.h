#pragma once

#include <string_view>

// The vector instructions that the checks of a line may use on the processor the run is on.

namespace platform {

// From none to the widest: each set holds the ones before it. Avx2 is AVX2 with the bit
// instructions of BMI1 and BMI2, which every processor with AVX2 has had.
enum class VectorInstructions { None, Sse2, Avx2 };

// The widest set that this processor has and its system saves the registers of.
VectorInstructions ProcessorVectorInstructions();

// The widest set that this processor has, held
// down by the build (KV_VECTOR_INSTRUCTIONS) and by the environment variable
// KV_VECTOR_INSTRUCTIONS ("none", "sse2" or "avx2"), so that each path can be run on a
// processor that has a wider one. A setting above what the processor has gives what it has;
// an unknown setting is passed over.
VectorInstructions UsableVectorInstructions();

// The set named by name ("none", "sse2", "avx2"); false for any other name.
bool VectorInstructionsNamed(std::string_view name, VectorInstructions& set);

}  // namespace platform
