#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/test_clock.h"
#include "checker/command_line.h"
#include "checker/settings.h"
#include "platform/console.h"
#include "platform/dos_name.h"
#include "platform/test_support.h"
#include "platform/testing.h"
#include "text/fields.h"
#include "text/text_file.h"
#include "text/text_test_print.h"

// The checker's unit tests run in a fresh current directory (the check log and the
// configuration file live there), with the console captured, the clock fixed on Saturday
// 21 December 2024 and every unit in its start state.

namespace checker::testing {

// A fresh directory under the system's temporary directory, removed with all it holds.
using platform::fixture::TempDir;

class CheckerTest : public ::testing::Test {
 protected:
  CheckerTest() : clock_(calendar::testing::At(2024, 12, 21, 6, 10, 0, 0)) {}

  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    platform::ForgetDirectoryCache();
    platform::console::CaptureForTests();
    ResetSettings();
    SetArguments({});
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    platform::ResetTestSeams();
  }

  // The settings' start values, the start date the clock's.
  void ResetSettings() {
    settings_ = RunSettings();
    settings_.StartDate = clock_.Start();
  }

  // Arguments 1 on; argument 0 is "vettrix".
  void SetArguments(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv = {"vettrix"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    commandLine_ = CommandLine(static_cast<int>(argv.size()), argv.data());
  }

  void Write(std::string_view relative, std::string_view bytes) {
    std::ofstream out(dir_ / relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + std::string(relative));
  }
  // The file's bytes; empty when it does not exist.
  std::string Read(std::string_view relative) {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir dir_;
  calendar::testing::FixedClock clock_;
  // The run's settings and command line.
  RunSettings settings_;
  CommandLine commandLine_;

 private:
  std::filesystem::path previous_;
};

}  // namespace checker::testing
