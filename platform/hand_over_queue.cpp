/*
 * Moves bytes between two threads through a ring buffer guarded by one mutex. Put copies into the
 * free part, and Take and TakeSome copy out of the held part through TakeLocked; start_ and held_
 * alone say where the bytes lie, and the end is worked out from them. One condition variable
 * serves both directions, so the calls that change the state notify all waiters, and each waiter
 * tests its own condition again.
 */
#include "platform/hand_over_queue.h"

#include <algorithm>
#include <cstring>

namespace platform {

HandOverQueue::HandOverQueue(std::size_t capacity)
    : capacity_(capacity), ring_(std::make_unique_for_overwrite<char[]>(capacity)) {}

bool HandOverQueue::Put(std::string_view bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!bytes.empty()) {
    changed_.wait(lock, [this] { return held_ < capacity_ || Cancelled(); });
    if (Cancelled()) return false;
    // With capacity_ 8, start_ 6 and held_ 1, end is 7 and room is min(7, 1) = 1: a piece that
    // crosses the ring's end is copied in two rounds.
    const std::size_t end = (start_ + held_) % capacity_;
    const std::size_t room = std::min(capacity_ - held_, capacity_ - end);
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(ring_.get() + end, bytes.data(), n);
    held_ += n;
    bytes.remove_prefix(n);
    changed_.notify_all();
  }
  return !Cancelled();
}

void HandOverQueue::Close() {
  {
    // Under the mutex, so that a waiter cannot test its condition, miss the flag and then sleep
    // through the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::size_t HandOverQueue::TakeLocked(char* out, std::size_t size) {
  std::size_t taken = 0;
  while (taken < size && held_ > 0) {
    const std::size_t n = std::min({size - taken, held_, capacity_ - start_});
    std::memcpy(out + taken, ring_.get() + start_, n);
    start_ = (start_ + n) % capacity_;
    held_ -= n;
    taken += n;
  }
  if (taken > 0) changed_.notify_all();
  return taken;
}

bool HandOverQueue::Take(char* out, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t taken = 0;
  while (taken < size) {
    changed_.wait(lock, [this] { return held_ > 0 || closed_ || Cancelled(); });
    // Closed and empty: bytes held at Close are given out first. What a failed Take has already
    // copied to out is gone from the queue.
    if (Cancelled() || held_ == 0) return false;
    taken += TakeLocked(out + taken, size - taken);
  }
  return true;
}

std::size_t HandOverQueue::TakeSome(char* out, std::size_t size) {
  if (size == 0) return 0;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return held_ > 0 || closed_ || Cancelled(); });
  if (Cancelled()) return 0;
  return TakeLocked(out, size);
}

void HandOverQueue::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
}

void HandOverQueue::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  start_ = 0;
  held_ = 0;
  closed_ = false;
  cancelled_.store(false, std::memory_order_relaxed);
}

}  // namespace platform
