#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// Items handed from one thread to another in order, through a queue of bounded weight: the
// writing thread waits while the next item would not fit, the reading one while the queue is
// empty, so that a thread that works ahead of its reader holds a bounded amount of memory.
// Either side can cancel the hand-over, which wakes the other.

namespace platform {

template <typename T>
class BoundedQueue {
 public:
  // room: the weight that the items in the queue may have together. An item heavier than that
  // goes alone into an empty queue.
  explicit BoundedQueue(std::size_t room) : room_(room) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Writer: appends item, of weight (as the writer counts the memory it holds), waiting for
  // room. False once the queue is cancelled (the item is then dropped).
  bool Put(T item, std::size_t weight) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return items_.empty() || held_ + weight <= room_ || Cancelled(); });
    if (Cancelled()) return false;
    items_.emplace_back(std::move(item), weight);
    held_ += weight;
    changed_.notify_all();
    return true;
  }
  // Writer: nothing more will be put.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  // Reader: the next item, waiting for it; none when the queue is closed and empty, or
  // cancelled.
  std::optional<T> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !items_.empty() || closed_ || Cancelled(); });
    if (Cancelled() || items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front().first));
    held_ -= items_.front().second;
    items_.pop_front();
    changed_.notify_all();
    return item;
  }

  // Either side: nothing more goes through; calls that wait return.
  void Cancel() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      cancelled_.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
  }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Empty and open again, for the next hand-over. No thread may be using the queue.
  void Reset() {
    const std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    held_ = 0;
    closed_ = false;
    cancelled_.store(false, std::memory_order_relaxed);
  }

 private:
  const std::size_t room_;
  std::deque<std::pair<T, std::size_t>> items_;
  std::size_t held_ = 0;
  bool closed_ = false;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace platform
