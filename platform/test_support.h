#pragma once

#include <stdlib.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "platform/testing.h"

// Helpers for the tests of the host layer: a fresh directory per test, files made and read
// with the standard library (behind the layer's back), and a body run in a child process.

namespace platform::fixture {

class TempDir {
 public:
  TempDir() {
#if defined(_WIN32)
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("platform_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
    }
    if (path_.empty()) throw std::runtime_error("no temporary directory could be made");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "platform_test_XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Upper(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// The names in directory, sorted.
inline std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the modification time of path an hour back, as if nothing had changed there lately.
inline void AgeEntry(const std::string& path) {
  std::filesystem::last_write_time(path,
                                   std::filesystem::last_write_time(path) - std::chrono::hours(1));
}

// Fixes the monotonic clock for the lifetime of the object: its readings start at start and go
// on by step each.
class FixedMonotonicClock {
 public:
  explicit FixedMonotonicClock(std::int64_t start, std::int64_t step = 0) {
    FixMonotonicClock(start, step);
  }
  ~FixedMonotonicClock() { ClearFixedMonotonicClock(); }
  FixedMonotonicClock(const FixedMonotonicClock&) = delete;
  FixedMonotonicClock& operator=(const FixedMonotonicClock&) = delete;
};

#if !defined(_WIN32)
// Runs body in a child process; gives its exit code (128 + the signal when a signal ended
// it). The child never returns into the test framework.
inline int RunInChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
#endif

}  // namespace platform::fixture
