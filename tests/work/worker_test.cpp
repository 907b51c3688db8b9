// The one shape of background work: jobs run in order on the worker's thread;
// a wait on them is bounded; a stop reaches the job under way inside its long
// steps; a retired worker finishes its jobs without its caller waiting.
#include "work/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A long job in steps of 1 ms, looking at its stop token between them; counts
// the steps it made and says whether it was stopped.
work::Worker::Job LongJob(std::atomic<int>& steps, std::atomic<bool>& stopped, int total = 5000) {
  return [&steps, &stopped, total](std::stop_token stop) {
    for (int i = 0; i < total; ++i) {
      if (stop.stop_requested()) {
        stopped = true;
        return;
      }
      std::this_thread::sleep_for(1ms);
      ++steps;
    }
  };
}

}  // namespace

TEST(Worker, RunsJobsInOrderOffTheCallingThread) {
  work::Worker worker("test");
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 50; ++i)
    worker.Post([&, i](std::stop_token) {
      std::lock_guard lock(m);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  ASSERT_TRUE(worker.WaitIdle(10s));
  EXPECT_EQ(worker.Pending(), 0u);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[std::size_t(i)], i);
  for (const std::thread::id id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(Worker, AWaitIsBoundedAndAStopReachesTheJobUnderWay) {
  work::Worker worker("test");
  std::atomic<int> steps{0}, after{0};
  std::atomic<bool> stopped{false};
  worker.Post(LongJob(steps, stopped));
  worker.Post([&after](std::stop_token stop) { after += stop.stop_requested() ? 100 : 1; });
  const auto before = Clock::now();
  EXPECT_FALSE(worker.WaitIdle(50ms));
  EXPECT_LT(Clock::now() - before, 2s);  // bounded, whatever the machine's load
  EXPECT_EQ(worker.Pending(), 2u);
  worker.StopCurrent();
  ASSERT_TRUE(worker.WaitIdle(10s));
  EXPECT_TRUE(stopped);
  EXPECT_LT(steps.load(), 5000);
  EXPECT_EQ(after.load(), 1);  // the next job runs, and is not stopped
}

TEST(Worker, ItsEndStopsTheJobUnderWayAndDropsTheRest) {
  std::atomic<int> steps{0}, later{0};
  std::atomic<bool> stopped{false};
  {
    work::Worker worker("test");
    worker.Post(LongJob(steps, stopped));
    worker.Post([&later](std::stop_token) { ++later; });
    while (steps.load() == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(later.load(), 0);
}

TEST(Worker, ARetiredWorkerFinishesItsJobsWithoutItsCallerWaiting) {
  std::atomic<int> steps{0}, done{0};
  std::atomic<bool> stopped{false};
  auto worker = std::make_unique<work::Worker>("test");
  worker->Post(LongJob(steps, stopped, 300));
  worker->Post([&done](std::stop_token) { ++done; });
  const auto before = Clock::now();
  work::Retire(std::move(worker));
  // The jobs take 300 ms at least; the caller is back long before.
  EXPECT_LT(Clock::now() - before, 250ms);
  ASSERT_TRUE(work::FinishRetired(30s));
  EXPECT_FALSE(stopped);
  EXPECT_EQ(steps.load(), 300);
  EXPECT_EQ(done.load(), 1);
}
