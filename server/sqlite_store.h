// The store in one SQLite database file (WAL, synchronous=FULL): what a
// commit acknowledged survives a kill of the server and a power cut.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "server/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace classsrv {

class SqliteStore : public Store {
 public:
  // Opens (and creates, or migrates) the database at `path`.  Throws
  // StoreError when it cannot, or when the file has a newer schema.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::string kind() const override { return "sqlite"; }
  std::string where() const override { return path_; }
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

 private:
  class Statement;
  void close();
  sqlite3_stmt* prepare(sqlite3* db, const char* sql);
  std::int64_t class_id(const std::string& name, bool create);
  Removed remove_where(std::int64_t id, const std::string* name);

  std::string path_;
  int migrated_from_ = 0;
  // One connection writes (appends and removals), one reads; WAL lets the
  // reader go on while a commit is written.
  std::mutex write_mutex_, read_mutex_;
  sqlite3* write_db_ = nullptr;
  sqlite3* read_db_ = nullptr;
  sqlite3_stmt *insert_class_ = nullptr, *select_class_ = nullptr, *insert_event_ = nullptr, *bump_class_ = nullptr,
               *seen_server_ = nullptr, *begin_ = nullptr, *commit_ = nullptr, *rollback_ = nullptr;
  sqlite3_stmt *read_revision_ = nullptr, *read_events_ = nullptr, *read_classes_ = nullptr, *read_servers_ = nullptr;
  std::map<std::string, std::int64_t> class_ids_;  // under write_mutex_
};

}  // namespace classsrv
