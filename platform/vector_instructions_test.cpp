/*
 * Checks how the names of the instruction sets are read, what the processor must at least offer,
 * and how the environment variable limits the choice. Expected values are taken relative to the
 * machine and the build, so the tests hold on a processor without the wider sets.
 */
#include "platform/vector_instructions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace platform {
namespace {

TEST(VectorInstructions, NamesOfTheSets) {
  struct Case {
    const char* name;
    bool known;
    VectorInstructions set;
  } cases[] = {
      {"none", true, VectorInstructions::None}, {"sse2", true, VectorInstructions::Sse2},
      {"avx2", true, VectorInstructions::Avx2}, {"AVX2", false, VectorInstructions::None},
      {"", false, VectorInstructions::None},    {"avx512", false, VectorInstructions::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorInstructions set = VectorInstructions::None;
    EXPECT_EQ(VectorInstructionsNamed(c.name, set), c.known);
    if (c.known) {
      EXPECT_EQ(set, c.set);
    }
  }
}

TEST(VectorInstructions, EveryX86ProcessorOfSixtyFourBitsHasSse2) {
#if defined(__x86_64__)
  // Comparing by order works because the enumerators run from None to the widest. On 32-bit x86
  // neither branch is built, since SSE2 is not certain there.
  EXPECT_GE(ProcessorVectorInstructions(), VectorInstructions::Sse2);
#elif !defined(__i386__)
  EXPECT_EQ(ProcessorVectorInstructions(), VectorInstructions::None);
#endif
}

// Sets KV_VECTOR_INSTRUCTIONS for the test's life, and gives back what stood before.
class SettingTest : public ::testing::Test {
 protected:
  SettingTest() {
    // The text is copied because a later change of the environment may invalidate the pointer; an
    // unset variable leaves before_ empty.
    if (const char* before = std::getenv(kName)) before_ = before;
  }
  ~SettingTest() override { Set(before_ ? before_->c_str() : nullptr); }
  static void Set(const char* value) {
#if defined(_WIN32)
    // On Windows an empty value removes the variable.
    _putenv_s(kName, value != nullptr ? value : "");
#else
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
#endif
  }
  static constexpr const char* kName = "KV_VECTOR_INSTRUCTIONS";
  std::optional<std::string> before_;
};

TEST_F(SettingTest, TheEnvironmentHoldsTheSetDownButNeverUp) {
  Set(nullptr);
  const VectorInstructions best = UsableVectorInstructions();
  Set("none");
  EXPECT_EQ(UsableVectorInstructions(), VectorInstructions::None);
  Set("sse2");
  // Where best is None, asking for sse2 must still give None.
  EXPECT_EQ(UsableVectorInstructions(), std::min(best, VectorInstructions::Sse2));
  Set("avx2");
  EXPECT_EQ(UsableVectorInstructions(), best);
  Set("something else");
  EXPECT_EQ(UsableVectorInstructions(), best);
}

}  // namespace
}  // namespace platform
