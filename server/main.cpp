// talo-class [OPTION]...
//
// The class server: pupils' devices send every answer and record to it,
// and the teacher reads the class's report from it (docs/class-server.md).
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <termios.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/app.h"
#include "talo_version.h"
#include "server/auth.h"
#include "server/events.h"
#include "server/http_server.h"
#include "server/report.h"
#include "server/store_open.h"
#include "server/transfer.h"
#include "server/writer.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace classsrv;

constexpr unsigned short default_port = 8470;
// Threads that run the connections; the writer and the teacher's work have
// a thread each besides.
constexpr int network_threads = 2;

const char usage_text[] =
    "Usage: talo-class [OPTION]...\n"
    "The class server: pupils open the program's page at http://HOST:PORT/CLASS/\n"
    "and their answers and records are kept here; the teacher reads the class's\n"
    "report at http://localhost:PORT/teacher/.\n"
    "\n"
    "  --port=N          the port (default 8470; 0 picks a free one)\n"
    "  --listen=ADDR     the address to listen on (default: every address)\n"
    "  --data=DIR        the data folder (default $XDG_DATA_HOME/talo/classes,\n"
    "                    that is ~/.local/share/talo/classes)\n"
    "  --content=FILE    the content file (default: VELOR.TXT of the program)\n"
    "  --store=STORE     where the classes are kept: sqlite:PATH, or a PostgreSQL\n"
    "                    database postgresql://USER@HOST:PORT/DB that several\n"
    "                    servers share (its password in ~/.pgpass, never here)\n"
    "                    (default: sqlite:DIR/classes.sqlite of the data folder)\n"
    "  --name=NAME       this server's name, kept with every event it stores\n"
    "                    (default: the host name)\n"
    "  --web=DIR         the pupil's page (default: web/ of the program folder)\n"
    "  --report=DIR      the teacher's pages (default: report/ of the program folder)\n"
    "  --set-password    set the teacher's password (read from the terminal, or\n"
    "                    a line of standard input) and exit; with a password the\n"
    "                    teacher's pages are served to other machines after a login\n"
    "  --export=FILE     write the events of the store (of --class=NAME only, if\n"
    "                    given) to FILE as JSON Lines (- for standard output), and exit\n"
    "  --import=FILE     store the events of such a file (- for standard input), and exit\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "store and name may also be set in talo-class.conf beside talo.conf\n"
    "($XDG_CONFIG_HOME/talo/talo-class.conf); options win over the file.\n";

// Status 2 marks a wrong command line; failures while working give 1.
int usage_error(const std::string& message) {
  std::cerr << "talo-class: " << message << "\nTry talo-class --help.\n";
  return 2;
}

// Candidate 0 is the folder of the running executable, candidate 1 the path from there to the
// installed program folder. The link in /proc is used rather than argv[0], which depends on how
// the program was started. An unreadable link gives an empty path, which the caller skips.
fs::path program_dir_candidate(int k) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return k == 0 ? self.parent_path() : self.parent_path() / TALO_TOOL_TO_PROGRAM_DIR;
}

// `name` in the program's folder: beside the server in the build's output
// folder, in the program folder once installed.
std::string beside_program(const std::string& name, bool folder) {
  // The first candidate that has `name` wins, so files beside the executable go before the
  // installed ones. `folder` also decides the type that counts: a plain file called web is no
  // match for the folder web. With no match the result is empty, and main prints a notice.
  for (int k = 0; k < 2; ++k) {
    const fs::path base = program_dir_candidate(k);
    if (base.empty()) continue;
    std::error_code ec;
    const fs::path p = base / name;
    if (folder ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
  }
  return {};
}

// A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME is tried instead. Empty when
// neither serves; main then insists on --data.
std::string default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/talo/classes";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/talo/classes";
  return {};
}

// On a terminal the password is asked for twice with echo off; from a pipe or file one line is
// taken as it is. The prompts go to standard error, which leaves standard output for results.
// False means a message was printed and the caller must not store anything.
bool read_password(std::string* out) {
  if (isatty(STDIN_FILENO)) {
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops what was typed before the prompt, so stray keys do not become part of
    // the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string first, second;
    std::cerr << "The teacher's password: " << std::flush;
    std::getline(std::cin, first);
    std::cerr << "\nThe same again: " << std::flush;
    std::getline(std::cin, second);
    std::cerr << "\n";
    // Restored before the two entries are compared, so the return on a mismatch leaves the
    // terminal echoing as well.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    if (first != second) {
      std::cerr << "talo-class: the two passwords differ; nothing was changed\n";
      return false;
    }
    *out = first;
  } else if (!std::getline(std::cin, *out)) {
    std::cerr << "talo-class: no password on standard input\n";
    return false;
  }
  // A line from a file with CRLF ends keeps its \r after getline; it goes before the length check,
  // so that "1234567\r" counts as 7 and is refused.
  if (!out->empty() && out->back() == '\r') out->pop_back();
  if (out->size() < 8) {
    std::cerr << "talo-class: the password needs at least 8 characters; nothing was changed\n";
    return false;
  }
  return true;
}

// The machine's addresses at which pupils reach the server.
std::vector<std::string> machine_addresses(const asio::ip::address& listen) {
  std::vector<std::string> out;
  // With a particular --listen address that one is the whole answer; an IPv6 one gets the brackets
  // a URL needs, such as [fd00::5]. Otherwise the IPv4 addresses of the interfaces that are up are
  // listed, without loopback.
  if (!listen.is_unspecified()) {
    out.push_back(listen.is_v6() ? "[" + listen.to_string() + "]" : listen.to_string());
    return out;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    std::set<std::string> seen;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      // An interface may have no address at all, so the null test must come before sa_family is
      // read.
      if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
      if (i->ifa_addr->sa_family != AF_INET) continue;
      char host[NI_MAXHOST];
      // NI_NUMERICHOST gives the digits without a name lookup that could stall the start. The set
      // drops an address seen twice, while the vector keeps the system's order.
      if (getnameinfo(i->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0 &&
          seen.insert(host).second)
        out.push_back(host);
    }
    freeifaddrs(list);
  }
  // Callers can count on at least one entry, even on a machine without a network.
  if (out.empty()) out.push_back("127.0.0.1");
  return out;
}

// --export or --import, then the exit status.
int transfer(Store& store, const std::string& export_file, const std::string& import_file,
             const std::string& class_name) {
  // main lets only one of the two file names through, and calls this only when one is set. Every
  // message goes to standard error, because standard output may be carrying the exported lines.
  if (!export_file.empty()) {
    std::ofstream file;
    if (export_file != "-") {
      file.open(export_file, std::ios::binary | std::ios::trunc);
      if (!file) {
        std::cerr << "talo-class: cannot write " << export_file << "\n";
        return 1;
      }
    }
    bool found = true;
    // With "-" the file stream stays unopened and the events go to standard output.
    std::ostream& out = export_file == "-" ? std::cout : file;
    const std::int64_t n =
        export_events(store, class_name.empty() ? std::nullopt : std::optional<std::string>(class_name), out, &found);
    if (!found) {
      std::cerr << "talo-class: no class " << class_name << " in " << store.where() << "\n";
      return 1;
    }
    if (!out) {
      std::cerr << "talo-class: cannot write " << export_file << "\n";
      return 1;
    }
    std::cerr << "talo-class: exported " << n << " events from " << store.where() << "\n";
    return 0;
  }
  std::ifstream file;
  if (import_file != "-") {
    file.open(import_file, std::ios::binary);
    if (!file) {
      std::cerr << "talo-class: cannot read " << import_file << "\n";
      return 1;
    }
  }
  // As with the export, "-" picks the standard stream and leaves `file` unopened.
  const ImportResult r = import_events(store, import_file == "-" ? std::cin : file, Writer::transaction_events);
  if (!r.error.empty()) {
    std::cerr << "talo-class: " << import_file << ":" << r.error << ": nothing was imported\n";
    return 1;
  }
  // Both numbers are shown because they may differ: a file imported a second time is read in full
  // but adds nothing that the store already holds.
  std::cerr << "talo-class: imported " << r.read << " events into " << store.where() << ", " << r.added
            << " of them new\n";
  return 0;
}

}  // namespace

// Settings are gathered first, the command line before talo-class.conf, and checked before
// anything is opened. Then one of three jobs runs: setting the password, a transfer, or the server
// until SIGINT or SIGTERM. The password job ends before the store is opened, and a transfer ends
// before any socket is.
int main(int argc, char** argv) {
  unsigned long port = default_port;
  std::string listen, data_dir = default_data_dir(), content_path, name, web_dir, report_dir, store_address, export_file,
                      import_file, class_name;
  bool set_pw = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    // Matches one "--option=" prefix and stores the rest: "--port=8080" against "--port" gives
    // "8080". On no match `out` is left alone, so the calls can be chained with || and the first
    // match ends the chain. A repeated option overwrites the earlier value.
    const auto value = [&](const char* option, std::string* out) {
      const std::string prefix = std::string(option) + "=";
      if (arg.rfind(prefix, 0) != 0) return false;
      *out = arg.substr(prefix.size());
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::cout << usage_text;
      return 0;
    } else if (arg == "--version") {
      std::cout << "talo-class " << TALO_VERSION << "\n";
      return 0;
    } else if (arg == "--set-password") {
      set_pw = true;
    } else if (value("--port", &v)) {
      char* end = nullptr;
      port = std::strtoul(v.c_str(), &end, 10);
      // *end catches trailing text such as "80x", and v.empty() the empty value, which strtoul
      // would read as 0, a valid port here. "-1" wraps round to a huge number and fails the range
      // check.
      if (v.empty() || *end || port > 65535) return usage_error("--port takes a number from 0 to 65535");
    } else if (value("--listen", &listen) || value("--data", &data_dir) || value("--content", &content_path) ||
               value("--name", &name) || value("--web", &web_dir) || value("--report", &report_dir) ||
               value("--store", &store_address) || value("--export", &export_file) || value("--import", &import_file) ||
               value("--class", &class_name)) {
      if (arg.back() == '=') return usage_error(arg + " needs a value");
    } else {
      return usage_error("unknown option " + arg);
    }
  }
  if (!store_address.empty()) {
    // Checked while still parsing settings, so a bad address is a usage error and leaves no data
    // folder behind.
    const std::string problem = check_store_address(store_address);
    if (!problem.empty()) return usage_error("--store: " + problem);
  }
  if (!export_file.empty() && !import_file.empty()) return usage_error("--export and --import: one at a time");
  if (!class_name.empty() && export_file.empty()) return usage_error("--class is for --export");
  if (!class_name.empty() && !valid_class_name(class_name)) return usage_error("--class: not a class name");
  // talo-class.conf: what the command line leaves unset.
  if (const std::string conf_path = class_conf_path(); !conf_path.empty()) {
    std::ifstream in(conf_path);
    // The file is optional: if it cannot be opened, the options and defaults stand.
    if (in) {
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<std::string> problems;
      const ClassConf conf = read_class_conf(text, conf_path, problems);
      // Problems in the file are only reported and the start goes on; a store address that fails
      // its check below does stop it, rather than let events go to the default store.
      for (const std::string& p : problems) std::cerr << "talo-class: " << p << "\n";
      // The file's address is looked at only when --store is absent, so a bad one there does not
      // matter to a run that names its own store.
      if (conf.store && store_address.empty()) {
        const std::string problem = check_store_address(*conf.store);
        if (!problem.empty()) {
          std::cerr << "talo-class: " << conf_path << ": store: " << problem << "\n";
          return 1;
        }
        store_address = *conf.store;
      }
      if (conf.name && name.empty()) name = *conf.name;
    }
  }
  if (data_dir.empty()) return usage_error("no data folder: give --data=DIR (HOME is not set)");
  std::error_code ec;
  // An existing folder is no error. It is made whatever the store, since the teacher's password is
  // kept by way of this folder too.
  fs::create_directories(data_dir, ec);
  if (ec) {
    std::cerr << "talo-class: cannot make the data folder " << data_dir << ": " << ec.message() << "\n";
    return 1;
  }

  if (set_pw) {
    std::string password, error;
    if (!read_password(&password)) return 1;
    if (!set_password(data_dir, password, &error)) {
      std::cerr << "talo-class: " << error << "\n";
      return 1;
    }
    std::cout << "The teacher's password is set; the report is served to other machines after a login.\n";
    return 0;
  }

  // The IPv6 wildcard takes IPv4 clients as well, because the server turns v6_only off.
  asio::ip::address address = asio::ip::address_v6::any();
  if (!listen.empty()) {
    boost::system::error_code bad;
    address = asio::ip::make_address(listen, bad);
    if (bad) return usage_error("--listen takes an IP address, not " + listen);
  }
  if (name.empty()) {
    char host[256] = {};
    // The buffer starts zeroed and its last byte is never offered, so a host name cut short still
    // ends in a zero.
    gethostname(host, sizeof host - 1);
    name = host;
  }

  AppConfig config;
  config.version = TALO_VERSION;
  config.web_dir = web_dir.empty() ? beside_program("web", true) : web_dir;
  config.report_dir = report_dir.empty() ? beside_program("report", true) : report_dir;
  // A missing page is worth a notice but no more: events can still arrive from the native program.
  // The error_code is there to pick the overload of is_regular_file that does not throw.
  if (std::error_code missing;
      config.web_dir.empty() || !fs::is_regular_file(fs::path(config.web_dir) / "index.html", missing)) {
    std::cerr << "talo-class: no pupil's page in "
              << (config.web_dir.empty() ? "web/ of the program folder" : config.web_dir)
              << " (a build without emscripten has none; --web=DIR names one): /CLASS/ answers 404,"
                 " and only the native program (talo --class=NAME --server=URL) sends results\n";
  }
  if (content_path.empty()) content_path = beside_program("VELOR.TXT", false);
  if (content_path.empty()) {
    std::cerr << "talo-class: no content file found (give --content=FILE): the report has no question texts\n";
  } else {
    std::string error;
    config.content = load_content(content_path, &error);
    // Here too the server goes on, with whatever load_content returned.
    if (!error.empty()) std::cerr << "talo-class: " << error << ": the report has no question texts\n";
  }

  try {
    std::unique_ptr<Store> opened = open_store(store_address, data_dir);
    Store& store = *opened;
    // Non-zero only if the store reports that it came from an older schema.
    if (const int from = store.migrated_from())
      std::cerr << "talo-class: migrated the store from schema " << from << " to " << store_schema_version << "\n";
    // Leaves before the writer, the threads and the socket exist; the store is closed on the way
    // out.
    if (!export_file.empty() || !import_file.empty()) return transfer(store, export_file, import_file, class_name);

    // First made, last gone: the writer's and the teacher's threads answer
    // through it until they end.
    asio::io_context io(network_threads);
    Writer writer(store, name);
    Auth auth(data_dir);
    App app(store, writer, auth, config);
    // Held by pointer, so that it can be built a second time below if the first address cannot be
    // bound. The handler refers to `app`, which therefore has to be declared before it.
    std::unique_ptr<HttpServer> server;
    try {
      server = std::make_unique<HttpServer>(
          io, asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)),
          [&app](Request& r, const Peer& p, Reply reply) { app.handle(r, p, std::move(reply)); });
    } catch (const boost::system::system_error& e) {
      // An address the user asked for is never swapped for another: the error goes to the outer
      // catch. The same happens if the IPv4 attempt throws, for instance because the port is in
      // use.
      if (!listen.empty()) throw;
      // No IPv6 on this machine: every IPv4 address.
      address = asio::ip::address_v4::any();
      server = std::make_unique<HttpServer>(
          io, asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)),
          [&app](Request& r, const Peer& p, Reply reply) { app.handle(r, p, std::move(reply)); });
    }
    server->start();
    // Asked of the socket, as --port=0 leaves the choice of port to the system.
    const unsigned short bound = server->port();
    std::cout << "talo-class " << TALO_VERSION << ": the classes are kept in " << store.where() << "\n";
    for (const std::string& a : machine_addresses(address))
      std::cout << "Pupils open the page at http://" << a << ":" << bound << "/CLASS/\n";
    const std::string local = address.is_unspecified() || address.is_loopback()
                                  ? (address.is_v6() && !address.is_unspecified() ? "[::1]" : "127.0.0.1")
                                  : (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string());
    // Flushed by hand: into a pipe or a log the lines would otherwise sit in the buffer while the
    // server runs.
    std::cout << "The teacher's report: http://" << local << ":" << bound << "/teacher/\n" << std::flush;

    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Runs on one of the network threads as an ordinary handler, not in signal context, so it may
    // lock and wait. New connections end first, then the writer; io.stop() comes last, as it makes
    // every run() return and drops the handlers still queued.
    signals.async_wait([&](const boost::system::error_code&, int) {
      server->stop();
      writer.stop();
      io.stop();
    });
    std::vector<std::thread> threads;
    // Counts from 1 because the main thread is itself one of the network threads: with 2, one more
    // is started.
    for (int k = 1; k < network_threads; ++k) threads.emplace_back([&io] { io.run(); });
    io.run();
    // Joined before the block ends, since the handlers on these threads use app, writer and store.
    for (std::thread& t : threads) t.join();
  } catch (const StoreError& e) {
    std::cerr << "talo-class: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "talo-class: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
