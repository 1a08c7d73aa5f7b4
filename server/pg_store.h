// The store in a PostgreSQL database, which several servers share: each
// writes its events there under its own name, and a class is one class in
// the whole database.  Every value goes to the database as a bound
// parameter.
//
// The database may go away (restarted, stopped, the connection cut): a call
// then fails with StoreError at once, nothing of it stored, and the store
// reconnects by itself, trying again after 0.25 s, 0.5 s, 1 s ... at most
// every 5 s.  A write whose connection was lost is tried once more on a new
// connection before it fails (a database restarted in the meantime answers
// it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "server/store.h"

struct pg_conn;

namespace classsrv {

class PgStore : public Store {
 public:
  // Connects to the database of `address` (a postgresql:// URI without a
  // password) and creates or migrates its schema.  Throws StoreError when
  // it cannot, or when the database has a newer schema.
  explicit PgStore(const std::string& address);
  ~PgStore() override;
  PgStore(const PgStore&) = delete;
  PgStore& operator=(const PgStore&) = delete;

  std::string kind() const override { return "postgresql"; }
  std::string where() const override { return where_; }
  int migrated_from() const override { return migrated_from_; }
  StoreState state() override;
  std::int64_t append(const std::vector<const Batch*>& batches, std::int64_t received_ms,
                      const std::string& server) override;
  std::vector<ClassSummary> list_classes() override;
  std::vector<ServerSummary> list_servers() override;
  std::optional<std::int64_t> revision(const std::string& class_name) override;
  std::optional<ClassEvents> read_class(const std::string& class_name) override;
  Removed remove_pupil(const std::string& class_name, const std::string& name) override;
  Removed remove_class(const std::string& class_name) override;

  // The first wait before reconnecting, and the longest.
  static constexpr std::chrono::milliseconds first_retry{250}, longest_retry{5000};
  // How often a reachable database is checked.
  static constexpr std::chrono::milliseconds check_interval{1000};

 private:
  struct Link {
    std::mutex mutex;
    pg_conn* conn = nullptr;
  };
  pg_conn* connect();
  pg_conn* open(Link& link, bool force);
  template <typename F>
  auto with(Link& link, F&& work);
  void lost(const std::string& message);
  void monitor();
  void migrate(pg_conn* conn);

  const std::string address_;
  const std::string where_;
  int migrated_from_ = 0;
  // One connection writes (the writer's appends and the removals), one
  // reads, one checks the database.
  Link write_, read_;

  std::mutex state_mutex_;
  std::condition_variable wake_;
  bool away_ = false, stopping_ = false;
  std::string away_message_;
  std::thread monitor_;
};

// Whether `address` names a PostgreSQL database (postgresql:// or
// postgres://).
bool is_pg_address(const std::string& address);

// The address checked: "" when it can be used, else why not (it cannot be
// read, or it holds a password).  *shown is the address as it may be
// printed.
std::string check_pg_address(const std::string& address, std::string* shown);

}  // namespace classsrv
