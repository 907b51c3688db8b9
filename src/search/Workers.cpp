/*
 * Runs one body on several threads and counts those still running under a mutex, so that a waiter
 * can give up after a bound.
 */
#include "search/Workers.h"

#include <algorithm>

namespace search {

Workers::~Workers() {
  // All are asked first; clearing alone would stop and join them one by one.
  RequestStop();
  threads_.clear();  // each jthread joins as it goes
}

void Workers::Start(unsigned count, const Body& body) {
  count = std::max(count, 1u);
  {
    std::lock_guard lock(mutex_);
    // The full count goes in before any thread starts, or a quick body could bring it to zero
    // early.
    running_ += count;
  }
  for (unsigned i = 0; i < count; ++i) {
    threads_.emplace_back([this, body](std::stop_token stop) {
      body(stop);
      std::lock_guard lock(mutex_);
      if (--running_ == 0) ended_.notify_all();
    });
  }
}

void Workers::RequestStop() {
  for (std::jthread& thread : threads_) thread.request_stop();
}

bool Workers::WaitFor(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return ended_.wait_for(lock, bound, [this] { return running_ == 0; });
}

bool Workers::Ended() {
  std::lock_guard lock(mutex_);
  return running_ == 0;
}

// hardware_concurrency may return 0 when the number is unknown.
unsigned Workers::DefaultCount() { return std::max(std::thread::hardware_concurrency(), 1u); }

}  // namespace search
