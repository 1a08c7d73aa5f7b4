#include "platform/runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/layout.h"
#include "formats/readable.h"
#include "platform/backends.h"
#include "platform/class_events.h"
#include "platform/class_sender.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "platform/settings.h"
#include "talo_version.h"

namespace pf {
namespace {

constexpr int usage_status = 2;           // the status of a run that could not start
constexpr int server_check_ms = 1500;     // the class server's first answer, at most
constexpr int server_end_wait_ms = 3000;  // what waits at the end may go out meanwhile

const char usage[] =
    "Usage: talo [OPTION]...\n"
    "An astronomy course with reading pages and a quiz on an 80 x 25 colour screen.\n"
    "\n"
    "  --video=MODE    window, terminal or headless (default: window, else terminal)\n"
    "  --scale=N       window: N times 640 x 400 pixels (default: 4:3 like a VGA)\n"
    "  --volume=N      loudness of the speaker, 0 to 100 (default 50)\n"
    "  --mute          no sound\n"
    "  --no-mute       sound, whatever the settings file says\n"
    "  --fullscreen    window: start in full screen\n"
    "  --no-fullscreen window: start in a window\n"
    "  --keys=FILE     type the keys in FILE first (headless: the run ends after)\n"
    "  --trace=FILE    screens, keys, tones, waits, commands to FILE (JSON Lines)\n"
    "  --record=FILE   the keys of this run to FILE, a key script that replays it\n"
    "  --png-dir=DIR   a PNG of the screen in DIR at every key read\n"
    "  --png-waits     with --png-dir, a PNG at every wait too (animations)\n"
    "  --drive-c=DIR   the folder for C: ($TALO_DRIVE_C, else ~/.local/share/talo/C)\n"
    "  --content=FILE  a content file of one's own (velor-compile), not VELOR.TXT\n"
    "  --class=NAME    with a class server: the class the results are sent to\n"
    "  --server=URL    send every answer and record to the class server at URL\n"
    "                  (http://HOST:8470); what it has not taken waits in a queue\n"
    "                  under ~/.local/share/talo/queue and goes out when it answers\n"
    "  --help          this list\n"
    "  --version       the program's version\n"
    "\n"
    "In the window, Alt+Enter switches between full screen and the window.\n"
    "Settings are kept in $XDG_CONFIG_HOME/talo/talo.conf (else ~/.config/talo/),\n"
    "or in the file $TALO_CONFIG names: video, scale, fullscreen, volume, mute,\n"
    "drive-c, content, window-size and server, one \"key = value\" a line;\n"
    "options win over it.\n"
    "\n"
    "A key script holds tokens separated by blanks; \"#\" starts a comment:\n"
    "a key code 0 to 255 (13), a quoted string typed as it stands (\"ab\"), or a\n"
    "key name: Enter Esc Backspace Space Up Down Left Right PgUp PgDn Ins Del F3 F4.\n";

// A run that is to show nothing (headless: tests, demos) shows no dialog.
bool dialogs_allowed = true;

int fail(const std::string& message) {
  std::fprintf(stderr, "talo: %s\n", message.c_str());
  // Started without a terminal (from the desktop's menu), nobody reads
  // standard error: the same words in a system dialog.
  if (dialogs_allowed && !::isatty(0) && !::isatty(2)) show_refusal_dialog("talo: " + message);
  return usage_status;
}

struct Options {
  Video video = Video::automatic;
  BackendOptions backend;
  std::string keys, trace, png_dir, drive_c, record, content;
  std::string settings_drive_c;    // drive-c of the settings file
  std::string class_name, server;  // the class server (--class with --server or "server =")
  bool server_given = false;       // --server on the command line
  bool help = false;
  bool version = false;
  bool png_waits = false;
};

// "--name=VALUE": true and VALUE in value when arg starts with "--name=".
bool option(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string("--") + name + "=";
  // On a mismatch value must stay untouched: parse_options chains these calls with ||, each aimed
  // at its own field of Options, and a failed try may not wipe a field set earlier.
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}


// The options that take a value, and those that take none.
constexpr const char* value_options[] = {"video",   "scale",   "volume",  "keys",  "trace", "record",
                                         "png-dir", "drive-c", "content", "class", "server"};
constexpr const char* flag_options[] = {"help",       "version",       "mute",     "no-mute",
                                        "fullscreen", "no-fullscreen", "png-waits"};

// An option written without its value ("--keys") or a flag given one
// ("--mute=yes"): a message that names the option; empty for anything else.
std::string misused_option(const std::string& arg) {
  for (const char* name : value_options) {
    if (arg == std::string("--") + name) return arg + " needs a value: " + arg + "=... (see --help)";
  }
  for (const char* name : flag_options) {
    const std::string flag = std::string("--") + name;
    // The "=" is part of the comparison, so the plain flag "--mute" passes and "--mute=yes" is
    // caught.
    if (arg.compare(0, flag.size() + 1, flag + "=") == 0) {
      return "unknown option \"" + arg + "\": " + flag + " takes no value (see --help)";
    }
  }
  return {};
}

// A class name as the launcher and the class server take it: 1 to 64
// bytes, no slash, backslash or control character, not "." or "..", not
// beginning with "-".
bool class_name_usable(const std::string& name) {
  if (name.empty() || name.size() > 64 || name == "." || name == ".." || name[0] == '-') return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (error = misused_option(arg); !error.empty()) return false;
    if (arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--png-waits") {
      o.png_waits = true;
    } else if (arg == "--mute" || arg == "--no-mute") {
      o.backend.mute = arg == "--mute";
    } else if (arg == "--fullscreen" || arg == "--no-fullscreen") {
      o.backend.fullscreen = arg == "--fullscreen";
    } else if (option(arg, "scale", value)) {
      if (!whole_number(value, 1, max_scale, o.backend.scale)) {
        error = "--scale must be a whole number from 1 to " + std::to_string(max_scale) + ", not \"" + value + "\"";
        return false;
      }
    } else if (option(arg, "volume", value)) {
      if (!whole_number(value, 0, 100, o.backend.volume)) {
        error = "--volume must be a whole number from 0 to 100, not \"" + value + "\"";
        return false;
      }
    } else if (option(arg, "video", value)) {
      if (!video_named(value, o.video)) {
        error = "--video must be window, terminal or headless, not \"" + value + "\"";
        return false;
      }
    } else if (option(arg, "server", value)) {
      ServerAddress address;
      if (!parse_server_url(value, address, error)) {
        error = "--server: " + error;
        return false;
      }
      o.server = address.url;
      o.server_given = true;
    } else if (option(arg, "class", value)) {
      if (!class_name_usable(value)) {
        error = "--class takes a class name without slashes, such as --class=7A, not \"" + value + "\"";
        return false;
      }
      o.class_name = value;
    } else if (option(arg, "keys", o.keys) || option(arg, "trace", o.trace) || option(arg, "record", o.record) ||
               option(arg, "png-dir", o.png_dir) || option(arg, "drive-c", o.drive_c) ||
               option(arg, "content", o.content)) {
      if (arg.back() == '=') {
        error = arg + ": the value is missing";
        return false;
      }
    } else {
      error = "unknown option \"" + arg + "\" (see --help)";
      return false;
    }
  }
  return true;
}

// The text of the screen a program left without reading a key (a notice
// at start-up): each row with text, as readable UTF-8 in typing order, the
// frame's box characters left out.
std::vector<std::string> screen_text(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < screen_rows; ++row) {
    std::string bytes;
    for (int col = 0; col < screen_cols; ++col) {
      const std::uint8_t ch = screen.chars[row * screen_cols + col];
      const char32_t u = cell_unicode(ch);
      const bool frame = u >= 0x2500 && u <= 0x259F;  // box drawing and block elements
      bytes += frame || ch == 0 ? ' ' : static_cast<char>(ch);
    }
    const auto first = bytes.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    bytes = bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
    rows.push_back(formats::to_readable(bytes));
  }
  return rows;
}

// A key script of a whole session is some kilobytes; this is far above any.
constexpr std::size_t max_key_script_bytes = 16 << 20;

// The status of a run that lost a result (result_not_stored).
constexpr int lost_result_status = 3;

// What went wrong with the run's own output, as a message; empty when
// nothing did.
std::string output_problem(const Options& o) {
  const OutputFailure f = output_failure();
  const std::string why = f.error ? std::string(": ") + std::strerror(f.error) : std::string();
  switch (f.what) {
    case Output::trace: return "cannot write the trace file " + o.trace + why;
    case Output::record: return "cannot write the key record " + o.record + why;
    case Output::pictures: return "cannot write the pictures in " + o.png_dir + why;
    case Output::none: break;
  }
  return {};
}

// A content file of the user's own, checked as the program checks the one
// it is installed with: its size, the frame check marks of its name-entry
// help page and the title check text of its guide (the installed file's,
// in the current folder).  Empty when it is one; else why not.
std::string content_file_problem(const std::string& path) {
  std::string bytes;
  constexpr std::size_t max_read_bytes = 1 << 20;  // a content file is far smaller: say its size
  if (const std::string why = read_small_file(path, max_read_bytes, false, bytes); !why.empty())
    return "cannot read the content file " + path + ": " + why;
  const std::string not_one = path + " is no content file (one made by velor-compile): ";
  if (bytes.size() != static_cast<std::size_t>(content_size))
    return not_one + "it has " + std::to_string(bytes.size()) + " bytes, a content file " + std::to_string(content_size);
  const auto mark = [&](int k) {
    return static_cast<unsigned char>(bytes[static_cast<std::size_t>(frame_marks_at + k)]);
  };
  if (mark(0) != 0xC8 || mark(3) != 0xCD || mark(7) != 0xBC)
    return not_one + "the frame check marks of its help page are not there";
  std::string installed;
  if (read_small_file(content_file, max_read_bytes, false, installed).empty() && installed.size() == bytes.size() &&
      installed.compare(title_check_at, title_check_bytes, bytes, title_check_at, title_check_bytes) != 0)
    return not_one + "the title check text of its guide is not the program's";
  return {};
}

// The settings file's values as the options' starting values.
void take_settings(const Settings& s, Options& o) {
  if (s.video) o.video = *s.video;
  if (s.scale) o.backend.scale = *s.scale;
  if (s.volume) o.backend.volume = *s.volume;
  if (s.fullscreen) o.backend.fullscreen = *s.fullscreen;
  if (s.mute) o.backend.mute = *s.mute;
  if (s.drive_c) o.settings_drive_c = *s.drive_c;
  if (s.content) o.content = *s.content;
  if (s.server) o.server = *s.server;
  if (s.window_size) {
    o.backend.window_width_px = s.window_size->first;
    o.backend.window_height_px = s.window_size->second;
  }
}

}  // namespace

int run_main(int argc, char** argv, int (*program)()) {
  Options o;
  const char* home = std::getenv("HOME");
  const std::string settings_path = settings_file(std::getenv("TALO_CONFIG"), std::getenv("XDG_CONFIG_HOME"), home);
  std::vector<std::string> problems;
  if (struct stat st{}; !settings_path.empty() && ::stat(settings_path.c_str(), &st) == 0) {
    std::string text;
    if (const std::string why = read_small_file(settings_path, max_settings_bytes, false, text); why.empty())
      take_settings(read_settings(text, settings_path, home, problems), o);
    else problems.push_back(settings_path + ": " + why + "; none of its settings is used");
  }
  std::string error;
  dialogs_allowed = o.video != Video::headless;
  const bool parsed = parse_options(argc, argv, o, error);
  dialogs_allowed = o.video != Video::headless;
  if (!parsed) return fail(error);
  if (o.help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (o.version) {
    std::fputs("talo " TALO_VERSION "\n", stdout);
    return 0;
  }
  for (const std::string& p : problems) std::fprintf(stderr, "talo: %s (the default is used)\n", p.c_str());
  if (!settings_path.empty()) {
    o.backend.remember = [settings_path, warned = false](const std::string& key, const std::string& value) mutable {
      std::string why;
      if (!remember_setting(settings_path, key, value, why) && !warned) {
        std::fprintf(stderr, "talo: the setting %s is not kept: %s\n", key.c_str(), why.c_str());
        warned = true;
      }
    };
  }

  Setup setup;
  if (!o.keys.empty()) {
    std::string text;
    if (const std::string why = read_small_file(o.keys, max_key_script_bytes, true, text); !why.empty())
      return fail("cannot read the key file " + o.keys + ": " + why);
    KeyScript script = parse_key_script(text);
    if (!script.error.empty()) return fail(o.keys + ": " + script.error);
    setup.keys = std::move(script.codes);
  }

  setup.drive_c = o.drive_c;
  if (setup.drive_c.empty()) {
    const char* env = std::getenv("TALO_DRIVE_C");
    if (env && env[0]) {
      setup.drive_c = env;
    } else if (!o.settings_drive_c.empty()) {
      setup.drive_c = o.settings_drive_c;
    } else {
      setup.drive_c = default_drive_c(std::getenv("XDG_DATA_HOME"), home);
    }
  }
  if (setup.drive_c.empty()) return fail("no folder for drive C: (set --drive-c=DIR or HOME)");
  if (!make_host_folders(setup.drive_c)) return fail("cannot make the folder for drive C: " + setup.drive_c);
  // Absolute, so that C: names mean the same folder whatever the current one.
  std::error_code ec;
  if (const auto abs = std::filesystem::absolute(setup.drive_c, ec); !ec) setup.drive_c = abs.string();
  // The results register and the font program are written under drive C:;
  // a folder that takes no file would lose every result without a word.
  if (const std::string problem = drive_c_problem(setup.drive_c); !problem.empty()) {
    return fail(problem + "\n  (results could not be kept). Choose another with --drive-c=DIR or TALO_DRIVE_C=DIR.");
  }

  if (!o.content.empty()) {
    if (const std::string problem = content_file_problem(o.content); !problem.empty()) return fail(problem);
    if (const auto abs = std::filesystem::absolute(o.content, ec); !ec) o.content = abs.string();
    setup.content = o.content;
  }

  if (!o.png_dir.empty()) {
    if (!make_host_folders(o.png_dir)) return fail("cannot make the folder " + o.png_dir);
    setup.png_dir = o.png_dir;
    setup.png_waits = o.png_waits;
  }

  std::ofstream trace;
  if (!o.trace.empty()) {
    trace.open(o.trace, std::ios::binary | std::ios::trunc);
    if (!trace) return fail("cannot write the trace file " + o.trace);
    setup.trace = &trace;
  }

  std::ofstream record;
  if (!o.record.empty()) {
    record.open(o.record, std::ios::binary | std::ios::trunc);
    if (!record) return fail("cannot write the key record " + o.record);
    setup.record = &record;
  }

  // The class server: what waits from earlier runs goes out first; a
  // server that does not answer is told once, before the screen is the
  // program's, and the run plays on as without one.
  std::unique_ptr<ClassSender> sender;
  if (o.server_given && o.class_name.empty()) return fail("--server needs --class=NAME: the class the results go to");
  if (!o.server.empty() && !o.class_name.empty()) {
    ServerAddress address;
    parse_server_url(o.server, address, error);
    const std::string data = default_data_folder(std::getenv("XDG_DATA_HOME"), home);
    if (data.empty()) return fail("no data folder for the class server's queue (set HOME or XDG_DATA_HOME)");
    sender = std::make_unique<ClassSender>(address, o.class_name, data);
    if (!sender->open(error)) return fail(error);
    if (!sender->send_now(server_check_ms)) {
      const std::size_t waiting = sender->waiting();
      std::fprintf(stderr, "talo: the class server %s does not answer: results wait to be sent%s%s, in %s\n",
                   o.server.c_str(), waiting ? ", " : "", waiting ? (std::to_string(waiting) + " so far").c_str() : "",
                   sender->queue_path().c_str());
    }
  }

  BackendChoice choice = make_backend(o.video, o.backend);
  if (!choice.backend) return fail(choice.error);
  setup.backend = choice.backend.get();

  start(setup);
  if (sender) {
    set_class_events(sender.get());
    sender->start();
  }
  refresh_earlier_font_program();
  int status = 0;
  const char* reason = "exit";
  try {
    status = program();
  } catch (const ProgramEnd& end) {
    status = 0;
    reason = end.reason;
  }
  finish(status, reason);
  if (sender) {
    set_class_events(nullptr);
    sender->stop(server_end_wait_ms);
  }
  if (results_lost() > 0) status = lost_result_status;
  if (const std::string problem = output_problem(o); !problem.empty()) {
    std::fprintf(stderr, "talo: %s\n", problem.c_str());
    if (status == 0) status = usage_status;
  }

  // A program that ended before it read any key left a notice: the screen
  // stays until a key or the window's close, as a DOS screen stayed after
  // the program, and the notice goes to standard error too, once the
  // terminal is the user's again.  (Headless, the wait ends at once.)
  if (keys_read() == 0 && std::string(reason) == "exit") {
    const std::vector<std::string> notice = screen_text(screen());
    choice.backend->present(screen());
    try {
      choice.backend->wait_for_key();
    } catch (const ProgramEnd&) {
    }
    choice.backend.reset();
    if (!notice.empty()) {
      for (const std::string& line : notice) std::fprintf(stderr, "talo: %s\n", line.c_str());
      // A file that is there but no file to read (a FIFO, a device, a folder).
      for (const char* name : {"TALO.EXE", content_file}) {
        std::string path;
        struct stat st {};
        if (resolve_dos_name(name, path) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
          std::fprintf(stderr, "talo: %s is not a regular file\n", name);
      }
      std::fputs(
          "talo: the program stopped at its start with the notice above: it needs TALO.EXE and VELOR.TXT\n"
          "  in the folder it runs in (the talo command starts it from its installed folder).\n",
          stderr);
    }
  }
  return status;
}

}  // namespace pf
