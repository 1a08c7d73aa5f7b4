// The group-commit writer: requests queue their checked events, one thread
// stores everything queued in one transaction, and then answers every
// request of that transaction.  Many devices' events share one commit (and
// one flush to the disk), which is what lets the store keep up.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/store.h"

namespace classsrv {

class Writer {
 public:
  // Called on the writer's thread once the batch is committed (error "")
  // or was not (the store's message).
  using Done = std::function<void(const std::string& error)>;

  Writer(Store& store, std::string server_name);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues a batch; false (and `done` not called) when the queue is full.
  bool submit(std::shared_ptr<const Batch> batch, Done done);
  // Commits what is queued, answers it, and ends the thread.
  void stop();

  // Events in one transaction at most, and queued at most.
  static constexpr std::size_t transaction_events = 20000;
  static constexpr std::size_t queued_events_most = 200000;

 private:
  struct Item {
    std::shared_ptr<const Batch> batch;
    Done done;
  };
  void run();

  Store& store_;
  const std::string server_name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  std::size_t queued_events_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// Milliseconds since the Unix epoch.
std::int64_t now_ms();

}  // namespace classsrv
