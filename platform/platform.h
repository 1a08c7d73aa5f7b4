// The services the program calls: a VGA-like text console, the keyboard,
// the PC speaker and a millisecond timer, DOS-style file streams and the
// command interpreter.  The program knows nothing else of the machine; the
// backends (headless, window, terminal) sit behind these calls.
//
// Positions count from 1: column 1..80, row 1..25.  Colours are the sixteen
// text-mode colour numbers; an attribute byte is blink*128 + bg*16 + fg.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/keycodes.h"

namespace pf {

inline constexpr int screen_cols = 80;
inline constexpr int screen_rows = 25;

// ---- Text console -------------------------------------------------------
void con_goto(int col, int row);         // a position outside the screen is ignored
int con_col();                           // cursor column (1..80)
int con_row();                           // cursor row (1..25)
void con_write(const char* s);           // bytes up to the first NUL, literally, in the current
                                         // colours; continues on the next row after column 80
void con_write_n(const char* s, int n);  // exactly n bytes, NULs included (shown as empty cells)
void con_fg(int colour);                 // foreground 0..15, background unchanged
void con_bg(int colour);                 // background 0..7, foreground unchanged
void con_attr(int attribute);            // the whole attribute byte, blink bit included
int con_current_attr();
void con_clear();  // every cell blank in the current colours, cursor to 1,1
// Save the rectangle left..right x top..bottom (inclusive) into buf, two
// bytes per cell (character, attribute), row by row; restore puts it back.
void con_save(int left, int top, int right, int bottom, void* buf);
void con_restore(int left, int top, int right, int bottom, const void* buf);
void con_cursor_hidden();
void con_cursor_underline();

// ---- Keyboard -----------------------------------------------------------
// Blocking read of one key code, a 16-bit value as the program holds it
// (every backend and key script gives 0..255).  An extended key yields 0,
// then its scan code at the next read.  Keys typed meanwhile stay queued.
std::int16_t kbd_read();

// ---- Mouse and touch ----------------------------------------------------
// A click (or a tap) on the screen, or a turn of the mouse wheel over it,
// stands for keys: before a key read, a screen names the cells that act as
// keys and the keys each means, from its state at that moment (a caption:
// the arrows that move the highlight there, then Enter).  A click waits in
// the keyboard queue in its turn, like a key typed ahead; when it comes to
// be read, the targets of that read turn it into their keys, which the
// program reads, traces and records as keys typed (a click on no target is
// dropped).  The targets hold until the next key is taken from the queue:
// a screen names them again before every read.  Setting them is not traced
// and changes nothing else.
enum class Pointer { click, wheel_up, wheel_down };
struct PointerTarget {
  Pointer event = Pointer::click;
  int left = 1, top = 1, right = screen_cols, bottom = screen_rows;  // cells, both ends included
  std::vector<int> keys;  // key codes as kbd_read gives them (an extended key: 0, then its scan code)
};
void set_click_targets(std::vector<PointerTarget> targets);

// ---- PC speaker and timer -------------------------------------------------
void spk_on(int hz);  // 18 Hz or less leaves the speaker silent
void spk_off();
void wait_ms(int ms);  // a wait on a monotonic clock; consecutive waits do not drift
// One tone: speaker on at hz, wait ms, speaker off.
void tone(int hz, int ms);

// ---- Files --------------------------------------------------------------
// DOS names: "C:\DIR\NAME.EXT" lives under the folder that stands for drive
// C:, a name without a drive in the current folder; names match case-blind.
struct File;
enum class Mode {
  read,          // "r"  : existing file, reading
  update,        // "r+" : existing file, reading and writing, not truncated
  create,        // "w+" : created (or emptied) for reading and writing
  write_binary,  // "wb" : created (or emptied) for writing
};
// nullptr on failure; only a regular file opens, and under drive C: no link
// is followed.  A stream that may write holds the file's lock until it is
// closed: one writer at a time, whichever copy of the program it is.
File* file_open(const char* dos_name, Mode mode);
int file_close(File* f);                       // flushes written data to the disk first
bool file_seek(File* f, std::int32_t offset);  // from the start
bool file_seek_end(File* f);                   // false past the 32-bit positions
std::int32_t file_tell(File* f);
int file_read(File* f, void* buf, int n);         // bytes read, 0 at or past the end
int file_write(File* f, const void* buf, int n);  // bytes written; all or nothing
bool make_folder(const char* dos_name);
// The whole file or nothing: the n bytes go to a temporary name in the same
// folder, are flushed to the disk and only then renamed into place, so that
// an end of the process at any moment leaves either no file or all of it.
bool file_write_whole(const char* dos_name, const void* data, int n);

// A result that was due on the disk and could not be written there (the
// disk filled during the quiz): said to the user at once, with the reason
// of the failed call, and the run ends with status 3 (results_lost()).
void result_not_stored(const char* dos_name);

// ---- Command interpreter -------------------------------------------------
// Runs a command line with its output to the null device and waits for it.
// The one program it knows is the font program, which loads the screen font:
// a file of font_program_bytes bytes, as the program appends it to itself.
void run_command(const char* line);
inline constexpr int font_program_bytes = 4126;

// ---- A stage in progress ---------------------------------------------------
// The quiz says while one of its stages runs, whose answers are lost when
// the program ends before the stage is recorded: meanwhile closing the
// window or the page, or Ctrl+C in the terminal, asks first.  It changes
// nothing the program shows, plays or writes, and is not traced.
void set_stage_running(bool running);

// ---- The class server -----------------------------------------------------
// The quiz tells of each answer at the moment it scores it: the taker's
// name as it stands in name entry (display order, blanks first; "" for a
// quiz without a name), the question order (1 or 2), the question's place
// in the content file (1..168), the stage (1..7), the attempt (1 or 2), the
// option chosen (1..4) and whether it was right.  A run that sends its
// results to a class server passes it on; any other run does nothing with
// it.  It shows nothing, waits for nothing and is not traced.
void class_event_answer(const char* name, int order, int question, int stage, int attempt, int option, bool right);

// ---- The program's end ---------------------------------------------------
// Thrown by a key read (or a wait) when the backend must stop the program:
// the headless key script is used up, the window was closed.  main catches it.
struct ProgramEnd {
  const char* reason;
};

}  // namespace pf

// The program itself: the start-up and the main menu.  The platform's own
// main() sets up the backend, then calls it.
namespace talo {
int main();
}
