/*
 * Finds, reads and updates a plain text file of "key = value" lines. settings_file picks the path
 * from the environment values it is handed. read_settings turns the file's text into a Settings,
 * adding one message to the caller's list for each line it cannot use and carrying on.
 * remember_setting goes the other way: it changes one key in the file on disk and leaves the lines
 * of other keys as they were. Both directions split lines with the same trimming and the same
 * first "=", so a line that is written back is found again by the reader.
 */
#include "platform/settings.h"

#include "platform/class_sender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "formats/readable.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace pf {
namespace {

// "\r" counts as a blank because std::getline leaves it at the end of each line of a file with
// CRLF line ends; "mute = yes\r" would otherwise fail the exact comparison in yes_no.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool yes_no(const std::string& text, bool& out) {
  if (text == "yes") {
    out = true;
  } else if (text == "no") {
    out = false;
  } else {
    return false;
  }
  return true;
}

// The key of a setting line, empty for a comment, a blank line or a line
// without "=".
std::string key_of(const std::string& line) {
  const std::string t = trimmed(line);
  if (t.empty() || t[0] == '#') return "";
  const auto eq = t.find('=');
  return eq == std::string::npos ? "" : trimmed(t.substr(0, eq));
}

constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t byte_order_mark_bytes = 3;

// A text shorter than three bytes is no problem: compare() then looks at the bytes there are and
// finds them unequal.
bool has_byte_order_mark(const std::string& text) {
  return text.compare(0, byte_order_mark_bytes, byte_order_mark) == 0;
}

// "/etc/talo.conf" gives "/etc", "/talo.conf" gives "/", and a bare "talo.conf" gives ".", so the
// result is never empty and can have "/" and a name added.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a settings path names in the end: the target of a link (of a
// chain of links), which need not exist yet; path itself when it is no link.
std::string final_target(std::string path) {
  // The bound ends a loop of links that point at each other.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Some file systems report size 0 for a link, hence the fallback of 4096. readlink adds no
    // terminating zero, so the string is cut to the count it returns.
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n <= 0) return path;
    to.resize(static_cast<std::size_t>(n));
    // A relative target counts from the folder of the link, not the current one: /home/a/talo.conf
    // linked to ../b.conf becomes /home/a/../b.conf.
    path = to[0] == '/' ? to : folder_of(path) + "/" + to;
  }
  return path;
}

constexpr int replaced_tries = 1000;

}  // namespace

bool video_named(const std::string& name, Video& video) {
  if (name == "window") {
    video = Video::window;
  } else if (name == "terminal") {
    video = Video::terminal;
  } else if (name == "headless") {
    video = Video::headless;
  } else {
    return false;
  }
  return true;
}

// Digits only, so a sign, a blank or a decimal point is refused. The limit of five characters is
// tested before std::stoi, which therefore sees at most 99999 and cannot throw. out changes only
// on success.
bool whole_number(const std::string& text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int v = std::stoi(text);
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool window_size_named(const std::string& text, int& w, int& h) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  int a = 0, b = 0;
  // "1280x960" splits at the first "x" into 1280 and 960; a second "x" lands in the right half and
  // fails the digit test. Both halves must pass before w and h are touched.
  if (!whole_number(text.substr(0, x), 1, max_window_px, a) || !whole_number(text.substr(x + 1), 1, max_window_px, b))
    return false;
  w = a;
  h = b;
  return true;
}

std::string settings_file(const char* talo_config, const char* xdg_config_home, const char* home) {
  if (talo_config && talo_config[0]) return talo_config;
  // A relative XDG_CONFIG_HOME is ignored and the home folder is tried next, while talo_config is
  // taken as given.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/talo/talo.conf";
  if (home && home[0]) return std::string(home) + "/.config/talo/talo.conf";
  return {};
}

Settings read_settings(const std::string& text, const std::string& name, const char* home,
                       std::vector<std::string>& problems) {
  Settings s;
  std::istringstream in(has_byte_order_mark(text) ? text.substr(byte_order_mark_bytes) : text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    auto problem = [&](const std::string& what) {
      problems.push_back(name + ":" + std::to_string(number) + ": " + what);
    };
    const auto eq = t.find('=');
    if (eq == std::string::npos) {
      problem("not a setting (write key = value): \"" + formats::echoed(t) + "\"");
      continue;
    }
    // Only the first "=" splits, so a value may contain more of them: "content = /a=b" gives the
    // path /a=b.
    const std::string key = trimmed(t.substr(0, eq)), value = trimmed(t.substr(eq + 1));
    const std::string shown = formats::echoed(value);
    // Values are parsed into these scratch variables and copied to s only when valid, so a bad
    // line keeps what an earlier line or the default set. When a key is repeated, the last valid
    // line wins.
    int n = 0, w = 0, h = 0;
    bool b = false;
    Video v = Video::automatic;
    if (key == "video") {
      if (video_named(value, v)) s.video = v;
      else problem("video must be window, terminal or headless, not \"" + shown + "\"");
    } else if (key == "scale") {
      if (whole_number(value, 1, max_scale, n)) s.scale = n;
      else problem("scale must be a whole number from 1 to " + std::to_string(max_scale) + ", not \"" + shown + "\"");
    } else if (key == "volume") {
      if (whole_number(value, 0, 100, n)) s.volume = n;
      else problem("volume must be a whole number from 0 to 100, not \"" + shown + "\"");
    } else if (key == "fullscreen") {
      if (yes_no(value, b)) s.fullscreen = b;
      else problem("fullscreen must be yes or no, not \"" + shown + "\"");
    } else if (key == "mute") {
      if (yes_no(value, b)) s.mute = b;
      else problem("mute must be yes or no, not \"" + shown + "\"");
    } else if (key == "drive-c" || key == "content") {
      std::optional<std::string>& path = key == "drive-c" ? s.drive_c : s.content;
      if (value.empty()) {
        problem(key + (key == "drive-c" ? " needs a folder" : " needs a file"));
      } else if (value.rfind("~/", 0) == 0) {
        // substr(1) drops the "~" but keeps the slash: "~/C" with home /home/u gives /home/u/C.
        if (home && home[0]) path = std::string(home) + value.substr(1);
        else problem(key + " starts with ~/ but there is no home folder");
      } else if (value[0] == '/') {
        path = value;
      } else {
        path = folder_of(name) + "/" + value;  // beside the settings file, wherever the program starts
      }
    } else if (key == "server") {
      ServerAddress address;
      std::string why;
      if (parse_server_url(value, address, why)) s.server = address.url;
      else problem("server: " + why);
    } else if (key == "window-size") {
      if (window_size_named(value, w, h)) s.window_size = std::make_pair(w, h);
      else problem("window-size must be WIDTHxHEIGHT in pixels, such as 1280x960, not \"" + shown + "\"");
    } else {
      problem("unknown setting \"" + formats::echoed(key) + "\"");
    }
  }
  return s;
}

// key must not be empty, since key_of answers empty for comments and blank lines and they would be
// taken for the setting. Neither key nor value may hold a line break, as they are written
// unescaped on one line. On false, error says why.
bool remember_setting(const std::string& path, const std::string& key, const std::string& value, std::string& error) {
  // A linked settings file is written where the link points, the link kept.
  const std::string target = final_target(path);
  if (!make_host_folders(folder_of(target))) {
    error = "cannot make the folder of " + target;
    return false;
  }
  // One write-back at a time, each on the file as the last one left it:
  // the file is locked, and opened again when another write-back replaced
  // it meanwhile.
  // Each new try means another write-back was done meanwhile.
  for (int attempt = 0; attempt < replaced_tries; ++attempt) {
    // O_CREAT gives a first write-back a file to lock. O_NONBLOCK and O_NOCTTY matter because the
    // name may lead to a pipe or a terminal, which is refused only after the open.
    const Fd fd(::open(target.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat st {
    }, now{};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
      error = "cannot open " + target + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      error = target + " is not a regular file";
      return false;
    }
    if (!lock_whole_file(fd.fd)) {
      error = "cannot lock " + target + ": " + std::strerror(errno);
      return false;
    }
    // The lock belongs to the opened file, not to its name. If the name leads to another file by
    // now, or to none, the lock guards nothing and the next try opens afresh.
    if (::stat(target.c_str(), &now) != 0 || !same_inode(st, now)) continue;
    std::string text;
    if (const std::string why = read_small_file(target, max_settings_bytes, false, text); !why.empty()) {
      error = "cannot read " + target + ": " + why;
      return false;
    }
    const bool mark = has_byte_order_mark(text);
    std::istringstream in(mark ? text.substr(byte_order_mark_bytes) : text);
    const std::string setting = key + " = " + value;
    bool placed = false;
    std::string out = mark ? byte_order_mark : "";
    for (std::string line; std::getline(in, line);) {
      if (key_of(line) != key) {
        out += line + '\n';
      } else if (!placed) {
        // The new line takes the place of the first one with this key and later duplicates are
        // dropped; left in, they would override it, because read_settings lets the last one win.
        out += setting + '\n';
        placed = true;
      }
    }
    if (!placed) out += setting + '\n';
    if (!replace_whole(target, out.data(), out.size())) {
      error = "cannot replace " + target + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  error = target + " is being replaced by someone else";
  return false;
}

}  // namespace pf
