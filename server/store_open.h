// Which store a server uses: --store= or "store =" in talo-class.conf,
// either "sqlite:PATH" or a postgresql:// address; by default the SQLite
// database classes.sqlite in the data folder.  The conf file is
// talo-class.conf beside the program's talo.conf.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/store.h"

namespace classsrv {

// The settings talo-class.conf may hold.
struct ClassConf {
  std::optional<std::string> store, name;
};

// Where talo-class.conf is ("" when there is no folder for it).
std::string class_conf_path();

// The settings of a conf file's text ("key = value" a line, "#" a comment);
// each line that cannot be used adds "NAME:LINE: what" to problems.
ClassConf read_class_conf(const std::string& text, const std::string& name, std::vector<std::string>& problems);

// "" when the store's name can be used, else why not.  An address with a
// password is refused: the password belongs in ~/.pgpass.
std::string check_store_address(const std::string& address);

// Opens the store `address` names ("" for the default in data_dir).  Throws
// StoreError.
std::unique_ptr<Store> open_store(const std::string& address, const std::string& data_dir);

}  // namespace classsrv
