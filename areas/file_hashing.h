#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "areas/area_files.h"

// The facts of area files, read on worker threads while the bases are checked: each file is
// read once per run however often, and under whatever names, it is asked for, and a caller that
// needs a file the workers have not begun reads it itself rather than wait. Memory: a read buffer
// per thread, and a name and facts per file asked for.

namespace areas {

// How far the reading has come, for the progress display.
struct HashingProgress {
  std::int64_t filesDone = 0;
  std::int64_t filesAsked = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesAsked = 0;  // the sizes of the files asked for, when they were looked at
};

class FileHashing {
 public:
  // workers: how many threads read files (0: each file is read by the caller that needs it).
  explicit FileHashing(unsigned workers);
  // Reading still under way is called off; the threads are joined.
  ~FileHashing();
  FileHashing(const FileHashing&) = delete;
  FileHashing& operator=(const FileHashing&) = delete;

  // Asks for the facts of the plain file file.hostPath, to be read by a worker.
  void Ask(const FoundFile& file);
  // The facts of the file, read by a worker or here; whileWaiting(context) is called about
  // every 50 ms while a worker reads it, and every few pieces while it is read here (may be
  // null).
  FileFacts Facts(const FoundFile& file, void (*whileWaiting)(void* context) = nullptr,
                  void* context = nullptr);
  HashingProgress Progress() const;

 private:
  enum class State { Asked, Reading, Done };
  struct Entry {
    State state = State::Asked;
    std::string hostPath;  // the name it was first asked by
    FileFacts facts;
  };
  // A file by its device and number; by its path where those are not known.
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  static Key KeyOf(const FoundFile& file);

  // Finds or adds the entry of file; under lock_.
  Entry& EntryOf(const FoundFile& file, bool& added);
  // Reads the file of entry (taken out of the queue) on this thread, with buffer; a caller
  // that reads it itself has whileWaiting(context) called now and then.
  void Read(const std::string& hostPath, Entry& entry, std::span<char> buffer,
            void (*whileWaiting)(void*) = nullptr, void* context = nullptr);
  void Work();

  mutable std::mutex lock_;
  // A plain condition and a flag of our own to end the workers: MinGW-w64's waits on a
  // condition_variable_any with a stop token can leave a thread that is being stopped
  // blocked for good (seen as a hang at the join under wine).
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<Key, Entry> entries_;  // entries never move
  std::deque<Key> queue_;
  HashingProgress progress_;
  std::atomic<std::uint64_t> bytesDone_{0};
  std::vector<std::jthread> workers_;
};

// How many threads read area files: one for each processor, at most sixteen.
unsigned HashingWorkers();

}  // namespace areas
