// A PostgreSQL cluster of a test's own: initdb in a scratch folder, the
// server on a free port of 127.0.0.1 with a socket folder of its own, run
// as an unprivileged user (nobody when the test runs as root, since the
// database refuses root).  The server is the test's child and is told to
// stop when the test ends, however it ends; the folder is removed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class PgCluster {
 public:
  // The folder of the database's programs (initdb, postgres, pg_ctl), or
  // "" when they are not installed.
  static std::string bin_dir() {
    for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin"})
      if (access((std::string(dir) + "/initdb").c_str(), X_OK) == 0) return dir;
    return {};
  }

  PgCluster() : bin_(bin_dir()) {
    if (bin_.empty()) throw std::runtime_error("PostgreSQL is not installed");
    char tmpl[] = "/tmp/talo-pg-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("nobody");
      if (!pw) throw std::runtime_error("no user nobody to run the database as");
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
      if (chown(dir_.c_str(), uid_, gid_) != 0) throw std::runtime_error("chown");
    }
    port_ = free_port();
    if (run_as({bin_ + "/initdb", "-D", data(), "-U", "talo", "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8", "-N"},
               dir_ + "/initdb.log") != 0)
      throw std::runtime_error("initdb failed: see " + dir_ + "/initdb.log");
    start();
  }
  ~PgCluster() {
    stop_immediate();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  int port() const { return port_; }
  // The address talo-class is given.
  std::string address(const std::string& db = "postgres") const {
    return "postgresql://talo@127.0.0.1:" + std::to_string(port_) + "/" + db;
  }

  // Starts the server and waits until it takes connections.
  void start() {
    if (pid_ > 0) return;
    pid_ = spawn({bin_ + "/postgres", "-D", data(), "-p", std::to_string(port_), "-k", dir_, "-c",
                  "listen_addresses=127.0.0.1", "-c", "max_connections=40", "-c", "shared_buffers=16MB"},
                 dir_ + "/server.log", true);
    const std::string info = "host=127.0.0.1 port=" + std::to_string(port_) + " user=talo dbname=postgres";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PQping(info.c_str()) != PQPING_OK) {
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the database did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // pg_ctl stop -m immediate: the server ends at once, as in a crash.
  void stop_immediate() {
    if (pid_ <= 0) return;
    run_as({bin_ + "/pg_ctl", "stop", "-D", data(), "-m", "immediate"}, dir_ + "/pg_ctl.log");
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Runs SQL as the database's owner; the first value of the last result.
  std::string sql(const std::string& text, const std::string& db = "postgres") const {
    PGconn* conn = PQconnectdb(("host=127.0.0.1 port=" + std::to_string(port_) + " user=talo dbname=" + db).c_str());
    std::string out;
    if (PQstatus(conn) == CONNECTION_OK) {
      PGresult* r = PQexec(conn, text.c_str());
      const ExecStatusType s = PQresultStatus(r);
      if (s == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
      if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) out = std::string("ERROR: ") + PQresultErrorMessage(r);
      PQclear(r);
    } else {
      out = std::string("ERROR: ") + PQerrorMessage(conn);
    }
    PQfinish(conn);
    return out;
  }

 private:
  std::string data() const { return dir_ + "/db"; }

  static int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no free port");
    close(fd);
    return ntohs(a.sin_port);
  }

  pid_t spawn(std::vector<std::string> args, const std::string& log, bool tied) const {
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) dup2(fd, STDOUT_FILENO), dup2(fd, STDERR_FILENO);
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
      // After the change of user, which would clear it: the server stops
      // (as with -m immediate) when the test ends.
      if (tied) prctl(PR_SET_PDEATHSIG, SIGQUIT);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  int run_as(std::vector<std::string> args, const std::string& log) const {
    const pid_t pid = spawn(std::move(args), log, false);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string bin_, dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int port_ = 0;
  pid_t pid_ = -1;
};
