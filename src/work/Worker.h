#pragma once
// Background work, one shape for all of it (the journal's writing, the
// history's recording and packing, the notebook search): a worker is a thread
// of its own with a queue of jobs, run one at a time in the order given. A job
// is handed a stop token and looks at it inside its long steps, so a stop is
// honoured within a step, not at the end of the job. The thread that gives the
// jobs never waits on them for longer than it says: WaitIdle takes a limit, and
// a worker that may still be busy is retired (Retire) rather than joined, so
// that its thread is joined on the reaper's, never on the window's. Plain C++.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace work {

class Worker {
 public:
  using Job = std::function<void(std::stop_token)>;

  // name: what the thread is called (for a debugger and for `top -H`).
  explicit Worker(std::string name);
  // Asks the job under way to stop, drops the jobs not started and waits for
  // the thread: a blocking wait, for threads that may wait (the reaper, a
  // test). The window's thread retires its workers instead.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(Job job);
  // Waits until every job given so far is done, or the limit has passed:
  // true when they are done.
  bool WaitIdle(std::chrono::milliseconds limit);
  // Asks the job under way to stop; the jobs given after it still run, with a
  // stop token of their own.
  void StopCurrent();
  // Jobs given and not done yet (the one under way included).
  std::size_t Pending() const;

 private:
  void Run(std::stop_token stop);

  std::string name_;
  mutable std::mutex m_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::size_t running_ = 0;
  std::unique_ptr<std::stop_source> current_;
  std::jthread thread_;
};

// Hands a worker over to be finished on the reaper's thread: the jobs given
// run to their end, then the thread is joined there. Costs the caller a lock.
void Retire(std::unique_ptr<Worker> worker);
// Waits until every worker retired so far is finished, or the limit has
// passed (the end of the program: what was given is done before it ends).
bool FinishRetired(std::chrono::milliseconds limit);

}  // namespace work
