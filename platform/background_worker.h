#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// One job at a time on a thread of its own: the owner hands a job over, goes on with its own
// work, and waits for the job's outcome when it needs it. Input is read ahead, and base files
// checked ahead, while the program checks what it already has.

namespace platform {

class BackgroundWorker {
 public:
  // A job: a function of the context handed over with it, giving 0 or an error number.
  using Job = int (*)(void* context);

  BackgroundWorker() = default;
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;
  // Waits for a job under way, then ends the thread.
  ~BackgroundWorker();

  // Starts job(context); a job started before must have been waited for. Where no thread can
  // be had the job runs here and now.
  void Start(Job job, void* context);
  // The same, but where no thread can be had nothing is started and false is given.
  bool StartOnThread(Job job, void* context);
  // Waits for the job started last and gives its outcome; 0 when there is none to wait for.
  int Wait();
  bool Busy() const { return started_; }

 private:
  void Serve();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Job job_ = nullptr;
  void* context_ = nullptr;
  bool started_ = false;  // a job was started and not waited for
  bool done_ = false;     // that job has ended
  bool stopping_ = false;
  int outcome_ = 0;
};

// The number of processors this program may run on; at least 1.
unsigned ProcessorCount();

}  // namespace platform
