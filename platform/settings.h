// Settings kept between runs: the file talo.conf in the user's config
// folder ($TALO_CONFIG, else $XDG_CONFIG_HOME/talo/talo.conf, else
// ~/.config/talo/talo.conf).  One setting a line, "key = value"; "#"
// starts a comment line; blank lines are ignored.  The keys:
//
//   video        window, terminal or headless
//   scale        1..8: the window at whole multiples of 640 x 400
//   fullscreen   yes or no
//   volume       0..100
//   mute         yes or no
//   drive-c      the folder for drive C: ("~/" is the home folder; a
//                relative folder is taken from the settings file's folder)
//   content      a content file to use instead of the installed one ("~/"
//                and a relative name as for drive-c)
//   window-size  WIDTHxHEIGHT, the window's inside in pixels
//   server       http://HOST:PORT, the class server a run with --class
//                sends its answers and records to
//
// Options on the command line win over the file, the file over the
// defaults.  A line the reader does not understand is reported with the
// file's name and the line's number, and the default stays for it.  The
// window writes fullscreen and window-size back when the user changes them;
// the rest of the file, comments included, stays as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends.h"

namespace pf {

inline constexpr int max_scale = 8;  // 5120 x 3200: beyond any screen there is
inline constexpr int max_window_px = 16384;
inline constexpr std::size_t max_settings_bytes = 1 << 20;  // far above any settings file

struct Settings {
  std::optional<Video> video;
  std::optional<int> scale, volume;
  std::optional<bool> fullscreen, mute;
  std::optional<std::string> drive_c, content;
  std::optional<std::string> server;
  std::optional<std::pair<int, int>> window_size;
};

// Where the settings file is; empty when there is no folder for it.
std::string settings_file(const char* talo_config, const char* xdg_config_home, const char* home);

// The settings of a file's text (a byte-order mark at its start skipped).
// Each line that cannot be used adds a message "NAME:LINE: what" to
// problems, the input it quotes cut short and its control bytes escaped.
Settings read_settings(const std::string& text, const std::string& name, const char* home,
                       std::vector<std::string>& problems);

// Sets key to value in the file at path, keeping every other line: the
// first line of that key is replaced (a later one of the same key is
// removed), or the setting is added at the end.  The file and its folder
// are made when missing; the new file replaces the old one whole, with its
// mode, and a linked file is replaced where the link points (the link
// stays).  Write-backs of several runs at once take turns, each on the
// file the one before left.  False with error set when it cannot be
// written.
bool remember_setting(const std::string& path, const std::string& key, const std::string& value, std::string& error);

// Values as the command line and the file write them.
bool video_named(const std::string& name, Video& video);
bool whole_number(const std::string& text, int lo, int hi, int& out);
bool window_size_named(const std::string& text, int& w, int& h);

}  // namespace pf
