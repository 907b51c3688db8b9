#pragma once
// The threads of one piece of background work, started together, asked to
// stop together and waited for with a bound: the one place where the search
// starts and ends threads. The body checks its stop token inside its long
// steps; whoever owns the work never waits on it longer than it chooses.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace search {

class Workers {
 public:
  using Body = std::function<void(std::stop_token)>;

  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // Asks the threads to stop and waits for them: whatever they use outlives
  // them.
  ~Workers();

  // Runs body on count threads (at least one).
  void Start(unsigned count, const Body& body);
  void RequestStop();
  // Waits at most bound for every thread to end; true when they all have.
  bool WaitFor(std::chrono::milliseconds bound);
  bool Ended();

  // The threads a search runs on: one per core.
  static unsigned DefaultCount();

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  unsigned running_ = 0;
  std::vector<std::jthread> threads_;  // last: joined before the members above go
};

}  // namespace search
