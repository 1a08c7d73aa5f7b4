// Moving classes between stores: --export writes events as JSON Lines,
// one event a line with its class, device, time received and server;
// --import reads such a file into a store.  Importing is idempotent: an
// event whose (class, device, seq) is there already is left as it is.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "server/store.h"

namespace classsrv {

// Writes every event of the class (of every class when none is given),
// classes by name, then by device and seq.  Returns how many; throws
// StoreError; false in *found when the class named does not exist.
std::int64_t export_events(Store& store, const std::optional<std::string>& class_name, std::ostream& out, bool* found);

struct ImportResult {
  std::int64_t read = 0, added = 0;
  std::string error;  // "LINE: what" of the first bad line: nothing was stored
};

// Reads the whole file and checks every line before anything is stored;
// then stores the events, at most `transaction_events` in a transaction.
ImportResult import_events(Store& store, std::istream& in, std::size_t transaction_events);

}  // namespace classsrv
