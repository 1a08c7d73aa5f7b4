#include "platform/runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/backends.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"

namespace pf {
namespace {

constexpr int usage_status = 2;  // the status of a run that could not start

const char usage[] =
    "Usage: talo [OPTION]...\n"
    "An astronomy course with reading pages and a quiz, on an 80 x 25 colour text screen.\n"
    "\n"
    "  --video=MODE    show the screen in a window, a terminal or not at all\n"
    "                  (window | terminal | headless; default: the window when a\n"
    "                  display is available, else the terminal)\n"
    "  --keys=FILE     type the keys listed in FILE first; headless, the run ends\n"
    "                  when they are used up\n"
    "  --trace=FILE    write every screen, key, tone, wait and command of the run\n"
    "                  to FILE, one JSON object a line\n"
    "  --png-dir=DIR   save a PNG of the screen to DIR at every key read\n"
    "                  (000001.png, 000002.png, ...)\n"
    "  --png-waits     with --png-dir, also save a PNG at every wait (w000001.png,\n"
    "                  ...), to picture animations\n"
    "  --drive-c=DIR   the folder that stands for drive C: (default $TALO_DRIVE_C,\n"
    "                  else $XDG_DATA_HOME/talo/C or ~/.local/share/talo/C)\n"
    "  --help          show this list and exit\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "talo: %s\n", message.c_str());
  return usage_status;
}

struct Options {
  Video video = Video::automatic;
  std::string keys, trace, png_dir, drive_c;
  bool help = false;
  bool png_waits = false;
};

// "--name=VALUE": true and VALUE in value when arg starts with "--name=".
bool option(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (arg == "--help") {
      o.help = true;
    } else if (arg == "--png-waits") {
      o.png_waits = true;
    } else if (option(arg, "video", value)) {
      if (value == "window") {
        o.video = Video::window;
      } else if (value == "terminal") {
        o.video = Video::terminal;
      } else if (value == "headless") {
        o.video = Video::headless;
      } else {
        error = "--video must be window, terminal or headless, not \"" + value + "\"";
        return false;
      }
    } else if (option(arg, "keys", o.keys) || option(arg, "trace", o.trace) ||
               option(arg, "png-dir", o.png_dir) || option(arg, "drive-c", o.drive_c)) {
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

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return !in.bad();
}

}  // namespace

int run_main(int argc, char** argv, int (*program)()) {
  Options o;
  std::string error;
  if (!parse_options(argc, argv, o, error)) return fail(error);
  if (o.help) {
    std::fputs(usage, stdout);
    return 0;
  }

  Setup setup;
  if (!o.keys.empty()) {
    std::string text;
    if (!read_file(o.keys, text)) return fail("cannot read the key file " + o.keys);
    KeyScript script = parse_key_script(text);
    if (!script.error.empty()) return fail(o.keys + ": " + script.error);
    setup.keys = std::move(script.codes);
  }

  setup.drive_c = o.drive_c;
  if (setup.drive_c.empty()) {
    const char* env = std::getenv("TALO_DRIVE_C");
    setup.drive_c = env && env[0] ? env : default_drive_c(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  }
  if (setup.drive_c.empty()) return fail("no folder for drive C: (set --drive-c=DIR or HOME)");
  if (!make_host_folders(setup.drive_c)) return fail("cannot make the folder for drive C: " + setup.drive_c);
  // Absolute, so that C: names mean the same folder whatever the current one.
  std::error_code ec;
  if (const auto abs = std::filesystem::absolute(setup.drive_c, ec); !ec) setup.drive_c = abs.string();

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

  BackendChoice choice = make_backend(o.video);
  if (!choice.backend) return fail(choice.error);
  setup.backend = choice.backend.get();

  start(setup);
  int status = 0;
  const char* reason = "exit";
  try {
    status = program();
  } catch (const ProgramEnd& end) {
    status = 0;
    reason = end.reason;
  }
  finish(status, reason);
  return status;
}

}  // namespace pf
