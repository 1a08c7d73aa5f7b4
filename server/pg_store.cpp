/*
 * Keeps the classes and their events in a PostgreSQL database that several servers may share.
 * Reads and writes each have their own mutex-guarded connection, and the public operations that
 * use the database go through with(), which reconnects, rolls back and repeats the work as the
 * kind of error demands. A monitor thread with a third connection probes the database and
 * maintains the away flag, which lets operations fail at once instead of waiting for a connect.
 * The constructor connects and migrates the schema before that thread starts.
 */
#include "server/pg_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace classsrv {

namespace {

// The first schema, as the SQLite store's in PostgreSQL's types; a new
// database is made with it and then migrated.
const char* const schema_v1 = R"sql(
CREATE TABLE classes (
  id bigserial PRIMARY KEY,
  name text NOT NULL UNIQUE,
  revision bigint NOT NULL DEFAULT 0,
  last_activity_ms bigint
);
CREATE TABLE events (
  class_id bigint NOT NULL REFERENCES classes(id),
  device text NOT NULL,
  seq bigint NOT NULL,
  kind smallint NOT NULL,
  received_ms bigint NOT NULL,
  server text NOT NULL,
  name text NOT NULL,
  question_order smallint,
  question smallint,
  stage smallint,
  attempt smallint,
  option smallint,
  "right" boolean,
  record_index integer,
  record_bytes bytea,
  PRIMARY KEY (class_id, device, seq)
);
CREATE INDEX events_by_name ON events (class_id, name);
)sql";

// migrations[k] takes version k + 1 to k + 2.
const char* const migrations[] = {
    // 2: the servers that stored events.
    R"sql(
CREATE TABLE servers (
  name text PRIMARY KEY,
  first_seen_ms bigint NOT NULL,
  last_seen_ms bigint NOT NULL
);
INSERT INTO servers (name, first_seen_ms, last_seen_ms)
  SELECT server, min(received_ms), max(received_ms) FROM events GROUP BY server;
)sql",
};
// Ties the list to the version number: a migration added without raising store_schema_version, or
// the reverse, does not compile.
static_assert(std::size(migrations) == store_schema_version - 1);

// Every event of a transaction in one statement: the columns as arrays.
// Rows go in in key order, so that two servers writing the same keys wait
// for each other rather than deadlock; the classes' rows are locked (by
// the upsert before) in name order for the same reason.
const char* const insert_events_sql = R"sql(
WITH given AS (
  SELECT * FROM unnest($1::bigint[], $2::text[], $3::bigint[], $4::smallint[], $5::bigint[], $6::text[],
                       $7::text[], $8::smallint[], $9::smallint[], $10::smallint[], $11::smallint[],
                       $12::smallint[], $13::boolean[], $14::integer[], $15::bytea[])
    AS g(class_id, device, seq, kind, received_ms, server, name, question_order, question, stage, attempt,
         option, "right", record_index, record_bytes)
), added AS (
  INSERT INTO events (class_id, device, seq, kind, received_ms, server, name, question_order, question, stage,
                      attempt, option, "right", record_index, record_bytes)
  SELECT * FROM given ORDER BY class_id, device COLLATE "C", seq
  ON CONFLICT DO NOTHING
  RETURNING class_id, received_ms, server
), bumped AS (
  UPDATE classes c SET revision = c.revision + a.n,
                       last_activity_ms = greatest(coalesce(c.last_activity_ms, 0), a.last_ms)
  FROM (SELECT class_id, count(*) AS n, max(received_ms) AS last_ms FROM added GROUP BY class_id) a
  WHERE c.id = a.class_id
), seen AS (
  INSERT INTO servers (name, first_seen_ms, last_seen_ms)
  SELECT server, min(received_ms), max(received_ms) FROM added GROUP BY server ORDER BY server COLLATE "C"
  ON CONFLICT (name) DO UPDATE SET first_seen_ms = least(servers.first_seen_ms, excluded.first_seen_ms),
                                   last_seen_ms = greatest(servers.last_seen_ms, excluded.last_seen_ms)
)
SELECT count(*) FROM added
)sql";

// The update sets a name to itself, yet it is needed: with DO NOTHING an existing class would
// return no row, and so no id. It also locks the class's row until the transaction ends.
const char* const upsert_classes_sql =
    "INSERT INTO classes (name) SELECT unnest($1::text[]) "
    "ON CONFLICT (name) DO UPDATE SET name = excluded.name RETURNING id, name";

// A lost connection: the database went away.
class Lost : public StoreError {
 public:
  using StoreError::StoreError;
};

// An error the database answered; `sqlstate` its code.
class Refused : public StoreError {
 public:
  // The code is kept apart from the text, because with() decides by it whether to run the work
  // again.
  Refused(const std::string& message, std::string code) : StoreError(message), sqlstate(std::move(code)) {}
  std::string sqlstate;
};

// libpq's messages end in a newline and may span lines; "a\nb\n" becomes "a; b", fit for one line
// of a log.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
  return text;
}

// Owns a PGresult. PQclear accepts null, so a failed call can be wrapped too; copying is barred
// because two owners would clear it twice.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* result) : r(result) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r); }
  bool null(int row, int col) const { return PQgetisnull(r, row, col) != 0; }
  // Takes the length from libpq. A NULL column reads as "" here and as 0 in number(), so null()
  // must be asked where the difference matters.
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
  std::int64_t number(int row, int col) const { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
  int small(int row, int col) const { return static_cast<int>(number(row, col)); }
};

// Runs `sql` with text parameters; throws Lost or Refused.
std::unique_ptr<Result> run(PGconn* conn, const char* sql, const std::vector<std::string>& params = {}) {
  // The pointers lead into `params`, which has to stay unchanged until the call returns.
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  // PQexec accepts several statements in one string, as the schema and the migrations need;
  // PQexecParams accepts just one, but keeps the values out of the SQL text.
  auto result = std::make_unique<Result>(params.empty() ? PQexec(conn, sql)
                                                        : PQexecParams(conn, sql, static_cast<int>(values.size()),
                                                                       nullptr, values.data(), nullptr, nullptr, 0));
  const ExecStatusType status = result->r ? PQresultStatus(result->r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const std::string message = one_line(result->r ? PQresultErrorMessage(result->r) : PQerrorMessage(conn));
  // The state of the connection decides, not the message: an error that came with a broken link is
  // Lost, which with() may answer with a new connection. Refused means the connection still works
  // and the statement failed.
  if (PQstatus(conn) != CONNECTION_OK) throw Lost(message.empty() ? one_line(PQerrorMessage(conn)) : message);
  const char* code = result->r ? PQresultErrorField(result->r, PG_DIAG_SQLSTATE) : nullptr;
  throw Refused("the database: " + message, code ? code : "");
}

// A PostgreSQL array literal of text values (a NULL where `null`).
class Array {
 public:
  // Each value is quoted, so commas, braces and the word NULL inside it stay plain text; only the
  // quote and the backslash need escaping. The text starts as "{", so a size above 1 means that an
  // element precedes: a"b and then c give {"a\"b","c"}.
  void add(const std::string& value) {
    text_ += text_.size() > 1 ? ",\"" : "\"";
    for (char c : value) {
      if (c == '"' || c == '\\') text_ += '\\';
      text_ += c;
    }
    text_ += '"';
  }
  void add(std::int64_t value) { add_raw(std::to_string(value)); }
  // Without quotes the word is a real NULL; through add() it would be a string of four letters.
  void add_null() { add_raw("NULL"); }
  // Writes bytea's hex form: the bytes 0a ff become \x0aff. add() then doubles the backslash,
  // which the array parser undoes before bytea reads the value.
  void add_bytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex = "\\x";
    for (unsigned char c : bytes) hex += digits[c >> 4], hex += digits[c & 15];
    add(hex);
  }
  std::string done() const { return text_ + "}"; }

 private:
  void add_raw(const std::string& value) { text_ += (text_.size() > 1 ? "," : "") + value; }
  std::string text_ = "{";
};

// The reverse of add_bytes for a value read back: from \x0aff come 0 * 16 + 10 = 10 and 15 * 16 +
// 15 = 255. Text without the \x prefix gives an empty string. The digits are not checked, as they
// come from the database.
std::string unhex_bytea(const std::string& text) {
  std::string out;
  if (text.rfind("\\x", 0) != 0) return out;
  const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t k = 2; k + 1 < text.size(); k += 2)
    out += static_cast<char>(digit(text[k]) * 16 + digit(text[k + 1]));
  return out;
}

// In both cases the database gave up the whole transaction through no error in it, so the same
// work can succeed when run again.
bool retryable(const Refused& e) {
  return e.sqlstate == "40P01" || e.sqlstate == "40001";  // deadlock, serialization failure
}

// Counts the attempts in all, the first included: the fourth conflict is passed on to the caller.
constexpr int retries_on_conflict = 4;

// Brings a working connection back to idle after an error between BEGIN and COMMIT; otherwise
// PostgreSQL would refuse the next statements on it. A broken connection is left for open() to
// replace.
void end_transaction(PGconn* conn) {
  if (conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
    PQclear(PQexec(conn, "ROLLBACK"));
}

}  // namespace

bool is_pg_address(const std::string& address) {
  return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

// Returns "" and fills `shown` for a good address, else a message with `shown` untouched. `shown`
// is put together from user, host, port and database name alone, and is what where_ and the
// messages print.
std::string check_pg_address(const std::string& address, std::string* shown) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
  if (!options) {
    const std::string message = error ? one_line(error) : "out of memory";
    PQfreemem(error);
    return "not a database address: " + message;
  }
  std::map<std::string, std::string> given;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val) given[o->keyword] = o->val;
  PQconninfoFree(options);
  // The parser fills in only what the address itself says, so a password from the environment or
  // ~/.pgpass does not trigger this.
  if (given.count("password"))
    return "the store's address holds a password: put it in ~/.pgpass (or the file PGPASSFILE names, or "
           "PGPASSWORD), not on the command line or in talo-class.conf";
  const std::string host = given.count("host") ? given["host"] : "";
  const bool socket = !host.empty() && host[0] == '/';
  std::string out = "postgresql://";
  if (given.count("user")) out += given["user"] + "@";
  if (!socket) out += host;
  if (given.count("port")) out += ":" + given["port"];
  out += "/" + (given.count("dbname") ? given["dbname"] : "");
  if (socket) out += "?host=" + host;
  *shown = out;
  return "";
}

PgStore::PgStore(const std::string& address)
    : address_(address), where_([&] {
        std::string shown;
        const std::string problem = check_pg_address(address, &shown);
        // Thrown while the members are still being initialised, before any connection is tried.
        if (!problem.empty()) throw StoreError(problem);
        return shown;
      }()) {
  try {
    std::lock_guard lock(write_.mutex);
    write_.conn = connect();
    migrate(write_.conn);
  } catch (const Lost& e) {
    // The destructor does not run for a constructor that throws, so the connection is closed here
    // and in the next handler.
    PQfinish(write_.conn);
    throw StoreError("cannot reach the store " + where_ + ": " + e.what());
  } catch (...) {
    PQfinish(write_.conn);
    throw;
  }
  // Started last: the schema it queries exists by now, and nothing after it can throw and leave a
  // running thread behind in a half-built object.
  monitor_ = std::thread([this] { monitor(); });
}

PgStore::~PgStore() {
  {
    // The flag is set under the mutex so that the monitor cannot miss it between testing its
    // condition and going to sleep.
    std::lock_guard lock(state_mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (monitor_.joinable()) monitor_.join();
  PQfinish(write_.conn);
  PQfinish(read_.conn);
}

PGconn* PgStore::connect() {
  // Defaults the address may override: a connection that stops answering
  // is given up within seconds, not left to the system's hours.
  const char* keywords[] = {"connect_timeout",  "keepalives",
                            "keepalives_idle",  "keepalives_interval",
                            "keepalives_count", "tcp_user_timeout",
                            "application_name", "client_encoding",
                            "dbname",           nullptr};
  // Matches the keywords by position. The final 1 of the call below has libpq expand the address
  // given as dbname, and since it comes last, its settings replace those before it. With these
  // defaults a silent idle connection is given up after about 10 + 3 * 3 = 19 seconds.
  const char* values[] = {"5", "1", "10", "3", "3", "15000", "talo-class", "UTF8", address_.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (PQstatus(conn) != CONNECTION_OK) {
    // The text belongs to the connection and must be copied before PQfinish, which is due even for
    // a connection that failed.
    const std::string message = one_line(PQerrorMessage(conn));
    PQfinish(conn);
    throw Lost(message);
  }
  // The store says itself what the database's notices would.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  // Set for the session whatever the database's default, so that COMMIT returns only once the data
  // is on disk and a successful append() can be relied on.
  run(conn, "SET synchronous_commit = on");
  return conn;
}

// Everything happens in one transaction, and PostgreSQL's DDL is transactional: a failure half way
// leaves the old schema whole. The advisory lock ends with the transaction, and a server that
// waited for it then reads the version the first one wrote.
void PgStore::migrate(PGconn* conn) {
  run(conn, "BEGIN");
  // One server at a time makes or migrates the schema.
  run(conn, "SELECT pg_advisory_xact_lock(847001)");
  run(conn, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
  const auto found = run(conn, "SELECT version FROM schema_version");
  // No row means a new database, counted as version 0.
  const int version = found->rows() ? found->small(0, 0) : 0;
  if (version > store_schema_version) {
    run(conn, "ROLLBACK");
    // Rolled back first, so that nothing is altered in a database that a newer server uses.
    throw StoreError(newer_schema_message(where_, version));
  }
  if (version == 0) {
    run(conn, schema_v1);
    run(conn, "INSERT INTO schema_version (version) VALUES (1)");
  } else if (version < store_schema_version) {
    // Remembered for existing databases only; a new one passes through the migrations as well but
    // has nothing to report.
    migrated_from_ = version;
  }
  // Starts at the first migration still due: versions 0 and 1 both give k = 0, since a new
  // database was just made as version 1, and version 2 gives k = 1.
  for (auto k = static_cast<std::size_t>(std::max(version, 1) - 1); k < std::size(migrations); ++k)
    run(conn, migrations[k]);
  run(conn, "UPDATE schema_version SET version = $1", {std::to_string(store_schema_version)});
  run(conn, "COMMIT");
}

// Called when an operation has failed for want of a connection. The message is printed only on the
// change to away, not for each failed operation, and the monitor is woken to start probing.
void PgStore::lost(const std::string& message) {
  {
    std::lock_guard lock(state_mutex_);
    if (!away_) std::cerr << "talo-class: the database is away (" << message << "): trying again\n" << std::flush;
    away_ = true;
    away_message_ = message;
  }
  wake_.notify_all();
}

// The caller must hold the link's mutex. PQstatus tells what the last use of the connection found
// and sends nothing, so a dead one may still look open until a statement fails.
PGconn* PgStore::open(Link& link, bool force) {
  if (link.conn && PQstatus(link.conn) == CONNECTION_OK) return link.conn;
  PQfinish(link.conn);
  link.conn = nullptr;
  if (!force) {
    // While the database is known to be away, callers fail here at once rather than each waiting
    // for the connect timeout; `force` skips this. The lock covers only the test, so a slow
    // connect() does not hold up state().
    std::lock_guard lock(state_mutex_);
    if (away_) throw Lost(away_message_);
  }
  link.conn = connect();
  return link.conn;
}

// Runs `work(conn)` on the link, once more on a new connection when the
// old one was lost, and again when the database chose this transaction to
// end a deadlock.
template <typename F>
auto PgStore::with(Link& link, F&& work) {
  // Held across all attempts, so one operation at a time uses a link. `work` may be run from its
  // beginning more than once, and must build its results afresh inside itself.
  std::lock_guard lock(link.mutex);
  for (int attempt = 1;; ++attempt) {
    // Only the first attempt after a lost connection reconnects at once;
    // later ones wait for the monitor to find the database back.
    const bool was_open = link.conn && PQstatus(link.conn) == CONNECTION_OK;
    try {
      return work(open(link, attempt > 1 && !was_open));
    } catch (const Lost& e) {
      // Suppose the link looked open and the work finds it dead: attempt 1 comes here, and attempt
      // 2 sees was_open false, forces a connect and runs the work again. If that is lost too, or
      // there was no open link to begin with, the database is declared away.
      if (attempt == 1 && was_open) continue;
      lost(e.what());
      throw StoreError(std::string("the database is away: ") + e.what());
    } catch (const Refused& e) {
      end_transaction(link.conn);
      if (retryable(e) && attempt < retries_on_conflict) continue;
      throw;
    } catch (const StoreError&) {
      end_transaction(link.conn);
      throw;
    } catch (const std::exception& e) {
      end_transaction(link.conn);
      // Other exceptions, such as one from a failed conversion, reach callers as StoreError too,
      // after the rollback.
      throw StoreError(std::string("the database: ") + e.what());
    }
  }
}

// Loops until the destructor sets stopping_. The mutex is released around the database calls,
// which can take seconds, and held for reading and changing the shared flags. The connection is
// this thread's own, so probing never waits for a long read or write.
void PgStore::monitor() {
  PGconn* conn = nullptr;
  std::chrono::milliseconds delay{0};
  std::unique_lock lock(state_mutex_);
  while (!stopping_) {
    const bool was_away = away_;
    lock.unlock();
    std::string problem;
    try {
      if (!conn || PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        conn = nullptr;
        conn = connect();
      }
      run(conn, "SELECT version FROM schema_version");
    } catch (const StoreError& e) {
      problem = e.what();
    }
    lock.lock();
    if (problem.empty()) {
      if (away_) std::cerr << "talo-class: the database is back\n" << std::flush;
      away_ = false;
      delay = std::chrono::milliseconds(0);
    } else {
      if (!away_) std::cerr << "talo-class: the database is away (" << problem << "): trying again\n" << std::flush;
      away_ = true;
      away_message_ = problem;
      // The pause doubles with each failure up to longest_retry. If lost() set the flag before
      // this thread noticed, was_away is true while delay is still 0, and max() lifts it to
      // first_retry.
      delay = was_away ? std::min(std::max(delay * 2, first_retry), longest_retry) : first_retry;
    }
    // Woken early when a connection is lost, to try at once.
    const bool away_now = away_;
    // The predicate wakes a healthy wait as soon as another thread sets away_. When already away
    // it ignores that flag, since otherwise the wait would end at once and the loop would hammer
    // the database.
    wake_.wait_for(lock, away_now ? delay : check_interval, [&] { return stopping_ || (away_ && !away_now); });
  }
  lock.unlock();
  PQfinish(conn);
}

StoreState PgStore::state() {
  std::lock_guard lock(state_mutex_);
  if (away_) return {false, "the database is away: " + away_message_};
  return {};
}

// Stores all batches in one transaction, so either every new event is kept or none, and returns
// how many were new. Events whose class, device and sequence number are already stored are skipped
// without an error, which makes it harmless to send a batch again, also when with() repeats the
// work after a lost COMMIT answer.
std::int64_t PgStore::append(const std::vector<const Batch*>& batches, std::int64_t received_ms,
                             const std::string& server) {
  // A set because each name may occur only once in the upsert, which cannot update the same row
  // twice, and because its sorted order is the order in which the class rows get locked. Batches
  // without events add no name and so create no class.
  std::set<std::string> names;
  std::size_t events = 0;
  for (const Batch* b : batches)
    if (!b->events.empty()) names.insert(b->class_name), events += b->events.size();
  if (events == 0) return 0;
  Array class_names;
  for (const std::string& n : names) class_names.add(n);
  const std::string class_list = class_names.done();

  return with(write_, [&](PGconn* conn) -> std::int64_t {
    run(conn, "BEGIN");
    std::map<std::string, std::string> ids;
    const auto classes = run(conn, upsert_classes_sql, {class_list});
    for (int r = 0; r < classes->rows(); ++r) ids[classes->text(r, 1)] = classes->text(r, 0);
    // One array for each of the 15 parameters, cols[0] being $1. Every event must add exactly one
    // element to each, NULL included: unnest pairs them by position, and a missing one would shift
    // the values of later events.
    Array cols[15];
    for (const Batch* b : batches) {
      if (b->events.empty()) continue;
      // A time or server set in the batch wins; 0 and the empty string mean that the call's own
      // apply.
      const std::int64_t at_ms = b->received_ms ? b->received_ms : received_ms;
      const std::string& by = b->server.empty() ? server : b->server;
      for (const Event& e : b->events) {
        cols[0].add(std::stoll(ids.at(b->class_name)));
        cols[1].add(b->device);
        cols[2].add(e.seq);
        cols[3].add(static_cast<std::int64_t>(e.kind));
        cols[4].add(at_ms);
        cols[5].add(by);
        cols[6].add(e.name);
        if (e.kind == EventKind::answer) {
          cols[7].add(e.answer.order);
          cols[8].add(e.answer.question);
          cols[9].add(e.answer.stage);
          cols[10].add(e.answer.attempt);
          cols[11].add(e.answer.option);
          cols[12].add(e.answer.right ? "t" : "f");
          cols[13].add_null();
          cols[14].add_null();
        } else {
          // A record leaves the six answer columns, from question_order to "right", NULL, just as
          // an answer leaves the two record columns.
          for (int k = 7; k <= 12; ++k) cols[k].add_null();
          cols[13].add(e.record.index);
          cols[14].add_bytes(e.record.bytes);
        }
      }
    }
    std::vector<std::string> params;
    for (const Array& a : cols) params.push_back(a.done());
    const auto added = run(conn, insert_events_sql, params);
    run(conn, "COMMIT");
    return added->number(0, 0);
  });
}

std::vector<ClassSummary> PgStore::list_classes() {
  return with(read_, [](PGconn* conn) {
    // The left join keeps classes without events; their joined columns are NULL, so all three
    // counts come out as 0. COLLATE "C" sorts by bytes, the same on every database whatever its
    // locale.
    const auto r = run(conn,
                       "SELECT c.name, c.revision, c.last_activity_ms, count(DISTINCT e.name), "
                       "count(DISTINCT e.device), count(*) FILTER (WHERE e.kind = 1) "
                       "FROM classes c LEFT JOIN events e ON e.class_id = c.id "
                       "GROUP BY c.id ORDER BY c.name COLLATE \"C\"");
    std::vector<ClassSummary> out;
    for (int k = 0; k < r->rows(); ++k) {
      ClassSummary c;
      c.name = r->text(k, 0);
      c.revision = r->number(k, 1);
      if (!r->null(k, 2)) c.last_activity_ms = r->number(k, 2);
      c.pupils = r->small(k, 3);
      c.devices = r->small(k, 4);
      c.answers = r->number(k, 5);
      out.push_back(std::move(c));
    }
    return out;
  });
}

std::vector<ServerSummary> PgStore::list_servers() {
  return with(read_, [](PGconn* conn) {
    const auto r = run(conn, "SELECT name, first_seen_ms, last_seen_ms FROM servers ORDER BY name COLLATE \"C\"");
    std::vector<ServerSummary> out;
    for (int k = 0; k < r->rows(); ++k) out.push_back({r->text(k, 0), r->number(k, 1), r->number(k, 2)});
    return out;
  });
}

std::optional<std::int64_t> PgStore::revision(const std::string& class_name) {
  return with(read_, [&](PGconn* conn) -> std::optional<std::int64_t> {
    const auto r = run(conn, "SELECT revision FROM classes WHERE name = $1", {class_name});
    // nullopt tells a class that does not exist from one that is still at revision 0.
    if (!r->rows()) return std::nullopt;
    return r->number(0, 0);
  });
}

std::optional<ClassEvents> PgStore::read_class(const std::string& class_name) {
  return with(read_, [&](PGconn* conn) -> std::optional<ClassEvents> {
    // One snapshot: the revision and the events agree.
    run(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const auto c = run(conn, "SELECT id, revision FROM classes WHERE name = $1", {class_name});
    if (!c->rows()) {
      // Nothing was changed, but the transaction must end before the connection is used again.
      run(conn, "COMMIT");
      return std::nullopt;
    }
    ClassEvents out;
    out.name = class_name;
    out.revision = c->number(0, 1);
    const auto r = run(conn,
                       "SELECT device, seq, kind, received_ms, server, name, question_order, question, stage, "
                       "attempt, option, \"right\", record_index, record_bytes FROM events WHERE class_id = $1 "
                       "ORDER BY device COLLATE \"C\", seq",
                       {c->text(0, 0)});
    // The result is already complete in memory, so the snapshot is let go before the rows are
    // converted.
    run(conn, "COMMIT");
    out.events.reserve(static_cast<std::size_t>(r->rows()));
    for (int k = 0; k < r->rows(); ++k) {
      StoredEvent s;
      s.device = r->text(k, 0);
      s.seq = r->number(k, 1);
      s.event.seq = s.seq;
      // Kind 2 is a record and any other value is read as an answer, the same split that
      // delete_events makes when counting.
      s.event.kind = r->small(k, 2) == 2 ? EventKind::record : EventKind::answer;
      s.received_ms = r->number(k, 3);
      s.server = r->text(k, 4);
      s.event.name = r->text(k, 5);
      if (s.event.kind == EventKind::answer) {
        Answer& a = s.event.answer;
        a.order = r->small(k, 6);
        a.question = r->small(k, 7);
        a.stage = r->small(k, 8);
        a.attempt = r->small(k, 9);
        a.option = r->small(k, 10);
        // Results arrive as text, where a boolean is "t" or "f".
        a.right = r->text(k, 11) == "t";
      } else {
        s.event.record.index = r->small(k, 12);
        s.event.record.bytes = unhex_bytea(r->text(k, 13));
      }
      out.events.push_back(std::move(s));
    }
    return out;
  });
}

namespace {

// Deletes the class's events (of the pupil `name` when given) and counts them.
Removed delete_events(PGconn* conn, const std::string& id, const std::string* name) {
  const auto r = name ? run(conn,
                            "WITH gone AS (DELETE FROM events WHERE class_id = $1 AND name = $2 RETURNING kind) "
                            "SELECT kind, count(*) FROM gone GROUP BY kind",
                            {id, *name})
                      : run(conn,
                            "WITH gone AS (DELETE FROM events WHERE class_id = $1 RETURNING kind) "
                            "SELECT kind, count(*) FROM gone GROUP BY kind",
                            {id});
  Removed removed;
  // There is one row per kind that was present; a kind without events has no row and its count
  // stays at its initial value.
  for (int k = 0; k < r->rows(); ++k) (r->small(k, 0) == 2 ? removed.records : removed.answers) += r->number(k, 1);
  return removed;
}

}  // namespace

Removed PgStore::remove_pupil(const std::string& class_name, const std::string& name) {
  return with(write_, [&](PGconn* conn) {
    run(conn, "BEGIN");
    Removed removed;
    // Locks the class's row, so an append to this class waits in its upsert until the removal
    // commits. An unknown class changes nothing and returns the initial counts.
    const auto c = run(conn, "SELECT id FROM classes WHERE name = $1 FOR UPDATE", {class_name});
    if (c->rows()) {
      removed = delete_events(conn, c->text(0, 0), &name);
      // Raised by one even if the pupil had no events, so anyone comparing revisions sees that the
      // class may have changed. The class itself stays, even when its last event is gone.
      run(conn, "UPDATE classes SET revision = revision + 1 WHERE id = $1", {c->text(0, 0)});
    }
    run(conn, "COMMIT");
    return removed;
  });
}

Removed PgStore::remove_class(const std::string& class_name) {
  return with(write_, [&](PGconn* conn) {
    run(conn, "BEGIN");
    Removed removed;
    const auto c = run(conn, "SELECT id FROM classes WHERE name = $1 FOR UPDATE", {class_name});
    if (c->rows()) {
      // The events must go first: they refer to the class's row, and the schema declares no
      // cascade, so the database would refuse to delete the class before them. If the name is used
      // again, append() makes a new row whose revision starts from 0.
      removed = delete_events(conn, c->text(0, 0), nullptr);
      run(conn, "DELETE FROM classes WHERE id = $1", {c->text(0, 0)});
    }
    run(conn, "COMMIT");
    return removed;
  });
}

}  // namespace classsrv
