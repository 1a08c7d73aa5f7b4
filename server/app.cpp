/*
 * Answers the HTTP requests of the class server: a status reply, the pupils' page and events, and
 * the teacher's pages, API and downloads. App::handle splits the target into decoded segments and
 * chooses the route by the first one. A batch of events is answered from the writer's callback
 * once it is committed, while login, the teacher API and downloads are posted to slow_ and
 * answered from there, so a reply may come after handle has returned. The last class list and
 * reports are kept under cache_mutex_ and shown again, marked with the error, while the store
 * throws StoreError.
 */
#include "server/app.h"

#include <boost/asio/post.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/events.h"
#include "tools/content/files.h"

namespace classsrv {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* json_type = "application/json";
// Login sets this cookie, logout empties it and session_token reads it. Name and Path must agree
// in both Set-Cookie headers, or the browser keeps the old cookie after a logout.
constexpr const char* session_cookie = "talo_session";

Response json_response(const Request& req, http::status status, const json& body) {
  return make_response(req, status, body.dump(), json_type);
}

// The double braces make a JSON object: nlohmann reads a list of pairs that each start with a
// string as keys and values.
Response error_response(const Request& req, http::status status, const std::string& message) {
  return json_response(req, status, {{"error", message}});
}

// The location goes out as given, so callers that build it from a target pass the raw, still
// percent-encoded text.
Response redirect(const Request& req, http::status status, const std::string& location) {
  Response res = make_response(req, status, "", "text/plain; charset=utf-8");
  res.set(http::field::location, location);
  return res;
}

// The comparison is case-sensitive, with .TXT as the one upper-case form accepted. An unlisted
// extension gets the generic binary type.
const char* content_type_of(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".woff") return "font/woff";
  if (ext == ".ttf") return "font/ttf";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".txt" || ext == ".TXT") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// A file under `root` named by path segments that split_path has checked;
// none may be "." or ".." or hidden.
Response static_file(const Request& req, const std::string& root, const std::vector<std::string>& parts) {
  // With an empty root the joined path would be relative to the working directory, so it is
  // refused first.
  if (root.empty()) return error_response(req, http::status::not_found, "not installed");
  fs::path path(root);
  for (const std::string& p : parts) {
    // The segments are already decoded, so "%2e%2e" arrives here as ".." and the leading-dot test
    // catches it. The backslash is refused because it separates directories on Windows. An empty
    // segment comes from a doubled slash.
    if (p.empty() || p[0] == '.' || p.find('\\') != std::string::npos)
      return error_response(req, http::status::not_found, "no such file");
    path /= p;
  }
  // The error_code form does not throw: a path that cannot be examined counts as no regular file.
  // A directory also ends in 404, with no listing.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return error_response(req, http::status::not_found, "no such file");
  std::string bytes;
  if (!velor::read_file(path.string(), &bytes)) return error_response(req, http::status::not_found, "no such file");
  Response res = make_response(req, http::status::ok, std::move(bytes), content_type_of(path));
  // HEAD takes the same path as GET, and only the body is dropped at the end.
  if (req.method() == http::verb::head) res.body().clear();
  return res;
}

bool is_get(const Request& req) { return req.method() == http::verb::get || req.method() == http::verb::head; }

// How long a device waits before it sends again what was not stored.
constexpr const char* store_retry_after_s = "2";

json store_json(const StoreState& state) { return {{"ok", state.ok}, {"message", state.message}}; }

// The "store" object has the same shape as in a normal reply, so a client reads the state of the
// store from one place in both cases.
Response store_down(const Request& req, const StoreError& e) {
  Response res = json_response(req, http::status::service_unavailable,
                               {{"error", "the store cannot be read"}, {"store", store_json({false, e.what()})}});
  res.set(http::field::retry_after, store_retry_after_s);
  return res;
}

}  // namespace

// Cuts the query off, splits at slashes and decodes each segment by itself. "/7B/a%20b/?x=1" gives
// "7B" and "a b" with *trailing_slash true; "/" gives no segments and false. An empty segment in
// the middle is kept for the caller to judge. After a false return the outputs are not to be used:
// segments may be half filled and *trailing_slash unset.
bool split_path(std::string_view target, std::vector<std::string>* segments, bool* trailing_slash) {
  segments->clear();
  const std::string_view path = target.substr(0, target.find('?'));
  if (path.empty() || path[0] != '/') return false;
  *trailing_slash = path.size() > 1 && path.back() == '/';
  std::size_t at = 1;
  // The bound is <= because a path ending in a slash leaves at equal to the size; that extra turn
  // finds an empty segment and breaks. After an ordinary last segment at is size + 1 and the loop
  // ends here.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string seg;
    for (std::size_t i = at; i < end; ++i) {
      if (path[i] != '%') {
        seg += path[i];
        continue;
      }
      // Both hex digits must lie inside the segment: in "/a%4/b" the percent sign is at 2 and the
      // segment ends at 4, so the target is refused instead of taking the slash as a digit.
      if (i + 2 >= end) return false;
      const int hi = hex_digit(path[i + 1]), lo = hex_digit(path[i + 2]);
      if (hi < 0 || lo < 0) return false;
      const char c = static_cast<char>(hi * 16 + lo);
      // A decoded slash would turn one segment into two path components, and a zero byte would cut
      // a file name short in C calls. "%2D" is fine: 2 x 16 + 13 = 45, the hyphen.
      if (c == '\0' || c == '/') return false;
      seg += c;
      i += 2;
    }
    if (end == path.size() && seg.empty()) break;  // the trailing slash
    segments->push_back(std::move(seg));
    at = end + 1;
  }
  return true;
}

// slow_ gets one thread, so the tasks posted to it run one after another: a long report delays the
// next login or download, but not the thread that calls handle.
App::App(Store& store, Writer& writer, Auth& auth, AppConfig config)
    : store_(store), writer_(writer), auth_(auth), config_(std::move(config)), slow_(1) {}

// Posted tasks hold this and use the members, so they must have finished before the members are
// destroyed.
App::~App() { slow_.join(); }

// Each route calls reply once, here or later from another thread. The fixed first segments are
// tested before class names, so "api" and "teacher" can never reach the pupil's page as classes.
// "/status/" with its slash is not the status route and goes on to the class name check.
void App::handle(Request& req, const Peer& peer, Reply reply) {
  std::vector<std::string> seg;
  bool slash = false;
  if (!split_path(req.target(), &seg, &slash))
    return reply(error_response(req, http::status::not_found, "no such page"));

  if (seg.empty()) return reply(redirect(req, http::status::see_other, "/teacher/"));

  if (seg.size() == 1 && seg[0] == "status" && !slash) {
    if (!is_get(req)) return reply(error_response(req, http::status::method_not_allowed, "GET only"));
    // The outer "ok" only says that the server answers; the condition of the store stands in the
    // inner object, and the status is 200 either way.
    json store = store_json(store_.state());
    store["kind"] = store_.kind();
    return reply(json_response(req, http::status::ok, {{"ok", true}, {"version", config_.version}, {"store", store}}));
  }

  if (seg[0] == "api") {
    if (seg.size() == 4 && seg[1] == "v1" && seg[3] == "events" && !slash) {
      if (!valid_class_name(seg[2])) return reply(error_response(req, http::status::not_found, "no such class name"));
      if (req.method() != http::verb::post)
        return reply(error_response(req, http::status::method_not_allowed, "POST only"));
      return events(req, seg[2], std::move(reply));
    }
    return reply(error_response(req, http::status::not_found, "no such API"));
  }

  if (seg[0] == "teacher") return teacher(req, peer, seg, std::move(reply));

  // The pupil's page of a class.
  if (!valid_class_name(seg[0])) return reply(error_response(req, http::status::not_found, "no such class name"));
  if (!is_get(req)) return reply(error_response(req, http::status::method_not_allowed, "GET only"));
  // Without the final slash the browser would resolve the page's relative links beside the class
  // instead of under it. The query is kept: "/7B?x=1" is cut at 3 and becomes "/7B/?x=1". With no
  // query the min gives the whole length and the second part is empty.
  if (seg.size() == 1 && !slash) {
    const std::string_view target = req.target();
    const std::size_t query = std::min(target.find('?'), target.size());
    return reply(redirect(req, http::status::moved_permanently,
                          std::string(target.substr(0, query)) + "/" + std::string(target.substr(query))));
  }
  // The class name is dropped from the path, so every class gets the same files from web_dir, and
  // whether the class exists is not asked. "/7B/" becomes index.html.
  std::vector<std::string> rest(seg.begin() + 1, seg.end());
  if (rest.empty()) rest.push_back("index.html");
  Response res = static_file(req, config_.web_dir, rest);
  return reply(std::move(res));
}

// A decoding error refuses the whole batch with 400 and nothing is submitted. Otherwise the reply
// lists the sequence numbers of the batch, which tell the device what it need not send again.
void App::events(Request& req, const std::string& class_name, Reply reply) {
  auto batch = std::make_shared<Batch>();
  batch->class_name = class_name;
  const std::string error = decode_events(req.body(), *batch);
  if (!error.empty()) return reply(error_response(req, http::status::bad_request, error));
  json stored = json::array();
  for (const Event& e : batch->events) stored.push_back(e.seq);
  // An empty batch has nothing to commit, so it is answered without the writer.
  if (batch->events.empty()) return reply(json_response(req, http::status::ok, {{"stored", stored}}));
  // The answer is made once the writer has committed; the request's
  // version and keep-alive are all it needs of the request.
  Request head;
  head.version(req.version());
  head.keep_alive(req.keep_alive());
  // Everything is captured by value because req and the locals may be gone when the writer calls
  // this. An empty string means that the batch is committed; any other text is the reason it was
  // not, and leads to 503 with a time to retry.
  auto done = [head, stored = std::move(stored), reply](const std::string& store_error) {
    if (store_error.empty()) return reply(json_response(head, http::status::ok, {{"stored", stored}}));
    Response res = error_response(head, http::status::service_unavailable, "not stored: " + store_error);
    res.set(http::field::retry_after, store_retry_after_s);
    reply(std::move(res));
  };
  // done holds its own copy of reply, so the one of this function still works when submit refuses
  // the batch. Moving reply into the lambda would break this branch.
  if (!writer_.submit(batch, std::move(done))) {
    Response res = error_response(req, http::status::service_unavailable, "the server is busy: send again");
    res.set(http::field::retry_after, "1");
    reply(std::move(res));
  }
}

// A request without a Cookie header gives an empty token, which callers pass on to auth_ as it is.
std::string App::session_token(const Request& req) const {
  const auto cookie = req.find(http::field::cookie);
  return cookie == req.end() ? std::string() : cookie_value(std::string(cookie->value()), session_cookie);
}

// The order of the routes is the access rule: those above the loopback test are answered to
// everyone, those below it only to this machine or a valid session. A new route that shows class
// data belongs below it.
void App::teacher(Request& req, const Peer& peer, const std::vector<std::string>& seg, Reply reply) {
  const bool api = seg.size() >= 2 && seg[1] == "api";
  // Always answered: the session state, the login, the login page and its assets.
  if (api && seg.size() == 3 && seg[2] == "session") {
    return reply(json_response(req, http::status::ok,
                               {{"authenticated", auth_.valid_session(session_token(req))},
                                {"password_set", auth_.password_set()},
                                {"local", peer.loopback()}}));
  }
  if (api && seg.size() == 3 && seg[2] == "login") {
    if (req.method() != http::verb::post)
      return reply(error_response(req, http::status::method_not_allowed, "POST only"));
    // The request is moved into shared ownership because handle returns before the task runs; req
    // must not be read after this. The password check then runs on slow_.
    auto owned = std::make_shared<Request>(std::move(req));
    boost::asio::post(slow_, [this, owned, peer, reply] { reply(login(*owned, peer)); });
    return;
  }
  if (api && seg.size() == 3 && seg[2] == "logout") {
    if (req.method() != http::verb::post)
      return reply(error_response(req, http::status::method_not_allowed, "POST only"));
    // The session is ended on the server first, so the token is void even if the browser ignores
    // the Max-Age=0 that tells it to drop the cookie.
    auth_.end_session(session_token(req));
    Response res = json_response(req, http::status::ok, {{"ok", true}});
    res.set(http::field::set_cookie,
            std::string(session_cookie) + "=; HttpOnly; SameSite=Strict; Path=/teacher; Max-Age=0");
    return reply(std::move(res));
  }
  if (seg.size() == 2 && seg[1] == "login") {
    if (!is_get(req)) return reply(error_response(req, http::status::method_not_allowed, "GET only"));
    return reply(static_file(req, config_.report_dir, {"login.html"}));
  }
  if (seg.size() >= 3 && seg[1] == "assets") {
    if (!is_get(req)) return reply(error_response(req, http::status::method_not_allowed, "GET only"));
    // The first two segments are dropped: "/teacher/assets/css/a.css" is css/a.css under
    // report_dir.
    return reply(static_file(req, config_.report_dir, std::vector<std::string>(seg.begin() + 2, seg.end())));
  }

  // The rest: the machine itself, or a logged-in teacher once a password is set.
  if (!peer.loopback()) {
    // Without a password nobody can log in, so a redirect to the login page would lead nowhere.
    if (!auth_.password_set())
      return reply(error_response(req, http::status::forbidden,
                                  "the teacher's pages answer only on the teacher's machine until a password is set"));
    if (!auth_.valid_session(session_token(req))) {
      // Only addresses in the form of a page are sent to the login: "/teacher/7B/" is redirected,
      // while "/teacher/7B/register.csv" and API calls get 401, so that a script or a saved file
      // does not receive the login page in place of its data.
      if (!api && is_get(req) && (seg.size() == 1 || req.target().back() == '/'))
        return reply(redirect(req, http::status::see_other, "/teacher/login"));
      return reply(error_response(req, http::status::unauthorized, "log in first"));
    }
  }

  if (seg.size() == 1) {
    if (req.target() == "/teacher") return reply(redirect(req, http::status::moved_permanently, "/teacher/"));
    if (!is_get(req)) return reply(error_response(req, http::status::method_not_allowed, "GET only"));
    return reply(static_file(req, config_.report_dir, {"index.html"}));
  }
  if (api) {
    auto owned = std::make_shared<Request>(std::move(req));
    // seg is copied into the task, since the vector belongs to handle and is gone by the time the
    // task runs.
    boost::asio::post(slow_, [this, owned, seg, reply] { reply(teacher_api(*owned, seg)); });
    return;
  }
  // /teacher/NAME/ and its downloads.
  const std::string& name = seg[1];
  if (!valid_class_name(name)) return reply(error_response(req, http::status::not_found, "no such class name"));
  if (!is_get(req)) return reply(error_response(req, http::status::method_not_allowed, "GET only"));
  if (seg.size() == 2) {
    // The raw target is read because the segments no longer show whether there was a final slash.
    const std::string_view target = req.target().substr(0, req.target().find('?'));
    if (target.back() != '/') return reply(redirect(req, http::status::moved_permanently, std::string(target) + "/"));
    // One page serves every class and the store is not asked here; an unknown class shows up as
    // the 404 of the report call.
    return reply(static_file(req, config_.report_dir, {"class.html"}));
  }
  // Only these three names go on, which is why download can take its last branch for answers.csv
  // without a test.
  if (seg.size() == 3 && (seg[2] == "register.csv" || seg[2] == "answers.csv" || seg[2] == "register.fil")) {
    auto owned = std::make_shared<Request>(std::move(req));
    boost::asio::post(slow_, [this, owned, name, file = seg[2], reply] { reply(download(*owned, name, file)); });
    return;
  }
  return reply(error_response(req, http::status::not_found, "no such page"));
}

// Runs on slow_. The limit is tested before the password, so a client over it is turned away
// without a verification, even with the right password.
Response App::login(const Request& req, const Peer& peer) {
  const std::string client = peer.address.to_string();
  if (!auth_.password_set())
    return error_response(req, http::status::forbidden, "no password is set: run talo-class --set-password");
  if (!auth_.login_allowed(client)) {
    Response res = error_response(req, http::status::too_many_requests, "too many failed logins: wait a minute");
    res.set(http::field::retry_after, "60");
    return res;
  }
  // With exceptions off, malformed JSON gives a discarded value that is no object, so it ends as a
  // wrong password and counts as a failed login for that address.
  const json body = json::parse(req.body(), nullptr, false);
  const bool given = body.is_object() && body.contains("password") && body["password"].is_string();
  // given must stay first: the body is const, and reading a key that a const object lacks is
  // undefined in nlohmann.
  if (!given || !auth_.verify(body["password"].get<std::string>())) {
    auth_.login_failed(client);
    return error_response(req, http::status::unauthorized, "wrong password");
  }
  Response res = json_response(req, http::status::ok, {{"ok", true}});
  // HttpOnly hides the token from scripts, SameSite=Strict keeps it off requests started by other
  // sites, and Path limits it to the teacher's pages. Max-Age follows session_lifetime, so the
  // browser drops the cookie at about the time set for the session.
  res.set(http::field::set_cookie, std::string(session_cookie) + "=" + auth_.new_session() +
                                       "; HttpOnly; SameSite=Strict; Path=/teacher; Max-Age=" +
                                       std::to_string(std::chrono::seconds(Auth::session_lifetime).count()));
  return res;
}

// Catches the StoreError of all three calls, including the one that classes and report throw again
// when they have nothing cached, and turns it into 503.
Response App::teacher_api(const Request& req, const std::vector<std::string>& seg) {
  try {
    if (seg.size() == 3 && seg[2] == "classes") {
      if (!is_get(req)) return error_response(req, http::status::method_not_allowed, "GET only");
      return classes(req);
    }
    // The segments are teacher, api, classes, the class name and perhaps "remove"; any other shape
    // falls through to the 404 at the end.
    if (seg.size() >= 4 && seg[2] == "classes") {
      if (!valid_class_name(seg[3])) return error_response(req, http::status::not_found, "no such class name");
      if (seg.size() == 4) {
        if (!is_get(req)) return error_response(req, http::status::method_not_allowed, "GET only");
        return report(req, seg[3]);
      }
      if (seg.size() == 5 && seg[4] == "remove") {
        if (req.method() != http::verb::post) return error_response(req, http::status::method_not_allowed, "POST only");
        return remove(req, seg[3]);
      }
    }
    return error_response(req, http::status::not_found, "no such API");
  } catch (const StoreError& e) {
    return store_down(req, e);
  }
}

Response App::classes(const Request& req) {
  json out;
  try {
    json list = json::array();
    for (const ClassSummary& c : store_.list_classes())
      list.push_back({{"name", c.name},
                      {"pupils", c.pupils},
                      {"devices", c.devices},
                      {"answers", c.answers},
                      {"last_activity", c.last_activity_ms ? json(iso_time(*c.last_activity_ms)) : json(nullptr)}});
    json servers = json::array();
    for (const ServerSummary& s : store_.list_servers())
      servers.push_back(
          {{"name", s.name}, {"first_seen", iso_time(s.first_seen_ms)}, {"last_seen", iso_time(s.last_seen_ms)}});
    out = {{"classes", list}, {"servers", servers}, {"store", store_json({})}};
    // The lock is taken only after both store reads, so a slow store does not hold up other users
    // of the cache.
    std::lock_guard lock(cache_mutex_);
    classes_cache_ = out;
  } catch (const StoreError& e) {
    // The database is away: the list as it was last read, said so.
    std::lock_guard lock(cache_mutex_);
    // Nothing has been read yet since the start, so there is no list to fall back on and
    // teacher_api answers.
    if (classes_cache_.is_null()) throw;
    // A copy is changed, so the cached list does not keep the error message.
    out = classes_cache_;
    out["store"] = store_json({false, e.what()});
  }
  return json_response(req, http::status::ok, out);
}

// Asks for the revision first and reads all events only when the cached report belongs to another
// one: a report cached at revision 41 is built again when the store says 42. No revision means no
// such class.
Response App::report(const Request& req, const std::string& name) {
  std::optional<std::int64_t> revision;
  try {
    revision = store_.revision(name);
  } catch (const StoreError& e) {
    // The database is away: the report as it was last built, said so.
    std::lock_guard lock(cache_mutex_);
    const auto found = report_cache_.find(name);
    if (found == report_cache_.end()) throw;
    json out = found->second.second;
    out["store"] = store_json({false, e.what()});
    out["generated_at"] = iso_time(now_ms());
    return json_response(req, http::status::ok, out);
  }
  if (!revision) return error_response(req, http::status::not_found, "no class " + name);
  json out;
  {
    std::lock_guard lock(cache_mutex_);
    const auto found = report_cache_.find(name);
    if (found != report_cache_.end() && found->second.first == *revision) out = found->second.second;
  }
  // A default json is null, so null here means that no cached report matched.
  if (out.is_null()) {
    const std::optional<ClassEvents> events = store_.read_class(name);
    // The class may have been removed between the two reads.
    if (!events) return error_response(req, http::status::not_found, "no class " + name);
    out = build_report(*events, config_.content, now_ms());
    out["store"] = store_json({});
    std::lock_guard lock(cache_mutex_);
    // Stored under the revision that came with the events, not the one asked for above: events may
    // have arrived in between, and the key must name the data the report was built from.
    report_cache_[name] = {events->revision, out};
  }
  // Set for each reply, so a cached report carries the time of the answer, not of its building.
  out["generated_at"] = iso_time(now_ms());
  return json_response(req, http::status::ok, out);
}

// The machine itself needs no session, so the content type and Origin checks are what stops a page
// of another site, open in its browser, from posting a removal. A plain HTML form cannot send
// application/json.
Response App::remove(const Request& req, const std::string& name) {
  const auto type = req.find(http::field::content_type);
  // "application/json" is 16 characters long, so a charset after it is accepted.
  if (type == req.end() || type->value().substr(0, 16) != "application/json")
    return error_response(req, http::status::unsupported_media_type, "the body must be application/json");
  const auto origin = req.find(http::field::origin);
  const auto host = req.find(http::field::host);
  if (origin != req.end() && (host == req.end() || origin->value() != "http://" + std::string(host->value())))
    return error_response(req, http::status::forbidden, "a request from another site");
  const json body = json::parse(req.body(), nullptr, false);
  if (!body.is_object()) return error_response(req, http::status::bad_request, "body: not a JSON object");
  Removed removed;
  // "class" is looked at first, and a value other than true is refused instead of falling through
  // to "pupil".
  if (body.contains("class")) {
    if (body["class"] != true) return error_response(req, http::status::bad_request, "class: not true");
    if (!store_.revision(name)) return error_response(req, http::status::not_found, "no class " + name);
    removed = store_.remove_class(name);
  } else if (body.contains("pupil") && body["pupil"].is_string()) {
    const std::optional<ClassEvents> events = store_.read_class(name);
    if (!events) return error_response(req, http::status::not_found, "no class " + name);
    const std::string id = body["pupil"].get<std::string>();
    const std::string* pupil = nullptr;
    // The id is computed from class and name, so the name is found by computing it for each event
    // until one matches. The pointer leads into events, which must outlive the remove_pupil call.
    for (const StoredEvent& s : events->events)
      if (pupil_id(name, s.event.name) == id) {
        pupil = &s.event.name;
        break;
      }
    if (!pupil) return error_response(req, http::status::not_found, "no pupil " + id + " in class " + name);
    removed = store_.remove_pupil(name, *pupil);
  } else {
    return error_response(req, http::status::bad_request, "pupil: missing (or class: true for the whole class)");
  }
  {
    std::lock_guard lock(cache_mutex_);
    // Otherwise the report with the removed answers would still be shown when the store cannot be
    // read.
    report_cache_.erase(name);
  }
  return json_response(req, http::status::ok,
                       {{"removed", {{"answers", removed.answers}, {"records", removed.records}}}});
}

// Reads the class afresh for each file, without the cache, and has its own catch because it is not
// called through teacher_api.
Response App::download(const Request& req, const std::string& name, const std::string& file) {
  try {
    const std::optional<ClassEvents> events = store_.read_class(name);
    if (!events) return error_response(req, http::status::not_found, "no class " + name);
    std::string body;
    const char* type;
    if (file == "register.fil") {
      body = register_file(*events, config_.content);
      type = "application/octet-stream";
    } else if (file == "register.csv") {
      // A plain search of the raw target; without "lang=en" the table is in Persian.
      const bool english = req.target().find("lang=en") != std::string_view::npos;
      // Made from the same register_file output as the .fil download, so both come from one
      // source.
      body = register_csv(register_file(*events, config_.content), config_.content,
                          english ? formats::Lang::en : formats::Lang::fa);
      type = "text/csv; charset=utf-8";
    } else {
      body = answers_csv(*events);
      type = "text/csv; charset=utf-8";
    }
    Response res = make_response(req, http::status::ok, std::move(body), type);
    // The class name may be any UTF-8: the plain filename keeps ASCII only,
    // filename* carries it whole.
    std::string ascii, encoded;
    // Works byte by byte, unsigned so that bytes from 0x80 up stay valid for isalnum and print as
    // two digits. An "é" (C3 A9) becomes "__" in the plain name and "%C3%A9" in the encoded one.
    // Quote and backslash are replaced because they would end or escape the quoted string.
    for (unsigned char c : name + "-" + file) {
      ascii += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
      // Room for the percent sign, two digits and the closing zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      encoded += std::isalnum(c) || c == '.' || c == '-' || c == '_' ? std::string(1, static_cast<char>(c)) : buf;
    }
    res.set(http::field::content_disposition, "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded);
    return res;
  } catch (const StoreError& e) {
    return store_down(req, e);
  }
}

}  // namespace classsrv
