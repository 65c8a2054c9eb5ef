#include "platform/run_end.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(RuntimeErrorLine, NamesTheCodeTheOperationAndTheName) {
  const struct {
    DosError code;
    const char* operation;
    const char* name;
    const char* line;
  } cases[] = {
      {DosAccessDenied, "renaming", "BASES\\04_1999.kvb",
       "Runtime error 5 renaming BASES\\04_1999.kvb"},
      {DosWriteFault, "closing", "vettrix.log", "Runtime error 101 closing vettrix.log"},
      {DosHeapOverflow, "", "", "Runtime error 203"},
      {DosPathNotFound, "removing", "", "Runtime error 3 removing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuntimeErrorLine(c.code, c.operation, c.name).View(), c.line);
  }
  // Whatever it is given, the line stays within its room.
  const std::string longName(1000, 'x');
  const RuntimeErrorLine report(DosReadFault, "reading", longName);
  const std::string_view line = report.View();
  EXPECT_EQ(line.size(), 512u);
  EXPECT_EQ(line.substr(0, 26), "Runtime error 100 reading ");
}

}  // namespace
}  // namespace platform
