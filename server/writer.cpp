/*
 * Collects event batches from callers and stores them on one thread. submit() queues a batch with
 * its callback under the mutex and wakes run(), which takes a group, appends it with the lock
 * released and then calls each callback with the outcome. stop() lets that loop empty the queue
 * before joining it.
 */
#include "server/writer.h"

#include <chrono>
#include <vector>

namespace classsrv {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Writer::Writer(Store& store, std::string server_name)
    : store_(store), server_name_(std::move(server_name)), thread_([this] { run(); }) {}

Writer::~Writer() { stop(); }

bool Writer::submit(std::shared_ptr<const Batch> batch, Done done) {
  {
    std::lock_guard lock(mutex_);
    // Batches run() has taken no longer count, so the limit covers waiting events, not those being
    // stored.
    if (stopping_ || queued_events_ + batch->events.size() > queued_events_most) return false;
    queued_events_ += batch->events.size();
    queue_.push_back({std::move(batch), std::move(done)});
  }
  wake_.notify_one();
  return true;
}

void Writer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void Writer::run() {
  std::vector<Item> group;
  std::vector<const Batch*> batches;
  for (;;) {
    group.clear();
    batches.clear();
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::size_t events = 0;
      // The first batch goes in whatever its size, or an oversized one would wait for ever. With
      // 15000 and 6000 queued, the sum 21000 is too many, so they go separately.
      while (!queue_.empty() && (group.empty() || events + queue_.front().batch->events.size() <= transaction_events)) {
        events += queue_.front().batch->events.size();
        group.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      queued_events_ -= events;
    }
    for (const Item& item : group) batches.push_back(item.batch.get());
    std::string error;
    try {
      store_.append(batches, now_ms(), server_name_);
    } catch (const StoreError& e) {
      error = e.what();
    }
    for (Item& item : group) item.done(error);
  }
}

}  // namespace classsrv
