// The teacher's password and sessions.  The password is kept only as an
// Argon2id hash (libsodium's crypto_pwhash_str) in a file of the data
// folder; a login gives a random 256-bit session token, kept here (as its
// hash) with an expiry.  Failed logins are limited per client address.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace classsrv {

// The file of the hash in a data folder.
std::string password_file(const std::string& data_dir);

// Hashes `password` and writes the hash file (mode 0600) through a rename;
// false with *error when it cannot.
bool set_password(const std::string& data_dir, const std::string& password, std::string* error);

class Auth {
 public:
  explicit Auth(std::string data_dir);

  // Whether a password is set now (the file is read at every call, so that
  // --set-password takes effect while the server runs).
  bool password_set() const;
  // Checks a password against the stored hash (slow on purpose).
  bool verify(const std::string& password) const;

  // Whether `client` may try a login now; a failure counts against it.
  bool login_allowed(const std::string& client);
  void login_failed(const std::string& client);

  // A new session's token (64 hex digits).
  std::string new_session();
  bool valid_session(const std::string& token);
  void end_session(const std::string& token);

  static constexpr std::chrono::hours session_lifetime{12};
  static constexpr int failures_per_window = 5;
  static constexpr std::chrono::minutes failure_window{1};

 private:
  using Clock = std::chrono::steady_clock;
  using Key = std::array<unsigned char, 32>;
  static Key key_of(const std::string& token);

  std::string data_dir_;
  std::mutex mutex_;
  std::map<Key, Clock::time_point> sessions_;  // expiry by the token's hash
  struct Failures {
    Clock::time_point window_start;
    int count = 0;
  };
  std::map<std::string, Failures> failures_;
};

// The value of a cookie in a Cookie header ("" when absent).
std::string cookie_value(const std::string& header, const std::string& name);

}  // namespace classsrv
