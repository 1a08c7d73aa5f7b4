// The platform core as the runner, the backends and the tests see it: the
// screen state behind the console calls, the session that ties a backend,
// the key script, the trace and the screenshots together, and the folder
// that stands for drive C:.  The program itself only uses platform.h.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pf {

class Backend;

inline constexpr int screen_cells = screen_cols * screen_rows;  // 2000
inline constexpr int font_bytes = 4096;                         // 256 glyphs x 16 rows of 8 pixels
inline constexpr int glyph_rows = 16;

// The console: characters and attributes row by row from column 1, row 1.
struct Screen {
  std::uint8_t chars[screen_cells];
  std::uint8_t attrs[screen_cells];
  int cursor_col;            // 1..80
  int cursor_row;            // 1..25
  bool cursor_visible;       // underline cursor shown
  const std::uint8_t* font;  // the 256 glyphs in use, font_bytes long
};

// The console as it is now.
const Screen& screen();

// Replace the 256 glyphs in use (table of font_bytes bytes), as the video
// BIOS font load does.
void load_font(const std::uint8_t* table);

// Put the console in the state of a fresh 80 x 25 colour text mode: every
// cell a blank in light grey on black, cursor at 1,1 as an underline.  The
// current attribute and the font are not touched.
void reset_video_mode();

// A run of the program.
struct Setup {
  Backend* backend = nullptr;      // required
  std::vector<int> keys;           // key codes delivered before the backend's own
  std::ostream* trace = nullptr;   // JSON Lines trace, or none
  std::string png_dir;             // a PNG per screen event here, or none
  bool png_waits = false;          // also a PNG at every wait (wNNNNNN.png), for pictures of animations
  std::string drive_c;             // host folder that stands for C:, or none
  std::string content;             // host file for the content file, or none (the current folder's)
  std::ostream* record = nullptr;  // every key the program reads, as a key script, or none
};

// Start a run: console to its start state (blank screen, attribute 7,
// cursor 1,1 underline, the program's font), keyboard queue filled with the
// script keys, clock and speaker reset.  Call before the program runs.
void start(const Setup& setup);

// A font program on drive C: that an earlier version of this program wrote
// (one it knows by its bytes) is replaced by this version's, so that an
// upgrade shows the glyphs its texts use, and so is a cut-short copy of
// this version's (its first bytes, or none); any other file stays as it
// is.  Call after start().
void refresh_earlier_font_program();

// End the run: the speaker off, the "end" trace line with the final
// screen, the trace flushed.  reason is "exit", "keys exhausted", ...
void finish(int status, const char* reason);

// How many key codes the program has read since start() (finish() keeps
// the count).
int keys_read();

// How many results the program could not store since start()
// (result_not_stored); finish() keeps the count.
int results_lost();

// A file of the run's own output (the trace, the key record, a picture)
// could not be written: the run ends at its next key read, and the runner
// ends with status 2.  Which one and the reason; none when all went well.
enum class Output { none, trace, record, pictures };
struct OutputFailure {
  Output what = Output::none;
  int error = 0;  // errno of the failure, 0 when unknown
};
OutputFailure output_failure();

// A backend hands over a key code typed on the real keyboard (an extended
// key as 0, then its scan code).
void push_key(int code);

// A backend hands over a click (or a tap) or a turn of the wheel on the
// cell at col, row (from 1): it joins the keyboard queue, and becomes the
// keys of the screen's target there (set_click_targets) when its turn
// comes, or nothing.
void pointer_event(Pointer event, int col, int row);

// The targets in force (empty after a key read until the screen names
// them again).
const std::vector<PointerTarget>& click_targets();

// The program's clock: milliseconds since start().
std::int64_t now_ms();

// The host file that the content file's DOS name (formats/layout.h: a name
// without a folder) stands for; empty: the file of that name in the
// current folder.
// Whether a quiz stage runs now (set_stage_running, platform.h).
bool stage_running();

void set_content_file(const std::string& host_path);
const std::string& content_file_host();

// The host folder that stands for drive C: (empty: C: names are refused).
void set_drive_c(const std::string& host_dir);
const std::string& drive_c();

// The default folder for drive C: $XDG_DATA_HOME/talo/C when that is an
// absolute path, else $HOME/.local/share/talo/C; empty when neither is set.
std::string default_drive_c(const char* xdg_data_home, const char* home);
// The program's data folder: $XDG_DATA_HOME/talo, else ~/.local/share/talo.
std::string default_data_folder(const char* xdg_data_home, const char* home);

// Turn a DOS name into a host path: relative names under the current
// folder, "C:\..." under drive_c(), each component matched case-blind with
// the entries that exist (a missing one keeps the name as written).  False
// for names that could leave their folder ("..", ".", host absolute paths,
// other drives, empty components).
bool resolve_dos_name(const char* dos_name, std::string& host_path);

// Make a folder and the folders above it (mkdir -p); true when it exists.
bool make_host_folders(const std::string& host_dir);

// Why the program could not keep its files on drive C: in host_dir, or
// empty when it can.  It tries what the program will write: the drive
// folder and the program's folders in it (real folders, not links, each
// taking a file with a record's bytes, which it removes again), the
// results file and the font program where they exist (regular files that
// open for writing, the results file within the 32-bit positions).
std::string drive_c_problem(const std::string& host_dir);

}  // namespace pf
