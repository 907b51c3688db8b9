/*
 * Runs queued jobs one at a time on a thread per worker, and finishes retired workers on one
 * shared thread. Post puts a job at the back of the queue and wakes Run, which takes it under the
 * lock, runs it unlocked with a stop source of its own, and signals WaitIdle once nothing is left.
 * The queue, the running count and the current stop source are guarded by one mutex. Retire moves
 * a worker to the reaper, which waits for its jobs, for a day at most, before destroying it;
 * FinishRetired waits for the reaper.
 */
#include "work/Worker.h"

#include <pthread.h>

#include <vector>

namespace work {

Worker::Worker(std::string name) : name_(std::move(name)) {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  // Linux keeps 15 characters of a thread's name.
  pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

Worker::~Worker() {
  {
    std::lock_guard lock(m_);
    // The queue has to be emptied as well as the thread stopped: the wait in Run still returns
    // true after a stop while a job is queued, and that job would run.
    jobs_.clear();
    if (current_) current_->request_stop();
  }
  thread_.request_stop();
  wake_.notify_all();
  thread_.join();
}

void Worker::Post(Job job) {
  {
    std::lock_guard lock(m_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

bool Worker::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_);
  return idle_.wait_for(lock, limit, [this] { return jobs_.empty() && running_ == 0; });
}

void Worker::StopCurrent() {
  std::lock_guard lock(m_);
  if (current_) current_->request_stop();
}

std::size_t Worker::Pending() const {
  std::lock_guard lock(m_);
  return jobs_.size() + running_;
}

void Worker::Run(std::stop_token stop) {
  std::unique_lock lock(m_);
  for (;;) {
    if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Counted under the same lock as the pop, so WaitIdle and Pending cannot see the job in
    // neither place.
    ++running_;
    // Each job its own stop: StopCurrent ends this one and no other; the
    // worker's end stops it too.
    current_ = std::make_unique<std::stop_source>();
    const std::stop_token token = current_->get_token();
    std::stop_callback forward(stop, [source = current_.get()] { source->request_stop(); });
    lock.unlock();
    job(token);
    job = nullptr;  // what it holds goes on this thread
    lock.lock();
    current_.reset();
    --running_;
    if (jobs_.empty() && running_ == 0) idle_.notify_all();
  }
}

namespace {

// The reaper: a thread that finishes retired workers, one after another.
struct Reaper {
  std::mutex m;
  std::condition_variable wake, done;
  std::deque<std::unique_ptr<Worker>> retired;
  std::size_t finishing = 0;
  // Declared last, so it is destroyed and joined first, while the mutex, the conditions and the
  // queue it uses still exist.
  std::jthread thread;

  Reaper() {
    thread = std::jthread([this](std::stop_token stop) {
      std::unique_lock lock(m);
      for (;;) {
        wake.wait(lock, [&] { return !retired.empty() || stop.stop_requested(); });
        if (retired.empty()) return;
        std::unique_ptr<Worker> worker = std::move(retired.front());
        retired.pop_front();
        ++finishing;
        lock.unlock();
        // Its jobs run to their end, then its thread is joined.
        worker->WaitIdle(std::chrono::hours(24));
        worker.reset();
        lock.lock();
        --finishing;
        done.notify_all();
      }
    });
    pthread_setname_np(thread.native_handle(), "reaper");
  }
  ~Reaper() {
    thread.request_stop();
    wake.notify_all();
  }
};

Reaper& TheReaper() {
  static Reaper reaper;
  return reaper;
}

}  // namespace

void Retire(std::unique_ptr<Worker> worker) {
  if (!worker) return;
  Reaper& reaper = TheReaper();
  {
    std::lock_guard lock(reaper.m);
    reaper.retired.push_back(std::move(worker));
  }
  reaper.wake.notify_all();
}

bool FinishRetired(std::chrono::milliseconds limit) {
  Reaper& reaper = TheReaper();
  std::unique_lock lock(reaper.m);
  // A worker being finished has already left the queue, so the count is needed too.
  return reaper.done.wait_for(lock, limit, [&] { return reaper.retired.empty() && reaper.finishing == 0; });
}

}  // namespace work
