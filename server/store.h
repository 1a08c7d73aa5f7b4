// The class server's store: every event the devices sent, by class, device
// and sequence number.  The server talks to it only through this interface;
// the SQLite store (sqlite_store.h) is the one a classroom runs on, the
// PostgreSQL store (pg_store.h) the one several servers share.
//
// Every call may come from any thread.  A call that fails throws StoreError
// and leaves the store as it was before the call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace classsrv {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class EventKind { answer = 1, record = 2 };

struct Answer {
  int order = 0;     // 1 or 2
  int question = 0;  // 1..168
  int stage = 0;     // 1..7
  int attempt = 0;   // 1 or 2
  int option = 0;    // 1..4
  bool right = false;
};

struct Record {
  int index = 0;      // the record's place in the device's register, from 1
  std::string bytes;  // the 27 stored bytes
};

struct Event {
  std::int64_t seq = 0;
  EventKind kind = EventKind::answer;
  std::string name;  // the pupil: readable Unicode (for a record, its name read back)
  Answer answer;     // kind answer
  Record record;     // kind record
};

// One request's events: a device's events for a class.
struct Batch {
  std::string class_name;
  std::string device;
  std::vector<Event> events;
  // Set only for events moved from another store (--import): when they
  // were received and by which server, kept as they were.
  std::int64_t received_ms = 0;
  std::string server;
};

// An event as the store gives it back.
struct StoredEvent {
  std::string device;
  std::int64_t seq = 0;
  std::int64_t received_ms = 0;  // Unix time, milliseconds
  std::string server;            // the server that took it
  Event event;
};

struct ClassSummary {
  std::string name;
  std::int64_t revision = 0;
  int pupils = 0;
  int devices = 0;
  std::int64_t answers = 0;
  std::optional<std::int64_t> last_activity_ms;
};

struct ClassEvents {
  std::string name;
  std::int64_t revision = 0;
  std::vector<StoredEvent> events;  // by device, then seq
};

// A server that has stored events into the store.
struct ServerSummary {
  std::string name;
  std::int64_t first_seen_ms = 0, last_seen_ms = 0;
};

// Whether the store can be reached now, and if not why.
struct StoreState {
  bool ok = true;
  std::string message;
};

struct Removed {
  std::int64_t answers = 0;
  std::int64_t records = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // "sqlite" or "postgresql".
  virtual std::string kind() const = 0;
  // The store as it is shown: a path, or an address without any password.
  virtual std::string where() const = 0;
  // The schema version the store held when it was opened, if it was older
  // than store_schema_version and was migrated; else 0.
  virtual int migrated_from() const = 0;
  // Whether the store can be reached now (a store that lost its database
  // tries to reach it again here too).
  virtual StoreState state() = 0;

  // Stores the events of every batch in one transaction, durably, before it
  // returns, received at `received_ms` by `server` (unless the batch says
  // otherwise).  An event whose (class, device, seq) is stored already is
  // left as it is.  Returns how many events were new.
  virtual std::int64_t append(const std::vector<const Batch*>& batches, std::int64_t received_ms,
                              const std::string& server) = 0;

  virtual std::vector<ClassSummary> list_classes() = 0;
  // Every server that stored events, by name.
  virtual std::vector<ServerSummary> list_servers() = 0;
  // A class's revision (grows with every change to its events), if it exists.
  virtual std::optional<std::int64_t> revision(const std::string& class_name) = 0;
  // A class's events, if the class exists.
  virtual std::optional<ClassEvents> read_class(const std::string& class_name) = 0;

  // Removes every event of the pupil `name` in the class.
  virtual Removed remove_pupil(const std::string& class_name, const std::string& name) = 0;
  // Removes the class and all its events.
  virtual Removed remove_class(const std::string& class_name) = 0;
};

// The current schema version of the stores.  1: classes and events;
// 2: the servers that stored events (servers).
inline constexpr int store_schema_version = 2;

// The message of a store whose schema is newer than this server's.
std::string newer_schema_message(const std::string& where, int found);

}  // namespace classsrv
