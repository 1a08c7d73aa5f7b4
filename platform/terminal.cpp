// The terminal backend: the screen in a terminal through ncursesw, the
// keyboard from what ncurses reads, the speaker through SDL audio when the
// build has it and a sound device is there.
//
// Every cell is drawn as a Unicode character (terminal_text.h), never as
// its byte.  The program draws its Persian text in visual order already, so
// the terminal must not reorder it: the backend asks for the terminal's
// explicit direction mode (ECMA-48 BDSM, CSI 8 h), which the terminals that
// reorder on their own honour and the others ignore; presentation forms, as
// drawn here, are not reordered by most terminals anyway.
//
// A terminal smaller than the screen is asked to grow (the window-size
// request CSI 8 ; rows ; cols t, which xterm and several others take) and
// given its old size back on the way out; one that stays too small shows,
// in Persian and English, the size the program needs and how to leave
// until it grows: at the start the program waits for that, and starts by
// itself once the terminal is large enough.
//
// The terminal is restored on every way out: the end of the run, an
// exception, exit(), and SIGINT, SIGTERM, SIGHUP and SIGQUIT (the signal
// ends the run as a key read would, then the signal is raised again once
// the terminal is back, so the shell sees it).
#include "platform/audio.h"
#include "platform/backends.h"
#include "platform/clock.h"
#include "platform/keymap_term.h"
#include "platform/terminal_text.h"
#ifdef TALO_WITH_SDL_AUDIO
#include "platform/audio_sdl.h"
#endif

#include <fcntl.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: term.h defines the terminfo capability names as macros.
#include <curses.h>
#include <term.h>
#undef cursor_visible  // a capability name, and a field of the screen

extern char** environ;

namespace pf {
namespace {

// Esc alone is taken as Esc after this long without the rest of a sequence.
constexpr int esc_delay_ms = 25;
// A wait ends with a sleep on the microsecond clock for its last stretch,
// since ncurses' input timeout counts whole milliseconds.
constexpr std::int64_t fine_sleep_us = 2000;
// DECSCUSR 3: a blinking underline, the VGA text cursor.
constexpr int underline_cursor_style = 3;
// How long a terminal asked to grow has to do it before the program starts.
constexpr int resize_wait_ms = 400;
constexpr int resize_poll_ms = 10;

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t pending_signal = 0;

void on_signal(int sig) {
  if (pending_signal == 0) pending_signal = sig;
}

struct TermSize {
  int cols = 0, rows = 0;
  bool operator==(const TermSize& o) const { return cols == o.cols && rows == o.rows; }
};

TermSize size_of(int fd) {
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

bool fits(const TermSize& t) { return t.cols >= screen_cols && t.rows >= screen_rows; }

bool utf8_locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (!std::strcmp(cs, "UTF-8") || !std::strcmp(cs, "utf8"));
}

// Run tic on a terminal description source into dir; true when it worked.
bool run_tic(const std::string& dir, const std::string& source) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string o = dir;
  char a0[] = "tic", a1[] = "-x", a2[] = "-o";
  char* argv[] = {a0, a1, a2, o.data(), const_cast<char*>(source.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "tic", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A terminal that says it takes 24-bit colour (COLORTERM) but whose
// description has only a palette: a private copy of its description with
// direct colour, compiled with tic into a temporary folder.
class DirectDescription {
 public:
  static constexpr const char* name = "talo-direct";

  explicit DirectDescription(const std::string& base) {
    char tmpl[] = "/tmp/talo-terminfo-XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    const std::string src = dir_ + "/direct.src";
    {
      std::ofstream f(src);
      f << name << "|" << base << " with 24-bit colour,\n"
        << "\tRGB, colors#0x1000000, pairs#0x10000,\n"
        << "\tsetaf=\\E[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
        << "\tsetab=\\E[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
        << "\tuse=" << base << ",\n";
    }
    ok_ = run_tic(dir_, src);
    ::unlink(src.c_str());
  }
  ~DirectDescription() {
    if (dir_.empty()) return;
    ::unlink((dir_ + "/t/" + name).c_str());
    ::unlink((dir_ + "/74/" + name).c_str());  // tic's hashed layout on some systems
    ::rmdir((dir_ + "/t").c_str());
    ::rmdir((dir_ + "/74").c_str());
    ::rmdir(dir_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

class Terminal;
Terminal* active = nullptr;  // the terminal to restore on the way out

class Terminal final : public Backend {
 public:
  Terminal(const BackendOptions& options, std::string& error);
  ~Terminal() override;
  bool ok() const { return screen_ != nullptr; }
  void restore();

  std::int64_t now_ms() override { return (steady_us() - t0_us_) / 1000; }
  void wait_until(std::int64_t deadline_ms) override;
  void present(const Screen& s) override;
  void pump() override { read_input(0); }
  void wait_for_key() override;
  void key_read() override { changes_.key_read(); }
  void speaker(std::int64_t t_ms, int hz) override {
#ifdef TALO_WITH_SDL_AUDIO
    if (audio_) audio_->change(changes_.change(t_ms), hz);
#else
    (void)t_ms;
    (void)hz;
#endif
  }
  // Standard error at once, unless it is a terminal, which the screen
  // covers: then as soon as the terminal is given back.
  void notice(const std::string& text) override {
    if (::isatty(2) && screen_) {
      held_notices_.push_back(text);
    } else {
      Backend::notice(text);
    }
  }

 private:
  std::int64_t now_us() const { return steady_us() - t0_us_; }
  void check_signal();
  bool leave_confirmed();
  // Read what arrives within timeout_ms (-1: wait) and all that came with
  // it; the keys go to push_key.  True when input arrived.
  bool read_input(int timeout_ms);
  // A mouse event on the program's screen, which lies in the middle of a
  // larger terminal.
  void mouse(const MEVENT& m);
  void choose_colours();
  // Write a control sequence to the terminal, outside ncurses' output.
  void send(const char* seq) const {
    std::fflush(out_);
    for (std::size_t n = std::strlen(seq); n > 0;) {
      const ssize_t w = ::write(::fileno(out_), seq, n);
      if (w <= 0) break;
      seq += w;
      n -= static_cast<std::size_t>(w);
    }
  }
  bool too_small() const { return LINES < screen_rows || COLS < screen_cols; }
  void ask_to_grow();
  void give_size_back();
  void draw();
  void draw_too_small();
  bool wait_to_fit();

  SCREEN* screen_ = nullptr;
  std::FILE* out_ = nullptr;
  bool own_out_ = false;
  std::vector<std::string> held_notices_;  // notices for the terminal once it is given back
  term::Palette palette_ = term::Palette::ansi8;
  bool colours_ = false;
  term::PairTable pairs_{0};
  TermSize size_before_{};  // the size a terminal asked to grow had, else 0 x 0
  TermSize size_asked_{};
  const char* cursor_reset_ = nullptr;  // Se: the terminal's own cursor shape again
#ifdef TALO_WITH_SDL_AUDIO
  std::unique_ptr<audio::Output> audio_;
#endif
  audio::ChangeTimes changes_;
  std::int64_t t0_us_ = 0;
  long keys_pushed_ = 0;

  Screen shown_{};
  bool have_screen_ = false;
  bool stale_ = true;            // the terminal must be drawn again (resize, start)
  bool waiting_to_fit_ = false;  // the program has not started: the terminal is too small
};

void restore_active() {
  if (active) active->restore();
}

Terminal::Terminal(const BackendOptions& options, std::string& error) {
  if (!::isatty(0)) {
    error = "cannot use the terminal: standard input is no terminal";
    return;
  }
  std::setlocale(LC_ALL, "");
  if (!utf8_locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!utf8_locale()) {
    error = "cannot use the terminal: it needs a UTF-8 locale (LANG=C.UTF-8)";
    return;
  }
  if (::isatty(1)) {
    out_ = stdout;
  } else {
    out_ = std::fopen("/dev/tty", "w");
    own_out_ = out_ != nullptr;
  }
  if (!out_) {
    error = "cannot use the terminal: no terminal to write to";
    return;
  }

#ifdef TALO_WITH_SDL_AUDIO
  // Sound first, so that a line about it comes before the screen is taken.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  audio_ = std::make_unique<audio::Output>(options.mute, options.volume);
#else
  (void)options;
#endif

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a key read returns, and the run ends
  for (int sig : handled_signals) sigaction(sig, &sa, nullptr);

  ask_to_grow();

  // The terminal's description, with direct colour when the terminal says
  // it takes 24-bit colour and its description does not have it.
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env ? term_env : "";
  const char* ct = std::getenv("COLORTERM");
  const bool says_direct = ct && (!std::strcmp(ct, "truecolor") || !std::strcmp(ct, "24bit"));
  bool has_direct = false;
  int err = 0;
  // The description is read once more only to look at that flag.
  if (says_direct && !term.empty() && setupterm(term.c_str(), ::fileno(out_), &err) == OK) {
    has_direct = tigetflag("RGB") > 0;
    del_curterm(cur_term);
    cur_term = nullptr;
  }
  if (says_direct && !has_direct && !term.empty()) {
    DirectDescription direct(term);
    if (direct.ok()) {
      const char* old = std::getenv("TERMINFO");
      const std::string saved = old ? old : "";
      ::setenv("TERMINFO", direct.dir().c_str(), 1);
      screen_ = newterm(DirectDescription::name, out_, stdin);
      if (old) ::setenv("TERMINFO", saved.c_str(), 1);
      else ::unsetenv("TERMINFO");
    }
  }
  if (!screen_) screen_ = newterm(term.empty() ? nullptr : term.c_str(), out_, stdin);
  if (!screen_) {
    give_size_back();
    error = "cannot use the terminal: ncurses does not know TERM=" + term;
    return;
  }
  active = this;
  std::atexit(restore_active);
  std::set_terminate([] {
    restore_active();
    std::abort();
  });

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(esc_delay_ms);
  // The mouse where the terminal reports it: a click when the button comes
  // up, the wheel's turns (ncurses reports them as buttons 4 and 5); no wait
  // to join a press and a release into a click.
  mousemask(BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
  mouseinterval(0);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  choose_colours();
  // Terminal modes outside what ncurses draws, written straight to the
  // terminal: explicit direction (the terminal shows cells as they are) and
  // the cursor as a blinking underline.
  send("\033[8h");
  const char* ss = tigetstr("Ss");
  const char* se = tigetstr("Se");
  if (ss && ss != reinterpret_cast<char*>(-1) && se && se != reinterpret_cast<char*>(-1)) {
    send(tiparm(ss, underline_cursor_style));
    cursor_reset_ = se;
  }
  if (too_small() && !wait_to_fit()) {
    restore();
    error = "the terminal stayed smaller than " + std::to_string(screen_cols) + " x " + std::to_string(screen_rows) +
            " (the program did not start)";
    return;
  }
  t0_us_ = steady_us();
}

Terminal::~Terminal() {
  restore();
#ifdef TALO_WITH_SDL_AUDIO
  audio_.reset();
  SDL_Quit();
#endif
  if (own_out_) std::fclose(out_);
  for (int sig : handled_signals) std::signal(sig, SIG_DFL);
  // A signal ended the run: now that the terminal is back, let it end the
  // process as it would have.
  if (const int sig = pending_signal) {
    pending_signal = 0;
    std::raise(sig);
  }
}

void Terminal::restore() {
  if (!screen_ || active != this) return;
  active = nullptr;
  curs_set(1);
  endwin();
  if (cursor_reset_) send(cursor_reset_);
  send("\033[8l");  // the terminal's own direction handling again
  give_size_back();
  delscreen(screen_);
  screen_ = nullptr;
  for (const std::string& text : held_notices_) Backend::notice(text);
  held_notices_.clear();
}

// Before ncurses starts, so that it takes the size the terminal ends with.
void Terminal::ask_to_grow() {
  const int fd = ::fileno(out_);
  const TermSize now = size_of(fd);
  if (now.rows <= 0 || fits(now)) return;
  size_before_ = now;
  size_asked_ = {std::max(now.cols, screen_cols), std::max(now.rows, screen_rows)};
  char seq[32];
  std::snprintf(seq, sizeof seq, "\033[8;%d;%dt", size_asked_.rows, size_asked_.cols);
  send(seq);
  for (int waited_ms = 0; waited_ms < resize_wait_ms && !fits(size_of(fd)); waited_ms += resize_poll_ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(resize_poll_ms));
}

// The old size again, unless the user has changed it meanwhile.
void Terminal::give_size_back() {
  if (size_before_.rows > 0 && size_of(::fileno(out_)) == size_asked_) {
    char seq[32];
    std::snprintf(seq, sizeof seq, "\033[8;%d;%dt", size_before_.rows, size_before_.cols);
    send(seq);
  }
  size_before_ = {};
}

void Terminal::choose_colours() {
  if (!has_colors() || start_color() != OK) return;
  use_default_colors();  // so that black is sent as black, not left to the terminal's default
  if (COLORS >= 0x1000000) {
    palette_ = term::Palette::direct;
  } else if (COLORS >= 256) {
    palette_ = term::Palette::xterm256;
  } else if (COLORS >= 16) {
    palette_ = term::Palette::ansi16;
  } else if (COLORS >= 8) {
    palette_ = term::Palette::ansi8;
  } else {
    return;
  }
  if (COLOR_PAIRS < 2) return;
  pairs_ = term::PairTable(COLOR_PAIRS);
  colours_ = true;
}

void Terminal::check_signal() {
  if (!pending_signal) return;
  // Ctrl+C while a quiz stage runs asks first; a hang-up, a kill or Ctrl+Backslash
  // end the run at once (after a hang-up there is nobody to ask).
  if (pending_signal == SIGINT && pf::stage_running() && !leave_confirmed()) return;
  throw ProgramEnd{"signal"};
}

// The question on the terminal's last line, in English and Persian: y
// leaves (so does a second Ctrl+C), any other key stays, and the line is
// given back to the screen.
bool Terminal::leave_confirmed() {
  pending_signal = 0;
  std::string english = std::string(leave_words::question_en) + " Leave? y/n";
  const std::u32string persian = term::visual_persian(std::u32string(leave_words::question_fa) + U" بروید؟");
  std::wstring line(english.begin(), english.end());
  line += L"   ";
  line.append(persian.begin(), persian.end());
  if (static_cast<int>(line.size()) < COLS) line.append(static_cast<std::size_t>(COLS) - line.size(), L' ');
  attr_set(A_REVERSE, 0, nullptr);
  mvwaddnwstr(stdscr, LINES - 1, 0, line.c_str(), COLS);
  attr_set(A_NORMAL, 0, nullptr);
  wrefresh(stdscr);
  bool leave = false;
  for (;;) {
    wtimeout(stdscr, -1);
    wint_t c = 0;
    const int r = wget_wch(stdscr, &c);
    if (pending_signal) {
      leave = true;
      break;
    }
    if (r == ERR || (r == KEY_CODE_YES && c == KEY_RESIZE)) continue;
    // y, also where a Persian layout types its letter on that key.
    leave = r == OK && (c == L'y' || c == L'Y' || c == L'\u063A');
    break;
  }
  if (leave) {
    pending_signal = SIGINT;
  } else {
    stale_ = true;
    draw();
  }
  return leave;
}

bool Terminal::read_input(int timeout_ms) {
  wtimeout(stdscr, timeout_ms);
  wint_t c = 0;
  int r = wget_wch(stdscr, &c);
  if (r == ERR) {
    check_signal();
    return false;
  }
  std::vector<keys::TermInput> burst;
  bool resized = false;
  wtimeout(stdscr, 0);
  // The keys of the burst so far, before a mouse event that follows them.
  const auto push_burst = [&] {
    if (!too_small()) {
      for (int code : keys::decode_terminal(burst)) {
        push_key(code);
        ++keys_pushed_;
      }
    }
    burst.clear();
  };
  do {
    if (r == KEY_CODE_YES && c == KEY_RESIZE) {
      resized = true;
    } else if (r == KEY_CODE_YES && c == KEY_MOUSE) {
      push_burst();
      MEVENT m{};
      if (getmouse(&m) == OK && !too_small()) mouse(m);
    } else {
      burst.push_back({r == KEY_CODE_YES, static_cast<int>(c)});
    }
  } while ((r = wget_wch(stdscr, &c)) != ERR);
  if (resized) {
    stale_ = true;
    draw();
  }
  push_burst();
  check_signal();
  return true;
}

std::u32string persian_number(int value) {
  std::u32string out;
  for (char c : std::to_string(value)) out += static_cast<char32_t>(U'\u06F0' + (c - '0'));
  return out;
}

void Terminal::draw_too_small() {
  werase(stdscr);
  // Before the program starts, q leaves too; during the run it is a key.
  const std::u32string leave =
      waiting_to_fit_ ? U"با Ctrl+C یا q از برنامه بیرون بروید." : U"با Ctrl+C از برنامه بیرون بروید.";
  const std::u32string persian[3] = {
      term::visual_persian(U"این برنامه پایانه‌ای با " + persian_number(screen_cols) + U" ستون و " +
                           persian_number(screen_rows) + U" سطر می‌خواهد؛"),
      term::visual_persian(U"این پایانه " + persian_number(COLS) + U" ستون و " + persian_number(LINES) +
                           U" سطر دارد. لطفا آن را بزرگ‌تر کنید."),
      term::visual_persian(leave),
  };
  char english[3][80];
  std::snprintf(english[0], sizeof english[0], "TALO needs a terminal of %d x %d;", screen_cols, screen_rows);
  std::snprintf(english[1], sizeof english[1], "this one is %d x %d. Please make it larger.", COLS, LINES);
  std::snprintf(english[2], sizeof english[2], "%s", waiting_to_fit_ ? "Ctrl+C or q leaves." : "Ctrl+C leaves.");
  // Persian, a blank line, English; each line centred.  A line wider than
  // the terminal keeps the end it starts at: the right end of a Persian one.
  constexpr int text_lines = 3;
  std::wstring rows[2 * text_lines + 1];
  for (int i = 0; i < text_lines; ++i) {
    rows[i].assign(persian[i].begin(), persian[i].end());
    if (static_cast<int>(rows[i].size()) > COLS) rows[i].erase(0, rows[i].size() - static_cast<std::size_t>(COLS));
    rows[text_lines + 1 + i].assign(english[i], english[i] + std::strlen(english[i]));
  }
  const int y = std::max(0, LINES / 2 - text_lines);
  for (int i = 0; i < 2 * text_lines + 1; ++i) {
    const int len = static_cast<int>(rows[i].size());
    mvwaddnwstr(stdscr, y + i, len < COLS ? (COLS - len) / 2 : 0, rows[i].c_str(), COLS);
  }
  curs_set(0);
  wrefresh(stdscr);
}

// A terminal too small at the start: the request to grow until it fits
// (ncurses turns SIGWINCH into KEY_RESIZE), then the program starts; false
// when the user left instead (q, or Ctrl+C, whose signal is raised again
// once the terminal is back).
bool Terminal::wait_to_fit() {
  waiting_to_fit_ = true;
  draw_too_small();
  bool fit = true;
  while (too_small()) {
    wtimeout(stdscr, -1);
    wint_t c = 0;
    const int r = wget_wch(stdscr, &c);
    if (pending_signal || (r == OK && (c == 'q' || c == 'Q'))) {
      fit = false;
      break;
    }
    if (r == KEY_CODE_YES && c == KEY_RESIZE) draw_too_small();
  }
  waiting_to_fit_ = false;
  if (fit) werase(stdscr);
  return fit;
}

void Terminal::draw() {
  if (!have_screen_) return;
  if (too_small()) {
    draw_too_small();
    stale_ = true;
    return;
  }
  if (stale_) {
    werase(stdscr);
    stale_ = false;
  }
  const int ox = (COLS - screen_cols) / 2;
  const int oy = (LINES - screen_rows) / 2;
  if (colours_) {
    int cells[term::pair_keys] = {};
    for (std::uint8_t attr : shown_.attrs) ++cells[term::pair_key(attr, palette_)];
    for (const term::PairTable::Definition& d : pairs_.plan(cells))
      init_extended_pair(d.pair, term::colour_for(term::key_fg(d.key), palette_).number,
                         term::colour_for(term::key_bg(d.key), palette_).number);
  }
  char32_t row_chars[screen_cols];
  for (int row = 0; row < screen_rows; ++row) {
    term::shape_row(shown_.chars + row * screen_cols, screen_cols, row_chars);
    for (int col = 0; col < screen_cols; ++col) {
      const std::uint8_t attr = shown_.attrs[row * screen_cols + col];
      wchar_t text[2] = {static_cast<wchar_t>(row_chars[col]), 0};
      if (::wcwidth(text[0]) != 1) text[0] = L'?';  // one column per cell, whatever the font
      attr_t a = cell_blinks(attr) ? A_BLINK : A_NORMAL;
      int pair = 0;
      if (colours_) {
        pair = pairs_.pair_of(term::pair_key(attr, palette_));
        if (term::colour_for(attr & 0x0F, palette_).bold) a |= A_BOLD;
      } else if (term::mono_reverse(attr)) {
        a |= A_REVERSE;
      }
      cchar_t cc;
      setcchar(&cc, text, a, 0, &pair);
      mvwadd_wch(stdscr, oy + row, ox + col, &cc);
    }
  }
  if (shown_.cursor_visible) {
    wmove(stdscr, oy + shown_.cursor_row - 1, ox + shown_.cursor_col - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wrefresh(stdscr);
}

void Terminal::present(const Screen& s) {
  if (pending_signal) return;  // the run is ending; the end of the run presents too, so no throw here
  if (have_screen_ && !stale_ && std::memcmp(s.chars, shown_.chars, screen_cells) == 0 &&
      std::memcmp(s.attrs, shown_.attrs, screen_cells) == 0 && s.cursor_col == shown_.cursor_col &&
      s.cursor_row == shown_.cursor_row && s.cursor_visible == shown_.cursor_visible)
    return;
  std::memcpy(shown_.chars, s.chars, screen_cells);
  std::memcpy(shown_.attrs, s.attrs, screen_cells);
  shown_.cursor_col = s.cursor_col;
  shown_.cursor_row = s.cursor_row;
  shown_.cursor_visible = s.cursor_visible;
  have_screen_ = true;
  draw();
}

void Terminal::mouse(const MEVENT& m) {
  const int col = m.x - (COLS - screen_cols) / 2 + 1;
  const int row = m.y - (LINES - screen_rows) / 2 + 1;
  if (col < 1 || col > screen_cols || row < 1 || row > screen_rows) return;
  std::optional<Pointer> event;
  if (m.bstate & BUTTON4_PRESSED) event = Pointer::wheel_up;
  else if (m.bstate & BUTTON5_PRESSED) event = Pointer::wheel_down;
  else if (m.bstate & (BUTTON1_RELEASED | BUTTON1_CLICKED)) event = Pointer::click;
  if (!event) return;
  pointer_event(*event, col, row);
  ++keys_pushed_;  // the queue holds something for the key read now
}

void Terminal::wait_until(std::int64_t deadline_ms) {
  const std::int64_t deadline_us = deadline_ms * 1000;
  for (;;) {
    check_signal();
    const std::int64_t left = deadline_us - now_us();
    if (left <= 0) break;
    if (left > fine_sleep_us) {
      read_input(static_cast<int>((left - fine_sleep_us / 2) / 1000));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(left));
    }
  }
  changes_.waited(deadline_ms);
}

void Terminal::wait_for_key() {
  changes_.key_waited();
  const long before = keys_pushed_;
  while (keys_pushed_ == before) read_input(-1);
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const BackendOptions& options, std::string& error) {
  auto t = std::make_unique<Terminal>(options, error);
  if (!t->ok()) return nullptr;
  return t;
}

}  // namespace pf
