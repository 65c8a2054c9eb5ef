#include "platform/background_worker.h"

#include <algorithm>
#include <system_error>

#include "platform/ending_signals.h"

namespace platform {

BackgroundWorker::~BackgroundWorker() {
  Wait();
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWorker::Start(Job job, void* context) {
  if (StartOnThread(job, context)) return;
  started_ = true;
  outcome_ = job(context);
  done_ = true;
}

bool BackgroundWorker::StartOnThread(Job job, void* context) {
  if (!thread_.joinable()) {
    try {
      // The ending signals go to the main thread, where the run waits on what they end.
      WithEndingSignalsBlocked(
          [](void* worker) {
            BackgroundWorker& self = *static_cast<BackgroundWorker*>(worker);
            self.thread_ = std::thread([&self] { self.Serve(); });
          },
          this);
    } catch (const std::system_error&) {
      return false;
    }
  }
  started_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = job;
    context_ = context;
    done_ = false;
  }
  changed_.notify_all();
  return true;
}

int BackgroundWorker::Wait() {
  if (!started_) return 0;
  started_ = false;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  return outcome_;
}

void BackgroundWorker::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
    if (job_ == nullptr) return;
    const Job job = job_;
    void* const context = context_;
    job_ = nullptr;
    lock.unlock();
    const int outcome = job(context);
    lock.lock();
    outcome_ = outcome;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace platform
