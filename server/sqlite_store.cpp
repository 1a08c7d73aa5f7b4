/*
 * Keeps events in one SQLite file through two connections, a writer and a read-only one, each used
 * under its own mutex. The constructor brings the schema up to date in one transaction and then
 * prepares the statements that later calls reuse through Statement. Appends and removals change
 * events and the class's row in one immediate transaction that commits whole or is rolled back.
 * Listings and reads use the other connection and see committed data. The class_ids_ cache saves
 * id lookups, so rollbacks and class removals have to keep it in step.
 */
#include "server/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace classsrv {

namespace {

// The first schema; a new database is made with it and then migrated.
const char* const schema_v1 = R"sql(
CREATE TABLE classes (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  revision INTEGER NOT NULL DEFAULT 0,
  last_activity_ms INTEGER
);
CREATE TABLE events (
  class_id INTEGER NOT NULL REFERENCES classes(id),
  device TEXT NOT NULL,
  seq INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  server TEXT NOT NULL,
  name TEXT NOT NULL,
  question_order INTEGER,
  question INTEGER,
  stage INTEGER,
  attempt INTEGER,
  option INTEGER,
  right INTEGER,
  record_index INTEGER,
  record_bytes BLOB,
  PRIMARY KEY (class_id, device, seq)
) WITHOUT ROWID;
CREATE INDEX events_by_name ON events (class_id, name);
)sql";

// The steps from each version to the next: migrations[k] takes version
// k + 1 to k + 2.
const char* const migrations[] = {
    // 2: the servers that stored events.
    R"sql(
CREATE TABLE servers (
  name TEXT PRIMARY KEY,
  first_seen_ms INTEGER NOT NULL,
  last_seen_ms INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO servers (name, first_seen_ms, last_seen_ms)
  SELECT server, min(received_ms), max(received_ms) FROM events GROUP BY server;
)sql",
};
// Version 2 needs 2 - 1 = 1 step. Raising store_schema_version without adding a step stops the
// build, instead of marking files with a version whose tables they lack.
static_assert(std::size(migrations) == store_schema_version - 1);

// Must run before another call on the same connection replaces its last error message. As it never
// returns, step() can end with it and give no value.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Runs text holding several statements, as schema_v1 and the migrations do; prepare() would
// compile just the first.
void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied because SQLite allocated the message and it has to be freed before the throw.
    const std::string text = message ? message : "error";
    sqlite3_free(message);
    throw StoreError(std::string("the database: ") + text);
  }
}

// NOMUTEX leaves out SQLite's own lock on the connection, so two threads must never use one at
// once; write_mutex_ and read_mutex_ keep to that.
sqlite3* open_db(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // A failed open can still hand back a connection, which owns the message and must be closed;
    // hence copy first, close second.
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open " + path + ": " + message);
  }
  // Waits up to 10 seconds for a lock held by another connection, perhaps in another process,
  // before a call fails as busy.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// Gives NULL as an empty string. The length is asked for after the text, since fetching the text
// may convert the value, and using it keeps text with a NUL inside whole.
std::string text_column(sqlite3_stmt* st, int col) {
  const auto* p = sqlite3_column_text(st, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
           : std::string();
}

}  // namespace

// A kept statement, reset and cleared when the scope ends.
class SqliteStore::Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
  // The reset also ends a SELECT that was not stepped to its end, as in revision(); left open, it
  // would hold its old snapshot and refuse new bindings. Its return code only repeats an error
  // that step() has already thrown.
  ~Statement() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Parameters count from 1, like ?1 in the SQL. In a chained one-line use the temporary lives
  // until the semicolon, so the statement is reset right after its step().
  Statement& bind(int k, std::int64_t v) {
    check(sqlite3_bind_int64(st_, k, v));
    return *this;
  }
  Statement& bind(int k, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive this call.
    check(sqlite3_bind_text(st_, k, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind_blob(int k, const std::string& v) {
    check(sqlite3_bind_blob(st_, k, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind_null(int k) {
    check(sqlite3_bind_null(st_, k));
    return *this;
  }
  // True while there is a row.
  bool step() {
    // An INSERT or COMMIT gives no rows and returns false on its first step. Anything but a row or
    // the end, such as a broken constraint, throws.
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "the database");
  }
  sqlite3_stmt* get() const { return st_; }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, "the database");
  }
  sqlite3* db_;
  sqlite3_stmt* st_;
};

// The caller owns the statement and has to finalize it; close() does so for the kept ones.
sqlite3_stmt* SqliteStore::prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) fail(db, "preparing");
  return st;
}

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  try {
    write_db_ = open_db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    exec(write_db_, "PRAGMA journal_mode=WAL");
    // FULL: every commit waits for the WAL to reach the disk, so an
    // acknowledged event survives a power cut, not only a crash.
    exec(write_db_, "PRAGMA synchronous=FULL");
    // Set per connection and without effect inside a transaction, so it has to come before BEGIN.
    exec(write_db_, "PRAGMA foreign_keys=ON");
    // Takes the write lock before the version is read. Of two processes opening the same old file,
    // the second waits and then finds it migrated.
    exec(write_db_, "BEGIN IMMEDIATE");
    exec(write_db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // Stays 0 when there is no version row, as in a new database.
    int version = 0;
    {
      sqlite3_stmt* st = prepare(write_db_, "SELECT version FROM schema_version");
      if (sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    if (version > store_schema_version) {
      exec(write_db_, "ROLLBACK");
      throw StoreError(newer_schema_message(path, version));
    }
    if (version == 0) {
      exec(write_db_, schema_v1);
      exec(write_db_, "INSERT INTO schema_version (version) VALUES (1)");
    } else if (version < store_schema_version) {
      migrated_from_ = version;
    }
    // A file at version n starts at migrations[n - 1]: version 1 runs index 0, version 2 runs
    // nothing. A new file has just been given the version 1 tables, so max() starts it at index 0
    // too.
    for (auto k = static_cast<std::size_t>(std::max(version, 1) - 1); k < std::size(migrations); ++k)
      exec(write_db_, migrations[k]);
    // The new number commits together with the steps. If one fails, closing the connection undoes
    // them all.
    if (version < store_schema_version) {
      sqlite3_stmt* st = prepare(write_db_, "UPDATE schema_version SET version = ?1");
      sqlite3_bind_int(st, 1, store_schema_version);
      const int rc = sqlite3_step(st);
      sqlite3_finalize(st);
      if (rc != SQLITE_DONE) fail(write_db_, "migrating");
    }
    exec(write_db_, "COMMIT");

    insert_class_ = prepare(write_db_, "INSERT INTO classes (name) VALUES (?1) ON CONFLICT (name) DO NOTHING");
    select_class_ = prepare(write_db_, "SELECT id FROM classes WHERE name = ?1");
    // The key is (class_id, device, seq), so an event sent again changes no row; append() counts
    // new events by that.
    insert_event_ = prepare(write_db_,
                            "INSERT INTO events (class_id, device, seq, kind, received_ms, server, name, "
                            "question_order, question, stage, attempt, option, right, record_index, record_bytes) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
                            "ON CONFLICT DO NOTHING");
    // ?2 is added to the revision and ?3 is a time that can only move the last activity forward.
    // coalesce is needed because max() with a NULL gives NULL.
    bump_class_ =
        prepare(write_db_,
                "UPDATE classes SET revision = revision + ?2, last_activity_ms = max(coalesce(last_activity_ms, 0), ?3) "
                "WHERE id = ?1");
    // Only widens the stored span: 300 to 500 stored and 200 to 400 given makes 200 to 500.
    seen_server_ =
        prepare(write_db_,
                "INSERT INTO servers (name, first_seen_ms, last_seen_ms) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (name) DO UPDATE SET first_seen_ms = min(first_seen_ms, excluded.first_seen_ms), "
                "last_seen_ms = max(last_seen_ms, excluded.last_seen_ms)");
    begin_ = prepare(write_db_, "BEGIN IMMEDIATE");
    commit_ = prepare(write_db_, "COMMIT");
    rollback_ = prepare(write_db_, "ROLLBACK");

    read_db_ = open_db(path, SQLITE_OPEN_READONLY);
    read_revision_ = prepare(read_db_, "SELECT id, revision FROM classes WHERE name = ?1");
    read_events_ = prepare(read_db_,
                           "SELECT device, seq, kind, received_ms, server, name, question_order, question, stage, "
                           "attempt, option, right, record_index, record_bytes FROM events WHERE class_id = ?1 "
                           "ORDER BY device, seq");
    // Pupils are distinct names over answers and records alike; the last count takes kind 1, the
    // answers, alone.
    read_classes_ = prepare(read_db_,
                            "SELECT c.name, c.revision, c.last_activity_ms, "
                            "(SELECT count(DISTINCT name) FROM events e WHERE e.class_id = c.id), "
                            "(SELECT count(DISTINCT device) FROM events e WHERE e.class_id = c.id), "
                            "(SELECT count(*) FROM events e WHERE e.class_id = c.id AND e.kind = 1) "
                            "FROM classes c ORDER BY c.name");
    read_servers_ = prepare(read_db_, "SELECT name, first_seen_ms, last_seen_ms FROM servers ORDER BY name");
  } catch (...) {
    close();
    throw;
  }
}

SqliteStore::~SqliteStore() { close(); }

// Statements go first, because sqlite3_close refuses a connection that still has some. Handles not
// yet set are null, which both calls accept, so a half-built store closes too.
void SqliteStore::close() {
  for (sqlite3_stmt* st : {insert_class_, select_class_, insert_event_, bump_class_, seen_server_, begin_, commit_,
                           rollback_, read_revision_, read_events_, read_classes_, read_servers_})
    sqlite3_finalize(st);
  insert_class_ = select_class_ = insert_event_ = bump_class_ = seen_server_ = begin_ = commit_ = rollback_ = nullptr;
  read_revision_ = read_events_ = read_classes_ = read_servers_ = nullptr;
  sqlite3_close(read_db_);
  sqlite3_close(write_db_);
  read_db_ = write_db_ = nullptr;
}

// Runs a real query and reports trouble in the result instead of throwing StoreError. The version
// is read afresh because another process may have migrated the file since it was opened.
StoreState SqliteStore::state() {
  try {
    std::lock_guard lock(read_mutex_);
    sqlite3_stmt* st = prepare(read_db_, "SELECT version FROM schema_version");
    const int version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (version != store_schema_version)
      return {false, path_ + " holds schema version " + std::to_string(version) + " now"};
    return {};
  } catch (const StoreError& e) {
    return {false, e.what()};
  }
}

// Returns 0 for a class that does not exist. The caller holds write_mutex_ and an open
// transaction. The insert's temporary Statement is finished before the select starts, which finds
// the id whether the row is new or old.
std::int64_t SqliteStore::class_id(const std::string& name, bool create) {
  const auto found = class_ids_.find(name);
  if (found != class_ids_.end()) return found->second;
  if (create) Statement(write_db_, insert_class_).bind(1, name).step();
  Statement select(write_db_, select_class_);
  select.bind(1, name);
  if (!select.step()) return 0;
  const std::int64_t id = sqlite3_column_int64(select.get(), 0);
  // Only append() passes create, and it clears the cache when it fails. remove_pupil() adds
  // nothing here, so its failure needs no clearing.
  if (create) class_ids_[name] = id;
  return id;
}

std::int64_t SqliteStore::append(const std::vector<const Batch*>& batches, std::int64_t received_ms,
                                 const std::string& server) {
  std::lock_guard lock(write_mutex_);
  // Stands outside the try block: if BEGIN fails, there is no transaction to roll back.
  Statement(write_db_, begin_).step();
  std::int64_t added = 0;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> seen;  // each server's first and last event here
  try {
    for (const Batch* batch : batches) {
      // Skipped before class_id(), so an empty batch does not create its class.
      if (batch->events.empty()) continue;
      const std::int64_t id = class_id(batch->class_name, true);
      const std::int64_t at_ms = batch->received_ms ? batch->received_ms : received_ms;
      const std::string& by = batch->server.empty() ? server : batch->server;
      std::int64_t new_here = 0;
      for (const Event& e : batch->events) {
        Statement st(write_db_, insert_event_);
        st.bind(1, id).bind(2, batch->device).bind(3, e.seq).bind(4, static_cast<std::int64_t>(e.kind));
        st.bind(5, at_ms).bind(6, by).bind(7, e.name);
        // Parameters 8 to 13 belong to answers, 14 and 15 to records; each kind stores NULL in the
        // other's columns.
        if (e.kind == EventKind::answer) {
          st.bind(8, e.answer.order).bind(9, e.answer.question).bind(10, e.answer.stage);
          st.bind(11, e.answer.attempt).bind(12, e.answer.option).bind(13, e.answer.right ? 1 : 0);
          st.bind_null(14).bind_null(15);
        } else {
          for (int k = 8; k <= 13; ++k) st.bind_null(k);
          st.bind(14, e.record.index).bind_blob(15, e.record.bytes);
        }
        st.step();
        // Adds 1 for a new row and 0 for a repeat. Three events with one already stored make
        // new_here 2, and the revision grows by 2.
        new_here += sqlite3_changes(write_db_);
      }
      if (new_here > 0) {
        Statement(write_db_, bump_class_).bind(1, id).bind(2, new_here).bind(3, at_ms).step();
        // Two batches by one server at 500 and then 300 give the span 300 to 500. Batches of
        // repeats never get here, so resending does not move a server's times.
        const auto [at, fresh] = seen.try_emplace(by, at_ms, at_ms);
        if (!fresh) at->second = {std::min(at->second.first, at_ms), std::max(at->second.second, at_ms)};
      }
      added += new_here;
    }
    for (const auto& [name, span] : seen)
      Statement(write_db_, seen_server_).bind(1, name).bind(2, span.first).bind(3, span.second).step();
    Statement(write_db_, commit_).step();
  } catch (...) {
    // Some errors, such as a full disk, can make SQLite roll back by itself; autocommit is then on
    // again and a ROLLBACK would fail. Its own result is ignored so that the first error is the
    // one rethrown.
    if (!sqlite3_get_autocommit(write_db_)) sqlite3_step(rollback_), sqlite3_reset(rollback_);
    class_ids_.clear();  // a class made in the rolled-back transaction is gone
    throw;
  }
  return added;
}

std::vector<ClassSummary> SqliteStore::list_classes() {
  std::lock_guard lock(read_mutex_);
  std::vector<ClassSummary> out;
  Statement st(read_db_, read_classes_);
  while (st.step()) {
    ClassSummary c;
    c.name = text_column(st.get(), 0);
    c.revision = sqlite3_column_int64(st.get(), 1);
    // Tested for NULL because sqlite3_column_int64 would turn it into 0.
    if (sqlite3_column_type(st.get(), 2) != SQLITE_NULL) c.last_activity_ms = sqlite3_column_int64(st.get(), 2);
    c.pupils = sqlite3_column_int(st.get(), 3);
    c.devices = sqlite3_column_int(st.get(), 4);
    c.answers = sqlite3_column_int64(st.get(), 5);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<ServerSummary> SqliteStore::list_servers() {
  std::lock_guard lock(read_mutex_);
  std::vector<ServerSummary> out;
  Statement st(read_db_, read_servers_);
  while (st.step())
    out.push_back({text_column(st.get(), 0), sqlite3_column_int64(st.get(), 1), sqlite3_column_int64(st.get(), 2)});
  return out;
}

std::optional<std::int64_t> SqliteStore::revision(const std::string& class_name) {
  std::lock_guard lock(read_mutex_);
  Statement st(read_db_, read_revision_);
  st.bind(1, class_name);
  if (!st.step()) return std::nullopt;
  return sqlite3_column_int64(st.get(), 1);
}

std::optional<ClassEvents> SqliteStore::read_class(const std::string& class_name) {
  std::lock_guard lock(read_mutex_);
  // One read transaction: the revision and the events agree.
  exec(read_db_, "BEGIN");
  // Ends the read transaction on each way out, including the early return for a missing class and
  // a throw. It is declared before the statements so that they are reset before the COMMIT.
  struct End {
    sqlite3* db;
    ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
  } end{read_db_};
  ClassEvents out;
  out.name = class_name;
  std::int64_t id = 0;
  {
    Statement st(read_db_, read_revision_);
    st.bind(1, class_name);
    if (!st.step()) return std::nullopt;
    id = sqlite3_column_int64(st.get(), 0);
    out.revision = sqlite3_column_int64(st.get(), 1);
  }
  Statement st(read_db_, read_events_);
  st.bind(1, id);
  while (st.step()) {
    sqlite3_stmt* r = st.get();
    StoredEvent s;
    s.device = text_column(r, 0);
    s.seq = sqlite3_column_int64(r, 1);
    s.event.seq = s.seq;
    s.event.kind = sqlite3_column_int(r, 2) == 2 ? EventKind::record : EventKind::answer;
    s.received_ms = sqlite3_column_int64(r, 3);
    s.server = text_column(r, 4);
    s.event.name = text_column(r, 5);
    if (s.event.kind == EventKind::answer) {
      Answer& a = s.event.answer;
      a.order = sqlite3_column_int(r, 6);
      a.question = sqlite3_column_int(r, 7);
      a.stage = sqlite3_column_int(r, 8);
      a.attempt = sqlite3_column_int(r, 9);
      a.option = sqlite3_column_int(r, 10);
      a.right = sqlite3_column_int(r, 11) != 0;
    } else {
      s.event.record.index = sqlite3_column_int(r, 12);
      // An empty blob comes back as a null pointer, hence the fallback. The pointer holds only
      // until the next step, so the bytes are copied.
      const auto* blob = static_cast<const char*>(sqlite3_column_blob(r, 13));
      s.event.record.bytes.assign(blob ? blob : "", static_cast<std::size_t>(sqlite3_column_bytes(r, 13)));
    }
    out.events.push_back(std::move(s));
  }
  return out;
}

// Counts the matching events by kind, then deletes them; a null name means the whole class. The
// caller's transaction keeps other writers out between the two, so the counts match what is
// deleted.
Removed SqliteStore::remove_where(std::int64_t id, const std::string* name) {
  Removed removed;
  const char* count_sql = name ? "SELECT kind, count(*) FROM events WHERE class_id = ?1 AND name = ?2 GROUP BY kind"
                               : "SELECT kind, count(*) FROM events WHERE class_id = ?1 GROUP BY kind";
  const char* delete_sql =
      name ? "DELETE FROM events WHERE class_id = ?1 AND name = ?2" : "DELETE FROM events WHERE class_id = ?1";
  // The count gives one row per kind present; the DELETE gives none, so the loop body does not run
  // for it.
  for (const char* sql : {count_sql, delete_sql}) {
    sqlite3_stmt* raw = prepare(write_db_, sql);
    // Declared before the Statement so that it is destroyed after it: the reset must come before
    // the finalize.
    struct Finalize {
      sqlite3_stmt* st;
      ~Finalize() { sqlite3_finalize(st); }
    } finalize{raw};
    Statement st(write_db_, raw);
    st.bind(1, id);
    if (name) st.bind(2, *name);
    while (st.step()) {
      const std::int64_t n = sqlite3_column_int64(raw, 1);
      (sqlite3_column_int(raw, 0) == 2 ? removed.records : removed.answers) += n;
    }
  }
  return removed;
}

Removed SqliteStore::remove_pupil(const std::string& class_name, const std::string& name) {
  std::lock_guard lock(write_mutex_);
  Statement(write_db_, begin_).step();
  try {
    Removed removed;
    if (const std::int64_t id = class_id(class_name, false)) {
      removed = remove_where(id, &name);
      // Adds 1 however many events went, and the time 0 leaves last_activity_ms as it was.
      Statement(write_db_, bump_class_).bind(1, id).bind(2, 1).bind(3, 0).step();
    }
    Statement(write_db_, commit_).step();
    return removed;
  } catch (...) {
    if (!sqlite3_get_autocommit(write_db_)) sqlite3_step(rollback_), sqlite3_reset(rollback_);
    throw;
  }
}

Removed SqliteStore::remove_class(const std::string& class_name) {
  std::lock_guard lock(write_mutex_);
  Statement(write_db_, begin_).step();
  try {
    Removed removed;
    if (const std::int64_t id = class_id(class_name, false)) {
      // Events go first, since the foreign key refuses to delete a class that still has some.
      removed = remove_where(id, nullptr);
      sqlite3_stmt* raw = prepare(write_db_, "DELETE FROM classes WHERE id = ?1");
      struct Finalize {
        sqlite3_stmt* st;
        ~Finalize() { sqlite3_finalize(st); }
      } finalize{raw};
      Statement(write_db_, raw).bind(1, id).step();
    }
    Statement(write_db_, commit_).step();
    // A cached id left behind would point a later append() at a row that is gone, or at another
    // class that was given the same id.
    class_ids_.erase(class_name);
    return removed;
  } catch (...) {
    if (!sqlite3_get_autocommit(write_db_)) sqlite3_step(rollback_), sqlite3_reset(rollback_);
    class_ids_.clear();
    throw;
  }
}

}  // namespace classsrv
