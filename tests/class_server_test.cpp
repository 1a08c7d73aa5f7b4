// talo-class as the devices and the teacher use it: the real server
// started on a free port with a scratch data folder, spoken to over HTTP by
// a small client of the test's own.  The tests of the store run on both
// stores: SQLite in the data folder, and a PostgreSQL cluster of the
// test's own (tests/pg_cluster.h; skipped when PostgreSQL is not
// installed).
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
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/pg_cluster.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

struct Reply {
  int status = 0;  // 0: no answer (the connection failed)
  std::string body;
  std::string set_cookie, location, retry_after;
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
    if (res.count(http::field::retry_after)) out.retry_after = std::string(res[http::field::retry_after]);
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

// talo-class run to its end with `args`: its exit status, then its
// standard output and error.
std::pair<int, std::string> run_class_with(const std::string& args, const std::string& env = "") {
  const std::string out = run(env + " " TALO_CLASS_EXE " " + args + " 2>&1; echo \"exit $?\"");
  const std::size_t at = out.rfind("exit ");
  return {std::atoi(out.c_str() + at + 5), out.substr(0, at)};
}

std::vector<json> json_lines(const std::string& text) {
  std::vector<json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
  return out;
}

// The store a test runs on, and its options for talo-class.
class StoreTest : public ::testing::Test {
 protected:
  bool on_pg() const { return pg_ != nullptr; }
  // --store= for a server whose data folder is `data`.
  std::vector<std::string> store(const fs::path& data) const {
    return {on_pg() ? "--store=" + pg_->address() : "--store=sqlite:" + (data / "classes.sqlite").string()};
  }
  // talo-class run to its end with `args` after the store's: its exit
  // status, then its standard output and error.
  std::pair<int, std::string> run_class(const fs::path& data, const std::string& args) const {
    return run_class_with("--data=" + data.string() + " " + store(data)[0] + " " + args);
  }
  // Every event of the store, as --export writes it, a line each.
  std::vector<json> exported(const fs::path& data) const {
    const fs::path file = data.string() + ".export.jsonl";
    run_class(data, "--export=" + file.string());
    return json_lines(read_file(file));
  }
  // (device, seq) of every event of the store.
  std::multiset<std::pair<std::string, std::int64_t>> stored_keys(const fs::path& data) const {
    std::multiset<std::pair<std::string, std::int64_t>> out;
    for (const json& e : exported(data)) out.emplace(e["device"], e["seq"]);
    return out;
  }
  std::unique_ptr<PgCluster> pg_;
};

// Each store in turn.
class OnStore : public StoreTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      if (PgCluster::bin_dir().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
      pg_ = std::make_unique<PgCluster>();
    }
  }
};

// PostgreSQL only: what several servers share, and its faults.
class OnPg : public StoreTest {
 protected:
  void SetUp() override {
    if (PgCluster::bin_dir().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
    pg_ = std::make_unique<PgCluster>();
  }
};

std::string store_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

TEST_P(OnStore, StatusAndStartLines) {
  Scratch scratch;
  Server s(scratch.dir, store(scratch.dir));
  ASSERT_GT(s.port(), 0) << s.output();
  EXPECT_NE(s.output().find("/CLASS/"), std::string::npos) << s.output();
  const json status = s.get("/status").json_body();
  EXPECT_EQ(status["ok"], true);
  EXPECT_EQ(status["store"]["kind"], GetParam());
  EXPECT_EQ(status["store"]["ok"], true);
  EXPECT_EQ(fs::exists(scratch.dir / "classes.sqlite"), !on_pg());
}

TEST_P(OnStore, EventsAreStoredOnceAndRepeatsAcknowledged) {
  Scratch scratch;
  Server s(scratch.dir, store(scratch.dir));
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

TEST_P(OnStore, MalformedRequestsAreRefusedAndStoreNothing) {
  Scratch scratch;
  Server s(scratch.dir, store(scratch.dir));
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
TEST_P(OnStore, DownloadsReadBackByTaloRegister) {
  Scratch scratch;
  Server s(scratch.dir, store(scratch.dir));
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

TEST_P(OnStore, RemovingAPupilAndAClass) {
  Scratch scratch;
  Server s(scratch.dir, store(scratch.dir));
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

  // Gone from the database too.
  if (on_pg()) {
    EXPECT_EQ(pg_->sql("SELECT count(*) FROM events"), "0");
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((scratch.dir / "classes.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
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
  EXPECT_NE(out.find("this server's " + std::to_string(2)), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
}

// A class's devices answering their whole quiz, a few answers a request,
// each request through the next of the servers' ports; a device sends
// again what was not acknowledged.
class Lesson {
 public:
  Lesson(int devices, int per_device, std::vector<int> ports) : per_device_(per_device), ports_(ports.size()) {
    for (std::size_t k = 0; k < ports.size(); ++k) ports_[k] = ports[k];
    for (int d = 0; d < devices; ++d) threads_.emplace_back([this, d] { device_run(d); });
  }
  ~Lesson() {
    quit_ = true;
    join();
  }
  void set_port(std::size_t k, int port) { ports_[k] = port; }
  int acked() const { return acked_total_; }
  int refused() const { return refused_; }
  bool refusals_said_when_to_retry() const { return refused_without_retry_after_ == 0; }
  std::set<std::pair<std::string, std::int64_t>> acked_keys() {
    std::lock_guard lock(mutex_);
    return acked_;
  }
  // Waits until n events are acknowledged; false if they are not within `most`.
  bool wait_acked(int n, std::chrono::seconds most) const {
    const auto give_up = std::chrono::steady_clock::now() + most;
    while (acked_total_ < n && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return acked_total_ >= n;
  }
  void join() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  void device_run(int d) {
    const std::string device = "lab-pc-" + std::to_string(1000 + d);
    const std::string name = "pupil " + std::to_string(d);
    std::int64_t next = 1;  // the first event not acknowledged
    for (std::size_t sent = static_cast<std::size_t>(d); next <= per_device_ && !quit_; ++sent) {
      std::vector<json> events;
      for (std::int64_t seq = next; seq <= per_device_ && seq < next + 6; ++seq)
        events.push_back(answer(seq, name, static_cast<int>(seq), 1, 1 + static_cast<int>(seq % 4), seq % 3 == 0));
      const Reply r = request("127.0.0.1", ports_[sent % ports_.size()], http::verb::post, "/api/v1/7B/events",
                              body_of(device, events));
      if (r.status != 200) {
        if (r.status == 503) ++refused_, refused_without_retry_after_ += r.retry_after.empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      const json reply = r.json_body();
      std::lock_guard lock(mutex_);
      for (const json& seq : reply["stored"]) acked_.emplace(device, seq.get<std::int64_t>());
      next += static_cast<std::int64_t>(events.size());
      acked_total_ += static_cast<int>(events.size());
    }
  }
  const int per_device_;
  std::vector<std::atomic<int>> ports_;
  std::atomic<int> acked_total_{0}, refused_{0}, refused_without_retry_after_{0};
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::set<std::pair<std::string, std::int64_t>> acked_;
  std::vector<std::thread> threads_;
};

// A class's devices answer their whole quiz while the server is killed
// with SIGKILL and started again; each device sends again what was not
// acknowledged.  Every acknowledged event is in the store after the kill,
// and at the end every event is there once.
TEST_P(OnStore, SigkillLosesNothingAcknowledgedAndStoresNothingTwice) {
  Scratch scratch;
  constexpr int devices = 12;
  constexpr int per_device = 168;
  auto server = std::make_unique<Server>(scratch.dir, store(scratch.dir));
  Lesson lesson(devices, per_device, {server->port()});

  // Killed once a third of the class's answers are acknowledged.
  ASSERT_TRUE(lesson.wait_acked(devices * per_device / 3, std::chrono::seconds(60)))
      << "the devices stopped getting acknowledgements";
  server->stop(SIGKILL);
  const auto acked_before = lesson.acked_keys();
  const auto after_kill = stored_keys(scratch.dir);
  for (const auto& key : acked_before) EXPECT_EQ(after_kill.count(key), 1u) << key.first << " " << key.second;
  EXPECT_LT(after_kill.size(), static_cast<std::size_t>(devices * per_device));

  server = std::make_unique<Server>(scratch.dir, store(scratch.dir));
  lesson.set_port(0, server->port());
  lesson.join();

  const auto at_end = stored_keys(scratch.dir);
  EXPECT_EQ(at_end.size(), static_cast<std::size_t>(devices * per_device));
  for (const auto& key : at_end) EXPECT_EQ(at_end.count(key), 1u);
  // Each answer is one row of answers.csv (a header line besides).
  const std::string csv = server->get("/teacher/7B/answers.csv").body;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), devices * per_device + 1);
}

// A store of the first schema, as the first servers made it: migrated at
// start in one step, and said so, its events kept; a store of a newer
// schema than the server's is refused with both versions named.
TEST_P(OnStore, SchemaMigratesFromTheFirstAndANewerIsRefused) {
  Scratch scratch;
  const std::string first = read_file(std::string(TALO_FIXTURES) + (on_pg() ? "/v1.pg.sql" : "/v1.sqlite.sql"));
  ASSERT_FALSE(first.empty());
  const auto set_up = [&](const std::string& sql) {
    if (on_pg()) return pg_->sql(sql).rfind("ERROR", 0) != 0;
    sqlite3* db = nullptr;
    sqlite3_open((scratch.dir / "classes.sqlite").c_str(), &db);
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  };
  ASSERT_TRUE(set_up(first));

  auto [status, out] = run_class(scratch.dir, "--export=" + (scratch.dir / "first.jsonl").string());
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("migrated the store from schema 1 to 2"), std::string::npos) << out;
  const std::vector<json> events = json_lines(read_file(scratch.dir / "first.jsonl"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], json({{"class", "7A"},
                             {"device", "tablet-0001"},
                             {"seq", 1},
                             {"received_ms", 1767600000000},
                             {"server", "room-7"},
                             {"kind", "answer"},
                             {"name", "Mina"},
                             {"order", 2},
                             {"question", 17},
                             {"stage", 1},
                             {"attempt", 1},
                             {"option", 3},
                             {"right", false}}));
  EXPECT_EQ(events[1]["bytes"], hex(stored_record("30", false, false, 1, "Mina")));
  std::tie(status, out) = run_class(scratch.dir, "--export=/dev/null");
  EXPECT_EQ(out.find("migrated"), std::string::npos) << out;
  {
    // The servers of the old events are the new table's; the class goes on.
    Server s(scratch.dir, store(scratch.dir));
    ASSERT_EQ(s.post("/api/v1/7A/events", body_of("tablet-0001", {answer(3, "Mina", 18, 1, 1, true)})).status, 200);
    const json classes = s.get("/teacher/api/classes").json_body();
    ASSERT_EQ(classes["servers"].size(), 2u) << classes;
    EXPECT_EQ(classes["servers"][0]["name"], "room-12");
    EXPECT_EQ(classes["servers"][1]["name"], "room-7");
    EXPECT_EQ(classes["servers"][1]["first_seen"], "2026-01-05T08:00:00Z");
    const json report = s.get("/teacher/api/classes/7A").json_body();
    EXPECT_EQ(report["revision"], 3);
    EXPECT_EQ(report["pupils"][0]["servers"], json({"room-12", "room-7"}));
  }

  ASSERT_TRUE(set_up("UPDATE schema_version SET version = 3"));
  std::tie(status, out) = run_class(scratch.dir, "--export=/dev/null");
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("schema version 3, newer than this server's 2"), std::string::npos) << out;
  Server refused(scratch.dir, store(scratch.dir));
  EXPECT_EQ(refused.port(), 0);
}

// Filled through a SQLite server, moved to PostgreSQL and back: every
// event the same, byte for byte, in both directions, and the report of the
// class the same from both stores.
TEST_F(OnPg, ExportAndImportMoveEveryEventBetweenTheStores) {
  Scratch scratch;
  const std::string lite =
      "--data=" + (scratch.dir / "lite").string() + " --store=sqlite:" + (scratch.dir / "lite.sqlite").string();
  const std::string pg = "--data=" + (scratch.dir / "pg").string() + " " + store(scratch.dir)[0];
  // Names that an array of text values has to quote.
  const std::vector<std::string> names = {"Mina", "Ali \"the\" {great}, \\ one", "مهلقا", "", "NULL"};
  {
    Server s(scratch.dir / "lite", {"--store=sqlite:" + (scratch.dir / "lite.sqlite").string()});
    for (std::size_t d = 0; d < names.size(); ++d) {
      std::vector<json> events;
      for (int q = 1; q <= 30; ++q) events.push_back(answer(q, names[d], q, 1 + q % 2, 1 + q % 4, q % 3 == 0));
      events.push_back(
          record_event(31, 4, stored_record(std::to_string(10 * d), d % 2 == 0, false, 1, "P" + std::to_string(d))));
      for (const char* class_name : {"7A", "%DA%A9%D9%84%D8%A7%D8%B3%20%DB%B8"})
        ASSERT_EQ(
            s.post(std::string("/api/v1/") + class_name + "/events", body_of("tablet-000" + std::to_string(d), events))
                .status,
            200);
    }
  }
  const fs::path a = scratch.dir / "a.jsonl", b = scratch.dir / "b.jsonl", c = scratch.dir / "c.jsonl";
  ASSERT_EQ(run_class_with(lite + " --export=" + a.string()).first, 0);
  auto [status, out] = run_class_with(pg + " --import=" + a.string());
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("imported 310 events"), std::string::npos) << out;
  EXPECT_NE(out.find("310 of them new"), std::string::npos) << out;
  std::tie(status, out) = run_class_with(pg + " --import=" + a.string());
  EXPECT_NE(out.find(" 0 of them new"), std::string::npos) << out;
  ASSERT_EQ(run_class_with(pg + " --export=" + b.string()).first, 0);
  EXPECT_EQ(json_lines(read_file(a)).size(), 310u);
  EXPECT_EQ(read_file(b), read_file(a));
  const std::string back =
      "--data=" + (scratch.dir / "back").string() + " --store=sqlite:" + (scratch.dir / "back.sqlite").string();
  ASSERT_EQ(run_class_with(back + " --import=" + b.string()).first, 0);
  ASSERT_EQ(run_class_with(back + " --export=" + c.string()).first, 0);
  EXPECT_EQ(read_file(c), read_file(a));

  // One class alone; an unknown class.
  run_class_with(pg + " --export=" + c.string() + " --class=7A");
  const std::vector<json> one = json_lines(read_file(c));
  EXPECT_EQ(one.size(), 155u);
  for (const json& e : one) EXPECT_EQ(e["class"], "7A");
  EXPECT_EQ(run_class_with(pg + " --export=- --class=8B").first, 1);

  {
    Server from_lite(scratch.dir / "lite", {"--store=sqlite:" + (scratch.dir / "lite.sqlite").string()});
    Server from_pg(scratch.dir / "pg", store(scratch.dir));
    json r1 = from_lite.get("/teacher/api/classes/7A").json_body(),
         r2 = from_pg.get("/teacher/api/classes/7A").json_body();
    for (json* r : {&r1, &r2}) r->erase("generated_at");
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(from_lite.get("/teacher/7A/register.fil").body, from_pg.get("/teacher/7A/register.fil").body);
  }

  // A bad line anywhere: nothing of the file is stored.
  std::ofstream(scratch.dir / "bad.jsonl")
      << read_file(a).substr(0, read_file(a).find('\n') + 1)
      << R"({"class":"9C","device":"tablet-0009","seq":1,"received_ms":5,"server":"x","kind":"answer","name":"","order":1,"question":169,"stage":1,"attempt":1,"option":1,"right":true})"
      << "\n";
  std::tie(status, out) = run_class_with(back + " --import=" + (scratch.dir / "bad.jsonl").string());
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(":2: events[0].question"), std::string::npos) << out;
  EXPECT_EQ(run_class_with(back + " --export=/dev/null --class=9C").first, 1);
}

// Two classrooms' servers on one database; a class's tablets move between
// the rooms: each request goes through the other server, and some events
// are sent through both at once.  Each event is stored once, and either
// server's report shows the whole class and both servers.
TEST_F(OnPg, TwoServersOnOneDatabaseStoreEachEventOnce) {
  Scratch scratch;
  Server a(scratch.dir / "a", {store(scratch.dir)[0], "--name=room-1"});
  Server b(scratch.dir / "b", {store(scratch.dir)[0], "--name=room-2"});
  ASSERT_GT(a.port(), 0);
  ASSERT_GT(b.port(), 0);
  constexpr int devices = 6, per_device = 60;
  {
    Lesson lesson(devices, per_device, {a.port(), b.port()});
    lesson.join();
    EXPECT_EQ(lesson.acked(), devices * per_device);
  }
  // The same body through both servers at the same moment, many times.
  std::vector<json> same;
  for (int q = 1; q <= 40; ++q) same.push_back(answer(q, "Sara", q, 1, 2, true));
  const std::string body = body_of("tablet-moving", same);
  std::atomic<int> ok{0};
  std::vector<std::thread> both;
  for (int k = 0; k < 8; ++k)
    both.emplace_back([&, k] { ok += (k % 2 ? a : b).post("/api/v1/7B/events", body).status == 200; });
  for (std::thread& t : both) t.join();
  EXPECT_EQ(ok, 8);

  const auto keys = stored_keys(scratch.dir / "a");
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(devices * per_device + 40));
  for (const auto& key : keys) EXPECT_EQ(keys.count(key), 1u) << key.first << " " << key.second;
  EXPECT_EQ(pg_->sql("SELECT count(*) FROM events"), std::to_string(devices * per_device + 40));

  const json report = b.get("/teacher/api/classes/7B").json_body();
  ASSERT_EQ(report["pupils"].size(), static_cast<std::size_t>(devices + 1));
  for (const json& p : report["pupils"])
    if (p["name"] != "Sara") {
      EXPECT_EQ(p["servers"], json({"room-1", "room-2"})) << p["name"];
    }
  // A class made through one server is in the other's list.
  ASSERT_EQ(b.post("/api/v1/8C/events", body_of("tablet-0100", {answer(1, "Reza", 1, 1, 1, true)})).status, 200);
  const json classes = a.get("/teacher/api/classes").json_body();
  ASSERT_EQ(classes["classes"].size(), 2u);
  EXPECT_EQ(classes["classes"][1]["name"], "8C");
  ASSERT_EQ(classes["servers"].size(), 2u);
  EXPECT_EQ(classes["servers"][1]["name"], "room-2");
}

// The database goes away in the middle of a lesson: first each of the
// server's connections is cut, then the database is stopped at once (as in
// a crash) for ten seconds and started again.  The server takes requests
// throughout, acknowledges only what was committed (503 with Retry-After
// meanwhile), says the database is away, and reconnects by itself; every
// acknowledged event is there once at the end, and every event of the
// lesson there.
TEST_F(OnPg, DatabaseAwayUnderLoadLosesNothingAndStoresNothingTwice) {
  Scratch scratch;
  Server s(scratch.dir, store(scratch.dir));
  constexpr int devices = 10, per_device = 168, total = devices * per_device;
  Lesson lesson(devices, per_device, {s.port()});
  ASSERT_TRUE(lesson.wait_acked(total / 5, std::chrono::seconds(60)));

  EXPECT_NE(
      pg_->sql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = 'talo-class'"),
      "0");
  ASSERT_TRUE(lesson.wait_acked(total * 2 / 5, std::chrono::seconds(60))) << "no acknowledgement after the cut";
  EXPECT_EQ(s.get("/teacher/api/classes").json_body()["store"]["ok"], true);  // the teacher's page is open

  pg_->stop_immediate();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int acked_while_away = lesson.acked();
  const json status = s.get("/status").json_body();
  EXPECT_EQ(status["ok"], true);
  EXPECT_EQ(status["store"]["ok"], false) << status;
  EXPECT_NE(status["store"]["message"].get<std::string>().find("away"), std::string::npos) << status;
  // The report as it was last read, said to be so.
  const Reply classes = s.get("/teacher/api/classes");
  EXPECT_EQ(classes.status, 200);
  EXPECT_EQ(classes.json_body()["store"]["ok"], false);
  std::this_thread::sleep_for(std::chrono::seconds(9));
  EXPECT_EQ(lesson.acked(), acked_while_away);
  EXPECT_GT(lesson.refused(), 0);
  EXPECT_TRUE(lesson.refusals_said_when_to_retry());
  const auto acked_before = lesson.acked_keys();

  pg_->start();
  lesson.join();
  EXPECT_EQ(lesson.acked(), total);
  EXPECT_EQ(s.get("/status").json_body()["store"]["ok"], true);
  const auto at_end = stored_keys(scratch.dir);
  for (const auto& key : acked_before) EXPECT_EQ(at_end.count(key), 1u) << key.first << " " << key.second;
  EXPECT_EQ(at_end.size(), static_cast<std::size_t>(total));
  for (const auto& key : at_end) EXPECT_EQ(at_end.count(key), 1u);
}

// The store from --store, else talo-class.conf beside talo.conf, else the
// data folder; a password is refused wherever it is given, and never shown.
TEST(ClassServer, StoreChosenByOptionOrConfAndPasswordsRefused) {
  Scratch scratch;
  const fs::path conf = scratch.dir / "config" / "talo" / "talo-class.conf";
  fs::create_directories(conf.parent_path());
  const std::string x = (scratch.dir / "x.sqlite").string(), y = (scratch.dir / "y.sqlite").string();
  const std::string default_db = (scratch.dir / "data" / "classes.sqlite").string();
  struct Case {
    std::string options, conf;
    int status;
    std::string said;
  } cases[] = {
      {"--store=postgresql://talo:s3cret@127.0.0.1:5432/school", "", 2, "put it in ~/.pgpass"},
      {"--store=postgresql://talo@127.0.0.1/school?password=s3cret", "", 2, "put it in ~/.pgpass"},
      {"--store=mysql://talo@127.0.0.1/school", "", 2, "not a store"},
      {"--store=sqlite:", "", 2, "sqlite: needs"},
      {"", "store = postgresql://talo:s3cret@127.0.0.1/school\n", 1,
       "talo-class.conf: store: the store's address holds a password"},
      {"", "password = s3cret\n", 0, "talo-class.conf:1: a password is not kept here"},
      {"", "# the school's\nbogus = 1\n", 0, "talo-class.conf:2: unknown setting \"bogus\""},
      {"", "", 0, "exported 0 events from " + default_db},
      {"", "store = sqlite:" + x + "\n", 0, "exported 0 events from " + x},
      {"--store=sqlite:" + y, "store = sqlite:" + x + "\n", 0, "exported 0 events from " + y},
  };
  const std::string env = "env -u TALO_CONFIG XDG_CONFIG_HOME=" + (scratch.dir / "config").string();
  for (const Case& c : cases) {
    std::ofstream(conf) << c.conf;
    const auto [status, out] =
        run_class_with(c.options + " --data=" + (scratch.dir / "data").string() + " --export=/dev/null", env);
    EXPECT_EQ(status, c.status) << c.options << " | " << c.conf << ": " << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << c.options << " | " << c.conf << ": " << out;
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(ClassServer, OnStore, ::testing::Values("sqlite", "postgresql"), store_name);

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

// ---- The native program as a lab PC's client ---------------------------------

// The digits that answer the first `count` questions right, from the
// content file's marked options.
std::string right_digits(int count) {
  const std::string content = read_file(TALO_VELOR_TXT);
  std::string digits;
  for (int q = 0; q < count; ++q) {
    for (int j = 1; j <= 4; ++j) {
      if (static_cast<unsigned char>(content[21168 + 205 * q + 41 * j]) == 0xFF) digits += static_cast<char>('0' + j);
    }
  }
  return digits;
}

// A port nothing listens on (the system's pick, let go again).
int free_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return a.local_endpoint().port();
}

// TALO.EXE headless in its output folder with the keys in `keys`, drive C:
// and the data folder in `box`; extra options after.  Its standard error.
std::string run_program(const fs::path& box, const std::string& keys, const std::string& extra) {
  std::ofstream(box / "keys.txt") << keys << "\n";
  const std::string err = (box / "stderr.txt").string();
  run("cd '" TALO_OUT_DIR "' && XDG_DATA_HOME='" + (box / "data").string() + "' ./TALO.EXE --video=headless --keys='" +
      (box / "keys.txt").string() + "' --drive-c='" + (box / "C").string() + "' " + extra + " 2>'" + err + "'");
  return read_file(err);
}

// The queue file's lines (its first, the device and acked line, included).
std::vector<std::string> queue_lines(const fs::path& box) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(box / "data/talo/queue", ec)) {
    if (e.path().extension() != ".jsonl") continue;
    std::istringstream in(read_file(e.path()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

const std::string first_stage_keys = "Down Down Down Enter Enter \"salam\" Enter Space \"" + right_digits(24) + "\"";

TEST(ClassServerClients, NativeProgramSendsTheAnswersAndRecordsOfItsRun) {
  Scratch scratch;
  Server s(scratch.dir / "server");
  ASSERT_GT(s.port(), 0) << s.output();
  const fs::path plain = scratch.dir / "plain", sent = scratch.dir / "sent";
  fs::create_directories(plain);
  fs::create_directories(sent);
  run_program(plain, first_stage_keys, "--trace='" + (plain / "trace.jsonl").string() + "'");
  const std::string err = run_program(sent, first_stage_keys,
                                      "--trace='" + (sent / "trace.jsonl").string() +
                                          "' --class=7A --server=http://127.0.0.1:" + std::to_string(s.port()));
  EXPECT_EQ(err, "");
  // Nothing of the run changes: the trace and the register are those of a
  // run without a server.
  EXPECT_EQ(read_file(sent / "trace.jsonl"), read_file(plain / "trace.jsonl"));
  const std::string local = read_file(sent / "C/DOS/TALO.TMP/bazkhany.fil");
  ASSERT_EQ(local, read_file(plain / "C/DOS/TALO.TMP/bazkhany.fil"));
  ASSERT_EQ(local.size(), 4u * 27);

  const json report = s.get("/teacher/api/classes/7A").json_body();
  ASSERT_EQ(report["pupils"].size(), 1u) << report.dump();
  const json& pupil = report["pupils"][0];
  // As the results screen shows the record: one stage, 24 right answers of
  // 10 points at the first attempt.
  EXPECT_EQ(pupil["stages_done"], 1);
  EXPECT_EQ(pupil["score"], 240);
  EXPECT_EQ(pupil["order"], 1);
  EXPECT_EQ(pupil["devices"], 1);
  EXPECT_EQ(stored_answers(s), 24);
  EXPECT_EQ(report["questions"].size(), 24u);
  EXPECT_EQ(report["questions"][0]["first_right"], 1.0);
  // The class's register ends with the device's record, byte for byte.
  const std::string fil = s.get("/teacher/7A/register.fil").body;
  ASSERT_EQ(fil.size(), 4u * 27);
  EXPECT_EQ(fil.substr(81), local.substr(81));
  // All acknowledged: the queue keeps only its first line.
  EXPECT_EQ(queue_lines(sent).size(), 1u);
}

TEST(ClassServerClients, ResultsWaitWhileTheServerIsDownAndGoOutOnceWhenItAnswers) {
  Scratch scratch;
  const int port = free_port();
  const std::string server = "--class=7A --server=http://127.0.0.1:" + std::to_string(port);
  const fs::path box = scratch.dir / "pc";
  fs::create_directories(box);
  const std::string err = run_program(box, first_stage_keys, server);
  EXPECT_NE(err.find("does not answer: results wait to be sent"), std::string::npos) << err;
  // 24 answers and 4 records (the three examples the program writes at
  // the register's start, and the pupil's) wait on the disk.
  const std::vector<std::string> waiting = queue_lines(box);
  ASSERT_EQ(waiting.size(), 1u + 24 + 4);
  EXPECT_NE(waiting[0].find("\"acked\":0"), std::string::npos) << waiting[0];
  EXPECT_NE(waiting.back().find("\"kind\":\"record\",\"index\":4"), std::string::npos) << waiting.back();

  Server s(scratch.dir / "server", {"--port=" + std::to_string(port)});
  ASSERT_EQ(s.port(), port) << s.output();
  // The next start sends what waits before the program shows anything; a
  // run that adds nothing to the register sends nothing more.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(run_program(box, "# none", server), "");
    EXPECT_EQ(stored_answers(s), 24);
    EXPECT_EQ(queue_lines(box).size(), 1u);
    EXPECT_NE(queue_lines(box)[0].find("\"acked\":28"), std::string::npos) << queue_lines(box)[0];
  }
}

TEST(ClassServerClients, ServerAddressesAndClassNamesAreChecked) {
  Scratch scratch;
  const fs::path box = scratch.dir / "pc";
  fs::create_directories(box);
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"--server=http://127.0.0.1:1", "--server needs --class=NAME"},
      {"--class=7A --server=ftp://host", "must be given as http://HOST:PORT"},
      {"--class=7A --server=http://host:99999", "must be given as http://HOST:PORT"},
      {"--class=7A --server=http://host/path", "must be given as http://HOST:PORT"},
      {"--class=../x --server=http://127.0.0.1:1", "--class takes a class name without slashes"},
  };
  for (const auto& c : cases) {
    const std::string err = run_program(box, "# none", c.options);
    EXPECT_NE(err.find(c.message), std::string::npos) << c.options << ": " << err;
  }
  EXPECT_FALSE(fs::exists(box / "data/talo/queue"));
}

TEST(ClassServerClients, ServerKilledWhileLabPcsSendIsStartedAgainAndGetsEveryAnswerOnce) {
  Scratch scratch;
  const int port = free_port();
  const std::string server = "--class=7A --server=http://127.0.0.1:" + std::to_string(port);
  auto s = std::make_unique<Server>(scratch.dir / "server", std::vector<std::string>{"--port=" + std::to_string(port)});
  ASSERT_EQ(s->port(), port) << s->output();
  constexpr int pcs = 4;
  std::vector<fs::path> boxes;
  for (int k = 0; k < pcs; ++k) fs::create_directories(boxes.emplace_back(scratch.dir / ("pc" + std::to_string(k))));
  // Four PCs answer a stage each while the server is killed among their
  // answers (where the kill falls in each run varies; what must hold holds
  // wherever it falls).
  std::vector<std::thread> runs;
  for (const fs::path& box : boxes) runs.emplace_back([&box, &server] { run_program(box, first_stage_keys, server); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  s->stop(SIGKILL);
  for (std::thread& t : runs) t.join();
  s = std::make_unique<Server>(scratch.dir / "server", std::vector<std::string>{"--port=" + std::to_string(port)});
  ASSERT_EQ(s->port(), port) << s->output();
  for (const fs::path& box : boxes) {
    run_program(box, "# none", server);
    const std::vector<std::string> queue = queue_lines(box);
    ASSERT_EQ(queue.size(), 1u) << box;
    EXPECT_NE(queue[0].find("\"acked\":28"), std::string::npos) << queue[0];
  }
  EXPECT_EQ(stored_answers(*s), pcs * 24);
  const json report = s->get("/teacher/api/classes/7A").json_body();
  ASSERT_EQ(report["pupils"].size(), 1u) << report.dump();
  EXPECT_EQ(report["pupils"][0]["devices"], pcs);
  for (const json& q : report["questions"]) EXPECT_EQ(q["answered"], pcs) << q.dump();
}
