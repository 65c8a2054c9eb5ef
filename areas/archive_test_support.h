#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <variant>

#include "areas/archive_library.h"
#include "platform/test_support.h"

// Archives for the tests, made in the test's directory by Debian's own tools (zip, and bsdtar
// of libarchive-tools), never kept as binary files.

namespace areas::fixture {

using platform::fixture::ReadFile;
using platform::fixture::TempDir;
using platform::fixture::WriteFile;

inline bool ToolInstalled(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips the test where zip or bsdtar is not installed.
#define SKIP_WITHOUT_ARCHIVERS()                                                                \
  do {                                                                                          \
    if (!::areas::fixture::ToolInstalled("zip") || !::areas::fixture::ToolInstalled("bsdtar"))  \
      GTEST_SKIP() << "zip or bsdtar is not installed (Debian packages zip, libarchive-tools)"; \
  } while (false)

// Runs command in dir (a shell's command line); the test fails when it does.
inline void RunIn(const TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path() + "' && (" + command + ") >/dev/null 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << command;
}

// libarchive's functions, loaded for a test; the test fails, by the exception, where they
// cannot be.
inline ArchiveLibrary LoadArchiveLibraryForTest() {
  auto loaded = ArchiveLibrary::Load();
  if (const auto* failure = std::get_if<platform::LoadFailure>(&loaded)) {
    throw std::runtime_error(std::string(ArchiveLibraryName) +
                             " cannot be loaded: " + failure->reason);
  }
  return std::move(std::get<ArchiveLibrary>(loaded));
}

}  // namespace areas::fixture
