#include "platform/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/runtime.h"

namespace pf {
namespace {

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
  if (!whole_number(text.substr(0, x), 1, max_window_px, a) || !whole_number(text.substr(x + 1), 1, max_window_px, b))
    return false;
  w = a;
  h = b;
  return true;
}

std::string settings_file(const char* talo_config, const char* xdg_config_home, const char* home) {
  if (talo_config && talo_config[0]) return talo_config;
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/talo/talo.conf";
  if (home && home[0]) return std::string(home) + "/.config/talo/talo.conf";
  return {};
}

Settings read_settings(const std::string& text, const std::string& name, const char* home,
                       std::vector<std::string>& problems) {
  Settings s;
  std::istringstream in(text);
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
      problem("not a setting (write key = value): \"" + t + "\"");
      continue;
    }
    const std::string key = trimmed(t.substr(0, eq)), value = trimmed(t.substr(eq + 1));
    int n = 0, w = 0, h = 0;
    bool b = false;
    Video v = Video::automatic;
    if (key == "video") {
      if (video_named(value, v)) s.video = v;
      else problem("video must be window, terminal or headless, not \"" + value + "\"");
    } else if (key == "scale") {
      if (whole_number(value, 1, max_scale, n)) s.scale = n;
      else problem("scale must be a whole number from 1 to " + std::to_string(max_scale) + ", not \"" + value + "\"");
    } else if (key == "volume") {
      if (whole_number(value, 0, 100, n)) s.volume = n;
      else problem("volume must be a whole number from 0 to 100, not \"" + value + "\"");
    } else if (key == "fullscreen") {
      if (yes_no(value, b)) s.fullscreen = b;
      else problem("fullscreen must be yes or no, not \"" + value + "\"");
    } else if (key == "mute") {
      if (yes_no(value, b)) s.mute = b;
      else problem("mute must be yes or no, not \"" + value + "\"");
    } else if (key == "drive-c" || key == "content") {
      std::optional<std::string>& path = key == "drive-c" ? s.drive_c : s.content;
      if (value.empty()) {
        problem(key + (key == "drive-c" ? " needs a folder" : " needs a file"));
      } else if (value.rfind("~/", 0) == 0) {
        if (home && home[0]) path = std::string(home) + value.substr(1);
        else problem(key + " starts with ~/ but there is no home folder");
      } else {
        path = value;
      }
    } else if (key == "window-size") {
      if (window_size_named(value, w, h)) s.window_size = std::make_pair(w, h);
      else problem("window-size must be WIDTHxHEIGHT in pixels, such as 1280x960, not \"" + value + "\"");
    } else {
      problem("unknown setting \"" + key + "\"");
    }
  }
  return s;
}

bool remember_setting(const std::string& path, const std::string& key, const std::string& value,
                      std::string& error) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const std::string setting = key + " = " + value;
  bool placed = false;
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (key_of(line) != key) {
      out.push_back(line);
    } else if (!placed) {
      out.push_back(setting);
      placed = true;
    }
  }
  if (!placed) out.push_back(setting);

  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !make_host_folders(path.substr(0, slash))) {
    error = "cannot make the folder of " + path;
    return false;
  }
  const std::string temp = path + ".new";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    for (const std::string& line : out) f << line << '\n';
    f.flush();
    if (!f) {
      error = "cannot write " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  if (const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace pf
