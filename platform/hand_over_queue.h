#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

// Bytes handed from one thread to another in order, through a buffer of fixed size: the
// writing thread waits while it is full, the reading one while it is empty, so that a thread
// that works ahead of its reader holds a bounded amount of memory. Either side can cancel the
// hand-over, which wakes the other.

namespace platform {

class HandOverQueue {
 public:
  explicit HandOverQueue(std::size_t capacity);
  HandOverQueue(const HandOverQueue&) = delete;
  HandOverQueue& operator=(const HandOverQueue&) = delete;

  // Writer: appends bytes, waiting for room as often as needed. False once the queue is
  // cancelled (then what was not yet put is dropped).
  bool Put(std::string_view bytes);
  // Writer: nothing more will be put.
  void Close();

  // Reader: takes exactly size bytes into out, waiting for them. False when the queue is
  // closed before that many came, or cancelled.
  bool Take(char* out, std::size_t size);
  // Reader: takes what is there, at least one byte and at most size, waiting for it; 0 when
  // the queue is closed and empty, or cancelled.
  std::size_t TakeSome(char* out, std::size_t size);

  // Either side: no more bytes go through; calls that wait return.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Empty and open again, for the next hand-over. No thread may be using the queue.
  void Reset();

 private:
  std::size_t TakeLocked(char* out, std::size_t size);

  const std::size_t capacity_;
  std::unique_ptr<char[]> ring_;
  std::size_t start_ = 0;  // where the oldest byte is
  std::size_t held_ = 0;
  bool closed_ = false;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace platform
