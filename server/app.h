// The class server's routes: the status, the pupil's page, the events API
// and the teacher's pages, API and downloads (docs/class-server.md).
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <map>
#include <mutex>
#include <string>

#include "server/auth.h"
#include "server/http_server.h"
#include "server/report.h"
#include "server/store.h"
#include "server/writer.h"

namespace classsrv {

struct AppConfig {
  std::string version;
  std::string report_dir;  // the teacher's pages ("" when not installed)
  std::string web_dir;     // the pupil's page ("" when not built)
  Content content;
};

class App {
 public:
  App(Store& store, Writer& writer, Auth& auth, AppConfig config);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void handle(Request& request, const Peer& peer, Reply reply);

 private:
  void events(Request& request, const std::string& class_name, Reply reply);
  void teacher(Request& request, const Peer& peer, const std::vector<std::string>& segments, Reply reply);
  Response teacher_api(const Request& request, const std::vector<std::string>& segments);
  Response login(const Request& request, const Peer& peer);
  Response remove(const Request& request, const std::string& class_name);
  Response report(const Request& request, const std::string& class_name);
  Response download(const Request& request, const std::string& class_name, const std::string& file);
  Response classes(const Request& request);
  std::string session_token(const Request& request) const;

  Store& store_;
  Writer& writer_;
  Auth& auth_;
  const AppConfig config_;
  // Logins (slow by design), reports and downloads run here, off the
  // threads that take the devices' events.
  boost::asio::thread_pool slow_;
  std::mutex cache_mutex_;
  std::map<std::string, std::pair<std::int64_t, nlohmann::json>> report_cache_;  // by class: revision, report
  nlohmann::json classes_cache_;                                                 // the classes as last read
};

// A path's segments, each percent-decoded; false for a path that is not
// one (no leading "/", a bad escape, a decoded NUL or slash).
bool split_path(std::string_view target, std::vector<std::string>* segments, bool* trailing_slash);

}  // namespace classsrv
