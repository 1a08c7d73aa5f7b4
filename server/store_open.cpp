/*
 * Turns a store address into an open Store and reads the conf file that may name one. open_store
 * first passes the address through check_store_address, then picks the PostgreSQL or the SQLite
 * store. read_class_conf only collects settings and problems; it does not check the store's
 * address.
 */
#include "server/store_open.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/settings.h"
#include "server/pg_store.h"
#include "server/sqlite_store.h"

namespace classsrv {

namespace {

constexpr const char* sqlite_prefix = "sqlite:";

// Takes "\r" too, so lines ending in CRLF work: " a b\r" gives "a b".
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

std::string newer_schema_message(const std::string& where, int found) {
  return where + " holds schema version " + std::to_string(found) + ", newer than this server's " +
         std::to_string(store_schema_version) + ": use a newer talo-class";
}

std::string class_conf_path() {
  const std::string talo_conf =
      pf::settings_file(std::getenv("TALO_CONFIG"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  // An empty result is passed on, as parent_path() would otherwise yield a bare relative file
  // name.
  if (talo_conf.empty()) return {};
  return (std::filesystem::path(talo_conf).parent_path() / "talo-class.conf").string();
}

ClassConf read_class_conf(const std::string& text, const std::string& name, std::vector<std::string>& problems) {
  ClassConf conf;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines count too, so the number in a problem matches the file.
    ++number;
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    const auto problem = [&](const std::string& what) {
      problems.push_back(name + ":" + std::to_string(number) + ": " + what);
    };
    // Splits at the first "=", so a value may contain more of them. When a key is repeated, the
    // last value holds.
    const auto eq = t.find('=');
    if (eq == std::string::npos) {
      problem("not a setting (write key = value): \"" + t + "\"");
      continue;
    }
    const std::string key = trimmed(t.substr(0, eq)), value = trimmed(t.substr(eq + 1));
    if (value.empty()) {
      problem(key + " has no value");
    } else if (key == "store") {
      conf.store = value;
    } else if (key == "name") {
      conf.name = value;
    } else if (key == "password") {
      problem("a password is not kept here: put it in ~/.pgpass (or the file PGPASSFILE names)");
    } else {
      problem("unknown setting \"" + key + "\" (store, name)");
    }
  }
  return conf;
}

std::string check_store_address(const std::string& address) {
  if (address.empty()) return {};
  // rfind with position 0 tests for a prefix. "sqlite:" alone is refused for want of a path.
  if (address.rfind(sqlite_prefix, 0) == 0)
    return address.size() > std::string(sqlite_prefix).size() ? "" : "sqlite: needs the database file's path";
  if (is_pg_address(address)) {
    std::string shown;
    return check_pg_address(address, &shown);
  }
  return "not a store: " + address + " (sqlite:PATH or postgresql://USER@HOST:PORT/DB)";
}

std::unique_ptr<Store> open_store(const std::string& address, const std::string& data_dir) {
  const std::string problem = check_store_address(address);
  if (!problem.empty()) throw StoreError(problem);
  if (is_pg_address(address)) return std::make_unique<PgStore>(address);
  // Past the check, an address that is neither empty nor PostgreSQL has the prefix, so the cut is
  // in range: "sqlite:/tmp/a.db" gives "/tmp/a.db".
  const std::string path =
      address.empty() ? data_dir + "/classes.sqlite" : address.substr(std::string(sqlite_prefix).size());
  return std::make_unique<SqliteStore>(path);
}

}  // namespace classsrv
