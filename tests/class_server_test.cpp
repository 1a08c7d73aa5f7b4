// talo-class as the devices and the teacher use it: the real server
// started on a free port with a scratch data folder, spoken to over HTTP by
// a small client of the test's own.
//
// The binary is also that client for the network-namespace test: run as
// `class_server_tests --client METHOD URL [BODY [COOKIE]]` it prints the
// status, the Set-Cookie value and the body, one a line.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

struct Reply {
  int status = 0;  // 0: no answer (the connection failed)
  std::string body;
  std::string set_cookie, location;
  json json_body() const { return json::parse(body, nullptr, false); }
};

Reply request(const std::string& host, int port, http::verb method, const std::string& target,
              const std::string& body = "", const std::string& cookie = "",
              const std::string& content_type = "application/json") {
  Reply out;
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(resolver.resolve(host, std::to_string(port)));
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, host + ":" + std::to_string(port));
    if (!cookie.empty()) req.set(http::field::cookie, cookie);
    if (method == http::verb::post) req.set(http::field::content_type, content_type);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    http::read(stream, buffer, parser);
    const auto& res = parser.get();
    out.status = static_cast<int>(res.result_int());
    out.body = res.body();
    if (res.count(http::field::set_cookie)) out.set_cookie = std::string(res[http::field::set_cookie]);
    if (res.count(http::field::location)) out.location = std::string(res[http::field::location]);
  } catch (const std::exception&) {
  }
  return out;
}

// A scratch folder, removed at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    char tmpl[] = "/tmp/talo-class-test-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// talo-class on a free port of its own choosing.
class Server {
 public:
  explicit Server(const fs::path& data, std::vector<std::string> extra = {}) : data_(data) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // Never outlives the test, whatever ends it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> args = {TALO_CLASS_EXE, "--port=0", "--data=" + data.string(),
                                       "--content=" TALO_VELOR_TXT, "--name=room-12"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // The report line carries the port.
    FILE* f = fdopen(out[0], "r");
    char line[512];
    while (fgets(line, sizeof line, f)) {
      output_ += line;
      const char* at = std::strstr(line, "The teacher's report: http://127.0.0.1:");
      if (at) {
        port_ = std::atoi(at + std::strlen("The teacher's report: http://127.0.0.1:"));
        break;
      }
    }
    reader_ = f;
  }
  ~Server() { stop(SIGTERM); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  const std::string& output() const { return output_; }
  void stop(int sig) {
    if (pid_ > 0) {
      kill(pid_, sig);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (reader_) fclose(reader_), reader_ = nullptr;
  }
  Reply get(const std::string& target, const std::string& cookie = "") const {
    return request("127.0.0.1", port_, http::verb::get, target, "", cookie);
  }
  Reply post(const std::string& target, const std::string& body, const std::string& cookie = "") const {
    return request("127.0.0.1", port_, http::verb::post, target, body, cookie);
  }

 private:
  fs::path data_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string output_;
  FILE* reader_ = nullptr;
};

json answer(std::int64_t seq, const std::string& name, int question, int attempt, int option, bool right) {
  return {{"seq", seq}, {"kind", "answer"},   {"name", name},     {"order", 2},    {"question", question},
          {"stage", 1}, {"attempt", attempt}, {"option", option}, {"right", right}};
}

// A record's stored bytes: its written form (score, pass flag, mode
// letter, stages digit, name in display order) reversed.
std::string stored_record(const std::string& score, bool pass, bool mode1, int stages, const std::string& display_name) {
  std::string written = score + std::string(4 - score.size(), ' ');
  written += pass ? 'Z' : ' ';
  written += mode1 ? 'M' : ' ';
  written += static_cast<char>('0' + stages);
  written += std::string(20 - display_name.size(), ' ') + display_name;
  return std::string(written.rbegin(), written.rend());
}

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[3];
  for (unsigned char c : bytes) std::snprintf(buf, sizeof buf, "%02x", c), out += buf;
  return out;
}

json record_event(std::int64_t seq, int index, const std::string& stored) {
  return {{"seq", seq}, {"kind", "record"}, {"index", index}, {"bytes", hex(stored)}};
}

std::string body_of(const std::string& device, const std::vector<json>& events) {
  return json{{"device", device}, {"events", json(events)}}.dump();
}

std::int64_t stored_answers(const Server& s) {
  const json classes = s.get("/teacher/api/classes").json_body();
  std::int64_t n = 0;
  for (const json& c : classes["classes"]) n += c["answers"].get<std::int64_t>();
  return n;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

TEST(ClassServer, StatusAndStartLines) {
  Scratch scratch;
  Server s(scratch.dir);
  ASSERT_GT(s.port(), 0) << s.output();
  EXPECT_NE(s.output().find("/CLASS/"), std::string::npos) << s.output();
  const json status = s.get("/status").json_body();
  EXPECT_EQ(status["ok"], true);
  EXPECT_EQ(status["store"]["kind"], "sqlite");
  EXPECT_EQ(status["store"]["ok"], true);
  EXPECT_TRUE(fs::exists(scratch.dir / "classes.sqlite"));
}

TEST(ClassServer, EventsAreStoredOnceAndRepeatsAcknowledged) {
  Scratch scratch;
  Server s(scratch.dir);
  const json events = {answer(1, "Ali", 17, 1, 3, false), answer(2, "Ali", 17, 2, 2, true),
                       record_event(3, 4, stored_record("30", false, false, 1, "Ali"))};
  const std::string body = body_of("tablet-0001", events);
  for (int k = 0; k < 3; ++k) {
    const Reply r = s.post("/api/v1/7A/events", body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json_body()["stored"], json({1, 2, 3}));
  }
  // Part of it again with one new event: only that one is new.
  const Reply r = s.post("/api/v1/7A/events", body_of("tablet-0001", {events[1], answer(4, "Ali", 18, 1, 1, true)}));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json_body()["stored"], json({2, 4}));
  EXPECT_EQ(stored_answers(s), 3);
  // The same seq from another device is another event.
  ASSERT_EQ(s.post("/api/v1/7A/events", body_of("tablet-0002", {answer(1, "Sara", 17, 1, 2, true)})).status, 200);
  const json report = s.get("/teacher/api/classes/7A").json_body();
  EXPECT_EQ(report["revision"], 5);
  ASSERT_EQ(report["pupils"].size(), 2u);
  const json& q17 = report["questions"][0];
  EXPECT_EQ(q17["question"], 17);
  EXPECT_EQ(q17["answered"], 2);
  EXPECT_EQ(q17["chosen"], json({0, 2, 1, 0}));
  EXPECT_EQ(q17["correct"], 2);
  EXPECT_EQ(q17["most_wrong"], 3);
  EXPECT_DOUBLE_EQ(q17["first_right"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(q17["second_right"].get<double>(), 0.5);
  EXPECT_FALSE(q17["text"].get<std::string>().empty());
  EXPECT_EQ(q17["options"].size(), 4u);
}

TEST(ClassServer, MalformedRequestsAreRefusedAndStoreNothing) {
  Scratch scratch;
  Server s(scratch.dir);
  const json good = answer(1, "Ali", 1, 1, 1, true);
  const auto with = [&](const char* field, const json& value) {
    json e = answer(2, "Ali", 1, 1, 1, true);
    e[field] = value;
    return body_of("tablet-0001", {good, e});
  };
  std::vector<json> many;
  for (int k = 1; k <= 501; ++k) many.push_back(answer(k, "Ali", 1, 1, 1, true));
  std::string oversized = body_of("tablet-0001", {good});
  oversized.insert(oversized.size() - 1, ",\"pad\":\"" + std::string(256 * 1024, 'x') + "\"");
  std::string bad_utf8 = with("name", "Ali");
  bad_utf8.replace(bad_utf8.rfind("Ali"), 3, "A\xFFi");
  json record_short = record_event(2, 4, "abc");
  json record_nonhex = record_event(2, 4, std::string(27, ' '));
  record_nonhex["bytes"] = std::string(54, 'g');
  struct Case {
    const char* what;
    std::string target, body;
    int status;
    const char* message;  // in the error
  } cases[] = {
      {"not JSON", "/api/v1/7A/events", "{\"device\":", 400, "body"},
      {"not an object", "/api/v1/7A/events", "[1,2]", 400, "body"},
      {"invalid UTF-8", "/api/v1/7A/events", bad_utf8, 400, "UTF-8"},
      {"over 256 KiB", "/api/v1/7A/events", oversized, 400, "body"},
      {"deep nesting", "/api/v1/7A/events", std::string(1000, '[') + std::string(1000, ']'), 400, "body"},
      {"no device", "/api/v1/7A/events", json{{"events", {good}}}.dump(), 400, "device"},
      {"short device", "/api/v1/7A/events", body_of("tab", {good}), 400, "device"},
      {"long device", "/api/v1/7A/events", body_of(std::string(65, 'a'), {good}), 400, "device"},
      {"device with a slash", "/api/v1/7A/events", body_of("tablet/0001", {good}), 400, "device"},
      {"device a number", "/api/v1/7A/events", json{{"device", 12345678}, {"events", {good}}}.dump(), 400, "device"},
      {"events an object", "/api/v1/7A/events", json{{"device", "tablet-0001"}, {"events", good}}.dump(), 400, "events"},
      {"501 events", "/api/v1/7A/events", body_of("tablet-0001", many), 400, "events"},
      {"event not an object", "/api/v1/7A/events", body_of("tablet-0001", {good, 5}), 400, "events[1]"},
      {"seq 0", "/api/v1/7A/events", with("seq", 0), 400, "events[1].seq"},
      {"seq a string", "/api/v1/7A/events", with("seq", "2"), 400, "events[1].seq"},
      {"seq a fraction", "/api/v1/7A/events", with("seq", 2.5), 400, "events[1].seq"},
      {"seq going back", "/api/v1/7A/events", with("seq", 1), 400, "events[1].seq"},
      {"seq past 2^53", "/api/v1/7A/events", with("seq", 9007199254740992), 400, "events[1].seq"},
      {"kind unknown", "/api/v1/7A/events", with("kind", "score"), 400, "events[1].kind"},
      {"name a number", "/api/v1/7A/events", with("name", 5), 400, "events[1].name"},
      {"name with a control", "/api/v1/7A/events", with("name", "A\nB"), 400, "events[1].name"},
      {"order 3", "/api/v1/7A/events", with("order", 3), 400, "events[1].order"},
      {"question 0", "/api/v1/7A/events", with("question", 0), 400, "events[1].question"},
      {"question 169", "/api/v1/7A/events", with("question", 169), 400, "events[1].question"},
      {"stage 8", "/api/v1/7A/events", with("stage", 8), 400, "events[1].stage"},
      {"attempt 3", "/api/v1/7A/events", with("attempt", 3), 400, "events[1].attempt"},
      {"option 5", "/api/v1/7A/events", with("option", 5), 400, "events[1].option"},
      {"option true", "/api/v1/7A/events", with("option", true), 400, "events[1].option"},
      {"right a string", "/api/v1/7A/events", with("right", "yes"), 400, "events[1].right"},
      {"right missing", "/api/v1/7A/events", with("right", nullptr), 400, "events[1].right"},
      {"record index 0", "/api/v1/7A/events", body_of("tablet-0001", {good, record_event(2, 0, std::string(27, ' '))}),
       400, "events[1].index"},
      {"record bytes short", "/api/v1/7A/events", body_of("tablet-0001", {good, record_short}), 400, "events[1].bytes"},
      {"record bytes not hex", "/api/v1/7A/events", body_of("tablet-0001", {good, record_nonhex}), 400,
       "events[1].bytes"},
      {"class ..", "/api/v1/../events", body_of("tablet-0001", {good}), 404, ""},
      {"class .", "/api/v1/./events", body_of("tablet-0001", {good}), 404, ""},
      {"class -x", "/api/v1/-x/events", body_of("tablet-0001", {good}), 404, ""},
      {"class with an escaped slash", "/api/v1/7%2FA/events", body_of("tablet-0001", {good}), 404, ""},
      {"class with a backslash", "/api/v1/7%5CA/events", body_of("tablet-0001", {good}), 404, ""},
      {"class invalid UTF-8", "/api/v1/7%FFA/events", body_of("tablet-0001", {good}), 404, ""},
      {"class too long", "/api/v1/" + std::string(65, 'a') + "/events", body_of("tablet-0001", {good}), 404, ""},
      {"page with ..", "/7A/../../etc/passwd", "", 404, ""},
      {"page with an escaped ..", "/7A/%2E%2E/%2E%2E/etc/passwd", "", 404, ""},
  };
  for (const Case& c : cases) {
    const Reply r = c.body.empty() ? s.get(c.target) : s.post(c.target, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (c.status == 400) {
      EXPECT_NE(r.json_body().value("error", "").find(c.message), std::string::npos) << c.what << ": " << r.body;
    }
  }
  // A header over 16 KiB.
  EXPECT_EQ(s.get("/status", "c=" + std::string(20 * 1024, 'a')).status, 431);
  EXPECT_EQ(s.get("/teacher/api/classes").json_body()["classes"].size(), 0u);
  // The server still takes a good body on the same terms.
  EXPECT_EQ(s.post("/api/v1/7A/events", body_of("tablet-0001", {good})).status, 200);
  EXPECT_EQ(stored_answers(s), 1);
}

TEST(ClassServer, PupilPageIsServedForValidClassNames) {
  Scratch scratch;
  fs::create_directories(scratch.dir / "web");
  std::ofstream(scratch.dir / "web" / "index.html") << "<html>page</html>";
  std::ofstream(scratch.dir / "web" / "page.js") << "1";
  Server s(scratch.dir / "data", {"--web=" + (scratch.dir / "web").string()});
  EXPECT_EQ(s.get("/7A/").body, "<html>page</html>");
  EXPECT_EQ(s.get("/7A/page.js").status, 200);
  EXPECT_EQ(s.get("/7A").status, 301);
  EXPECT_EQ(s.get("/7A?from=card").location, "/7A/?from=card");
  EXPECT_EQ(s.get("/-7A/").status, 404);
  EXPECT_EQ(s.get("/7A/missing.js").status, 404);
  EXPECT_EQ(s.get("/7A/.hidden").status, 404);
}

// A class of two devices' records: register.fil read back by the real
// talo-register, register.csv equal to its --csv table.
TEST(ClassServer, DownloadsReadBackByTaloRegister) {
  Scratch scratch;
  Server s(scratch.dir);
  const std::string presets = read_file(TALO_VELOR_TXT).substr(63084, 81);
  const std::string mina_old = stored_record("210", true, true, 1, "Mina");
  const std::string mina = stored_record("420", true, true, 2, "Mina");
  const std::string reza = stored_record("2660", true, false, 7, "Reza");
  // A device sends its example records too; they are left out.
  std::vector<json> tablet = {record_event(1, 1, presets.substr(0, 27)), record_event(2, 4, mina_old),
                              answer(3, "Mina", 1, 1, 2, true), record_event(4, 4, mina)};
  ASSERT_EQ(s.post("/api/v1/7A/events", body_of("tablet-0001", tablet)).status, 200);
  ASSERT_EQ(s.post("/api/v1/7A/events", body_of("pc-000000002", {record_event(1, 4, reza)})).status, 200);

  const Reply fil = s.get("/teacher/7A/register.fil");
  ASSERT_EQ(fil.status, 200);
  EXPECT_EQ(fil.body, presets + reza + mina);  // devices in the order of their ids, each record as stored last
  const fs::path file = scratch.dir / "class.fil";
  std::ofstream(file, std::ios::binary) << fil.body;
  const std::string printed =
      run(std::string(TALO_REGISTER_EXE) + " --csv --content=" TALO_VELOR_TXT " " + file.string());
  EXPECT_EQ(s.get("/teacher/7A/register.csv").body, printed);
  const std::string english =
      run(std::string(TALO_REGISTER_EXE) + " --csv --lang=en --content=" TALO_VELOR_TXT " " + file.string());
  EXPECT_EQ(s.get("/teacher/7A/register.csv?lang=en").body, english);
  EXPECT_NE(english.find("passed"), std::string::npos);

  const std::string answers = s.get("/teacher/7A/answers.csv").body;
  EXPECT_EQ(answers.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(answers.find(",tablet-0001,Mina,2,1,1,1,1,2,yes\r\n"), std::string::npos) << answers;

  const json report = s.get("/teacher/api/classes/7A").json_body();
  ASSERT_EQ(report["pupils"].size(), 2u);
  const json& p_mina = report["pupils"][0];  // names sorted
  EXPECT_EQ(p_mina["name"], "Mina");
  EXPECT_EQ(p_mina["stages_done"], 2);
  EXPECT_EQ(p_mina["score"], 420);
  EXPECT_EQ(p_mina["pass_mark"], 420);
  EXPECT_EQ(p_mina["order"], 1);
  EXPECT_EQ(p_mina["verdict"], "in_progress");
  const json& p_reza = report["pupils"][1];
  EXPECT_EQ(p_reza["verdict"], "passed");
  EXPECT_EQ(p_reza["finished"], true);
  EXPECT_EQ(p_reza["servers"], json({"room-12"}));
  EXPECT_EQ(p_reza["verdict_en"], "passed");
}

TEST(ClassServer, RemovingAPupilAndAClass) {
  Scratch scratch;
  Server s(scratch.dir);
  ASSERT_EQ(s.post("/api/v1/7A/events",
                   body_of("tablet-0001", {answer(1, "Mina", 1, 1, 2, true), answer(2, "Mina", 2, 1, 1, false),
                                           record_event(3, 4, stored_record("20", false, false, 0, "Mina")),
                                           answer(4, "Reza", 1, 1, 2, true)}))
                .status,
            200);
  json report = s.get("/teacher/api/classes/7A").json_body();
  const std::string mina = report["pupils"][0]["id"];
  // Not JSON, or from another site: refused.
  EXPECT_EQ(request("127.0.0.1", s.port(), http::verb::post, "/teacher/api/classes/7A/remove",
                    json{{"pupil", mina}}.dump(), "", "text/plain")
                .status,
            415);
  Reply r = s.post("/teacher/api/classes/7A/remove", json{{"pupil", mina}}.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json_body()["removed"], json({{"answers", 2}, {"records", 1}}));
  report = s.get("/teacher/api/classes/7A").json_body();
  ASSERT_EQ(report["pupils"].size(), 1u);
  EXPECT_EQ(report["pupils"][0]["name"], "Reza");
  EXPECT_EQ(s.post("/teacher/api/classes/7A/remove", json{{"pupil", mina}}.dump()).status, 404);

  r = s.post("/teacher/api/classes/7A/remove", json{{"class", true}}.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json_body()["removed"]["answers"], 1);
  EXPECT_EQ(s.get("/teacher/api/classes/7A").status, 404);
  EXPECT_EQ(s.get("/teacher/api/classes").json_body()["classes"].size(), 0u);

  // Gone from the database file too.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((scratch.dir / "classes.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A database of a newer schema is refused at start, both versions named;
// one of this version is opened again as it is.
TEST(ClassServer, SchemaVersionIsCheckedAtStart) {
  Scratch scratch;
  {
    Server s(scratch.dir);
    ASSERT_EQ(s.post("/api/v1/7A/events", body_of("tablet-0001", {answer(1, "Ali", 1, 1, 1, true)})).status, 200);
  }
  {
    Server again(scratch.dir);
    EXPECT_EQ(stored_answers(again), 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((scratch.dir / "classes.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string out =
      run(std::string(TALO_CLASS_EXE) + " --port=0 --data=" + scratch.dir.string() + " 2>&1; echo status $?");
  EXPECT_NE(out.find("schema version 99"), std::string::npos) << out;
  EXPECT_NE(out.find("this server's 1"), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
}

// (device, seq) of every event in the database.
std::multiset<std::pair<std::string, std::int64_t>> stored_keys(const fs::path& db_path) {
  std::multiset<std::pair<std::string, std::int64_t>> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT device, seq FROM events", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// A class's devices answer their whole quiz while the server is killed
// with SIGKILL and started again; each device sends again what was not
// acknowledged.  Every acknowledged event is in the store after the kill,
// and at the end every event is there once.
TEST(ClassServer, SigkillLosesNothingAcknowledgedAndStoresNothingTwice) {
  Scratch scratch;
  constexpr int devices = 12;
  constexpr int per_device = 168;
  std::atomic<int> port{0};
  std::atomic<int> acked_total{0};
  std::atomic<bool> quit{false};
  std::mutex mutex;
  std::set<std::pair<std::string, std::int64_t>> acked;
  auto server = std::make_unique<Server>(scratch.dir);
  port = server->port();

  const auto device_run = [&](int d) {
    const std::string device = "lab-pc-" + std::to_string(1000 + d);
    const std::string name = "pupil " + std::to_string(d);
    std::int64_t next = 1;  // the first event not acknowledged
    while (next <= per_device && !quit) {
      std::vector<json> events;
      for (std::int64_t seq = next; seq <= per_device && seq < next + 6; ++seq)
        events.push_back(answer(seq, name, static_cast<int>(seq), 1, 1 + static_cast<int>(seq % 4), seq % 3 == 0));
      const Reply r = request("127.0.0.1", port, http::verb::post, "/api/v1/7B/events", body_of(device, events));
      if (r.status != 200) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      const json reply = r.json_body();
      std::lock_guard lock(mutex);
      for (const json& seq : reply["stored"]) acked.emplace(device, seq.get<std::int64_t>());
      next += static_cast<std::int64_t>(events.size());
      acked_total += static_cast<int>(events.size());
    }
  };
  std::vector<std::thread> threads;
  for (int d = 0; d < devices; ++d) threads.emplace_back(device_run, d);

  // Killed once a third of the class's answers are acknowledged.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (acked_total < devices * per_device / 3 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (acked_total < devices * per_device / 3) {
    quit = true;
    for (std::thread& t : threads) t.join();
    FAIL() << "the devices stopped getting acknowledgements";
  }
  server->stop(SIGKILL);
  std::set<std::pair<std::string, std::int64_t>> acked_before;
  {
    std::lock_guard lock(mutex);
    acked_before = acked;
  }
  const auto after_kill = stored_keys(scratch.dir / "classes.sqlite");
  for (const auto& key : acked_before) EXPECT_EQ(after_kill.count(key), 1u) << key.first << " " << key.second;
  EXPECT_LT(after_kill.size(), static_cast<std::size_t>(devices * per_device));

  server = std::make_unique<Server>(scratch.dir);
  port = server->port();
  for (std::thread& t : threads) t.join();

  const auto at_end = stored_keys(scratch.dir / "classes.sqlite");
  EXPECT_EQ(at_end.size(), static_cast<std::size_t>(devices * per_device));
  for (const auto& key : at_end) EXPECT_EQ(at_end.count(key), 1u);
  // Each answer is one row of answers.csv (a header line besides).
  const std::string csv = server->get("/teacher/7B/answers.csv").body;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), devices * per_device + 1);
}

// The namespace, its two ends of a veth pair, removed at the end.
struct Namespace {
  std::string name, host_if, inner_address, host_address;
  bool ok = false;
  Namespace() {
    const std::string id = std::to_string(getpid() % 10000);
    name = "talo-t" + id;
    host_if = "tvh" + id;
    const int net = 10 + getpid() % 200;
    host_address = "10.213." + std::to_string(net) + ".1";
    inner_address = "10.213." + std::to_string(net) + ".2";
    ok = std::system(("ip netns add " + name + " && ip link add " + host_if + " type veth peer name tvi" + id +
                      " && ip link set tvi" + id + " netns " + name + " && ip addr add " + host_address + "/24 dev " +
                      host_if + " && ip link set " + host_if + " up && ip -n " + name + " addr add " + inner_address +
                      "/24 dev tvi" + id + " && ip -n " + name + " link set tvi" + id + " up && ip -n " + name +
                      " link set lo up")
                         .c_str()) == 0;
  }
  ~Namespace() {
    std::system(("ip link del " + host_if + " 2>/dev/null; ip netns del " + name + " 2>/dev/null").c_str());
  }
};

// A request from inside the namespace: this binary as the client.
Reply request_from(const Namespace& ns, const std::string& method, const std::string& url, const std::string& body = "",
                   const std::string& cookie = "") {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const auto quote = [](const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  };
  const std::string out = run("ip netns exec " + ns.name + " " + quote(self) + " --client " + method + " " + quote(url) +
                              " " + quote(body) + " " + quote(cookie));
  Reply r;
  std::istringstream in(out);
  std::string status;
  std::getline(in, status);
  r.status = std::atoi(status.c_str());
  std::getline(in, r.set_cookie);
  std::getline(in, r.location);
  std::ostringstream rest;
  rest << in.rdbuf();
  r.body = rest.str();
  return r;
}

TEST(ClassServer, TeacherPagesRefusedToOtherMachinesUntilLogin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  if (std::system("command -v ip >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs iproute2";
  Namespace ns;
  if (!ns.ok) GTEST_SKIP() << "cannot make a network namespace here";
  Scratch scratch;
  fs::create_directories(scratch.dir / "report");
  std::ofstream(scratch.dir / "report" / "index.html") << "classes";
  std::ofstream(scratch.dir / "report" / "login.html") << "login";
  Server s(scratch.dir / "data", {"--report=" + (scratch.dir / "report").string()});
  const std::string base = "http://" + ns.host_address + ":" + std::to_string(s.port());

  // A pupil's device sends events and loads the page; nothing else.
  EXPECT_EQ(
      request_from(ns, "POST", base + "/api/v1/7A/events", body_of("tablet-0001", {answer(1, "Ali", 1, 1, 1, true)}))
          .status,
      200);
  const json session = json::parse(request_from(ns, "GET", base + "/teacher/api/session").body, nullptr, false);
  EXPECT_EQ(session["local"], false);
  EXPECT_EQ(session["password_set"], false);
  for (const char* target : {"/teacher/", "/teacher/api/classes", "/teacher/api/classes/7A", "/teacher/7A/register.fil",
                             "/teacher/7A/answers.csv"})
    EXPECT_EQ(request_from(ns, "GET", base + target).status, 403) << target;
  EXPECT_EQ(request_from(ns, "POST", base + "/teacher/api/classes/7A/remove", "{\"class\":true}").status, 403);
  EXPECT_EQ(request_from(ns, "GET", base + "/teacher/login").body, "login");
  // The machine itself is served.
  EXPECT_EQ(s.get("/teacher/api/classes").status, 200);

  // With a password: 401 (the pages redirect to the login) until a login.
  const std::string set =
      "echo 'correct horse battery' | " TALO_CLASS_EXE " --set-password --data=" + (scratch.dir / "data").string() +
      " >/dev/null";
  ASSERT_EQ(std::system(set.c_str()), 0);
  EXPECT_EQ(request_from(ns, "GET", base + "/teacher/api/classes").status, 401);
  const Reply page = request_from(ns, "GET", base + "/teacher/");
  EXPECT_EQ(page.status, 303);
  EXPECT_EQ(page.location, "/teacher/login");
  EXPECT_EQ(request_from(ns, "POST", base + "/teacher/api/login", "{\"password\":\"wrong one\"}").status, 401);
  const Reply login = request_from(ns, "POST", base + "/teacher/api/login", "{\"password\":\"correct horse battery\"}");
  ASSERT_EQ(login.status, 200) << login.body;
  for (const char* attribute : {"HttpOnly", "SameSite=Strict", "Path=/teacher"})
    EXPECT_NE(login.set_cookie.find(attribute), std::string::npos) << login.set_cookie;
  const std::string cookie = login.set_cookie.substr(0, login.set_cookie.find(';'));
  EXPECT_EQ(cookie.size(), std::string("talo_session=").size() + 64);
  const Reply classes = request_from(ns, "GET", base + "/teacher/api/classes", "", cookie);
  EXPECT_EQ(classes.status, 200);
  EXPECT_EQ(json::parse(classes.body)["classes"][0]["name"], "7A");
  EXPECT_EQ(request_from(ns, "GET", base + "/teacher/", "", cookie).body, "classes");
  EXPECT_EQ(request_from(ns, "GET", base + "/teacher/api/classes", "", "talo_session=" + std::string(64, 'a')).status,
            401);

  // Failed logins are limited: the right password is refused too for a while.
  for (int k = 0; k < 5; ++k) request_from(ns, "POST", base + "/teacher/api/login", "{\"password\":\"guess\"}");
  EXPECT_EQ(request_from(ns, "POST", base + "/teacher/api/login", "{\"password\":\"correct horse battery\"}").status,
            429);
  // Logging out ends the session.
  request_from(ns, "POST", base + "/teacher/api/logout", "", cookie);
  EXPECT_EQ(request_from(ns, "GET", base + "/teacher/api/classes", "", cookie).status, 401);
}

// --client METHOD URL [BODY [COOKIE]]
int client_main(int argc, char** argv) {
  const std::string method = argv[2], url = argv[3], body = argc > 4 ? argv[4] : "", cookie = argc > 5 ? argv[5] : "";
  const std::string rest = url.substr(url.find("//") + 2);
  const std::string hostport = rest.substr(0, rest.find('/'));
  const std::string target = rest.substr(hostport.size());
  const std::string host = hostport.substr(0, hostport.rfind(':'));
  const int port = std::atoi(hostport.substr(hostport.rfind(':') + 1).c_str());
  const Reply r = request(host, port, method == "POST" ? http::verb::post : http::verb::get, target, body, cookie);
  std::cout << r.status << "\n" << r.set_cookie << "\n" << r.location << "\n" << r.body;
  return r.status ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--client") return client_main(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
