#include "areas/file_hashing.h"

#include <algorithm>
#include <chrono>

#include "platform/worker_thread.h"

namespace areas {

namespace {

constexpr unsigned kMostWorkers = 16;
// A piece read at once: large enough that the CRC runs at the library's speed, small enough
// that all the threads' pieces stay well within a few MiB.
constexpr std::size_t kPieceBytes = 256 * 1024;
constexpr auto kDrawEvery = std::chrono::milliseconds(50);

// A piece read by a worker is counted.
void CountBytes(void* context, std::size_t count) {
  static_cast<std::atomic<std::uint64_t>*>(context)->fetch_add(count, std::memory_order_relaxed);
}

// A piece read by the caller is counted, and now and then the caller's display is drawn (the
// console itself draws at most every 50 ms).
struct CallerReading {
  std::atomic<std::uint64_t>& bytesDone;
  void (*whileWaiting)(void* context);
  void* context;
  unsigned pieces = 0;
};
constexpr unsigned kPiecesPerDrawing = 16;

void CountAndDraw(void* context, std::size_t count) {
  auto& reading = *static_cast<CallerReading*>(context);
  reading.bytesDone.fetch_add(count, std::memory_order_relaxed);
  if (reading.whileWaiting != nullptr && ++reading.pieces % kPiecesPerDrawing == 0) {
    reading.whileWaiting(reading.context);
  }
}

}  // namespace

unsigned HashingWorkers() { return std::min(platform::ProcessorCount(), kMostWorkers); }

FileHashing::FileHashing(unsigned workers) {
  for (unsigned worker = 0; worker < workers; ++worker) {
    std::jthread thread = platform::StartWorkerThread([this] { Work(); });
    if (!thread.joinable()) break;  // no more threads to be had: those there do the work
    workers_.push_back(std::move(thread));
  }
}

FileHashing::~FileHashing() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  workers_.clear();
}

FileHashing::Key FileHashing::KeyOf(const FoundFile& file) {
  if (file.device == 0 && file.file == 0) return Key(0, 0, file.hostPath);
  return Key(file.device, file.file, std::string());
}

FileHashing::Entry& FileHashing::EntryOf(const FoundFile& file, bool& added) {
  auto [place, inserted] = entries_.try_emplace(KeyOf(file));
  added = inserted;
  if (inserted) {
    place->second.hostPath = file.hostPath;
    ++progress_.filesAsked;
    progress_.bytesAsked += file.size;
  }
  return place->second;
}

void FileHashing::Ask(const FoundFile& file) {
  {
    std::lock_guard hold(lock_);
    bool added = false;
    EntryOf(file, added);
    if (!added) return;
    queue_.push_back(KeyOf(file));
  }
  changed_.notify_one();
}

void FileHashing::Read(const std::string& hostPath, Entry& entry, std::span<char> buffer,
                       void (*whileWaiting)(void*), void* context) {
  CallerReading caller{bytesDone_, whileWaiting, context};
  const FileFacts facts = whileWaiting == nullptr
                              ? ReadFileFacts(hostPath, buffer, CountBytes, &bytesDone_)
                              : ReadFileFacts(hostPath, buffer, CountAndDraw, &caller);
  {
    std::lock_guard hold(lock_);
    entry.facts = facts;
    entry.state = State::Done;
    ++progress_.filesDone;
  }
  changed_.notify_all();
}

void FileHashing::Work() {
  std::unique_ptr<char[]> buffer;
  for (;;) {
    std::string hostPath;
    Entry* entry = nullptr;
    {
      std::unique_lock hold(lock_);
      for (;;) {
        changed_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        entry = &entries_.at(queue_.front());
        queue_.pop_front();
        // One that a caller took on itself is passed over.
        if (entry->state == State::Asked) break;
      }
      entry->state = State::Reading;
      hostPath = entry->hostPath;
    }
    try {
      if (!buffer) buffer = std::make_unique<char[]>(kPieceBytes);
    } catch (...) {
      // No memory for a piece: the file goes back for a caller to read.
      std::lock_guard hold(lock_);
      entry->state = State::Asked;
      return;
    }
    Read(hostPath, *entry, std::span<char>(buffer.get(), kPieceBytes));
  }
}

FileFacts FileHashing::Facts(const FoundFile& file, void (*whileWaiting)(void* context),
                             void* context) {
  std::unique_lock hold(lock_);
  bool added = false;
  Entry& entry = EntryOf(file, added);
  if (entry.state == State::Asked) {
    // Not begun: read here, rather than wait behind the files asked for before it.
    entry.state = State::Reading;
    hold.unlock();
    const auto buffer = std::make_unique<char[]>(kPieceBytes);
    Read(entry.hostPath, entry, std::span<char>(buffer.get(), kPieceBytes), whileWaiting, context);
    hold.lock();
  }
  while (entry.state != State::Done) {
    changed_.wait_for(hold, kDrawEvery);
    if (entry.state != State::Done && whileWaiting != nullptr) {
      hold.unlock();
      whileWaiting(context);
      hold.lock();
    }
  }
  return entry.facts;
}

HashingProgress FileHashing::Progress() const {
  std::lock_guard hold(lock_);
  HashingProgress progress = progress_;
  progress.bytesDone = bytesDone_.load(std::memory_order_relaxed);
  return progress;
}

}  // namespace areas
