// Every input kept from fuzzing (crashes found and fixed, and seeds) runs through its harness
// again; a harness aborts on a broken invariant.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harnesses.h"
#if KV_READS_ARCHIVES
#include "areas/archive_library.h"
#endif

namespace {

struct Target {
  const char* name;
  std::function<void(const std::uint8_t*, std::size_t)> harness;
};

TEST(FuzzRegressions, KeptInputsPass) {
#if KV_READS_ARCHIVES
  const areas::ArchiveLibrary archiveLibrary = fuzz::LoadArchiveLibraryOrAbort();
#endif
  const Target Targets[] = {
    {"line_reader", fuzz::LineReader},
    {"field_splitter", fuzz::FieldSplitter},
    {"number_readers", fuzz::NumberReaders},
    {"pictures", fuzz::Pictures},
    {"record_check", fuzz::RecordCheck},
#if KV_READS_ARCHIVES
    {"description_member",
     [&](const std::uint8_t* data, std::size_t size) {
       fuzz::DescriptionMember(archiveLibrary, data, size);
     }},
#endif
  };
  // The record check writes its check log to the working directory.
  std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("kv-fuzz-replay-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  std::size_t replayed = 0;
  for (const Target& target : Targets) {
    std::filesystem::path dir = std::filesystem::path(KV_REGRESSIONS_DIR) / target.name;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
      target.harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  // Each target keeps at least its seed; a run that replays nothing has lost its inputs.
  EXPECT_GE(replayed, 5u);
}

}  // namespace
