/*
 * Keeps the teacher's password as a hash in a file, and the sessions and failed logins in memory,
 * where a restart clears them. set_password replaces the file, and password_set and verify read it
 * afresh without taking mutex_, which guards the two maps. verify neither asks for permission nor
 * counts a failure, so a login has to call login_allowed before it, then login_failed or
 * new_session according to the result.
 */
#include "server/auth.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace classsrv {

std::string password_file(const std::string& data_dir) { return data_dir + "/teacher-password"; }

bool set_password(const std::string& data_dir, const std::string& password, std::string* error) {
  if (sodium_init() < 0) {
    *error = "libsodium cannot start";
    return false;
  }
  char hash[crypto_pwhash_STRBYTES];
  // The resulting string carries its own salt and cost settings, so verify needs nothing but this
  // one line.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    *error = "not enough memory to hash the password";
    return false;
  }
  const std::string path = password_file(data_dir);
  const std::string temp = path + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  const std::string line = std::string(hash) + "\n";
  // A short write counts as a failure, and the sync comes before the rename so that a crash cannot
  // leave the final name on unwritten data.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  // The rename swaps the file in one step: a reader sees the old hash or the new one, and a
  // failure leaves the old one in force.
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

namespace {

// A missing or unreadable file gives "", which the callers take as no password set.
std::string stored_hash(const std::string& data_dir) {
  std::ifstream in(password_file(data_dir));
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

Auth::Auth(std::string data_dir) : data_dir_(std::move(data_dir)) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

bool Auth::password_set() const { return !stored_hash(data_dir_).empty(); }

bool Auth::verify(const std::string& password) const {
  const std::string hash = stored_hash(data_dir_);
  // libsodium's string with its closing NUL fits in crypto_pwhash_STRBYTES, so a longer line
  // cannot be a hash.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool Auth::login_allowed(const std::string& client) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Dropping run-out windows here is what resets a client's count, and it keeps the map from
  // growing with old addresses.
  for (auto it = failures_.begin(); it != failures_.end();)
    it = now - it->second.window_start > failure_window ? failures_.erase(it) : std::next(it);
  const auto found = failures_.find(client);
  // With a limit of 5, counts 0 to 4 pass; the fifth failure blocks the client until the window
  // ends.
  return found == failures_.end() || found->second.count < failures_per_window;
}

void Auth::login_failed(const std::string& client) {
  std::lock_guard lock(mutex_);
  Failures& f = failures_[client];
  // The window runs from the first failure; later ones raise the count without moving it.
  if (f.count == 0) f.window_start = Clock::now();
  ++f.count;
}

Auth::Key Auth::key_of(const std::string& token) {
  Key key;
  crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                     0);
  return key;
}

std::string Auth::new_session() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  char hex[2 * sizeof raw + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  const std::string token(hex);
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  for (auto it = sessions_.begin(); it != sessions_.end();) it = it->second < now ? sessions_.erase(it) : std::next(it);
  // The expiry is fixed at login, as valid_session does not extend it.
  sessions_[key_of(token)] = now + session_lifetime;
  return token;
}

bool Auth::valid_session(const std::string& token) {
  if (token.size() != 64) return false;
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(key_of(token));
  if (found == sessions_.end()) return false;
  if (found->second < Clock::now()) {
    sessions_.erase(found);
    return false;
  }
  return true;
}

void Auth::end_session(const std::string& token) {
  std::lock_guard lock(mutex_);
  sessions_.erase(key_of(token));
}

std::string cookie_value(const std::string& header, const std::string& name) {
  std::size_t at = 0;
  while (at < header.size()) {
    // For the last cookie find gives npos; min turns it into the header's end, and the loop then
    // stops.
    const std::size_t end = std::min(header.find(';', at), header.size());
    std::string part = header.substr(at, end - at);
    part.erase(0, part.find_first_not_of(' '));
    const std::size_t eq = part.find('=');
    // The whole name must match, and the value keeps later equals signs: "a=b=c" gives "b=c" for
    // "a".
    if (eq != std::string::npos && part.compare(0, eq, name) == 0 && eq == name.size()) return part.substr(eq + 1);
    at = end + 1;
  }
  return "";
}

}  // namespace classsrv
