// The program's spine: the start-up checks and notices, the seeding of the
// results file, the font program, the opening animation, then the main
// window and its menu until the user leaves.

#include "app/main.h"

#include <algorithm>
#include <cstring>

#include "content/layout.h"
#include "kit/sound.h"
#include "platform/font.h"
#include "quiz/state.h"
#include "results/state.h"
#include "texts/app.h"

using namespace pf;

namespace {
constexpr const char* program_file = "talo.exe";
constexpr const char* results_file = "C:\\DOS\\TALO.TMP\\bazkhany.fil";
constexpr const char* font_program_file = "C:\\DOS\\TALO.TMP\\QLX.COM";
constexpr const char* font_command = "C:\\DOS\\TALO.TMP\\qlx.com > nul";

// Opening animation: one tone per step of the growing box.
constexpr int title_tone_ms = 20;
// Pressed-caption flash of the main menu.
constexpr int flash_ms = 70;
constexpr int exit_key = 500;  // the value of a that ends the menu

const char emblem_row5[] = "\x81\x82\x83\x81\x82\x83\x81\x82\x83";
const char emblem_row6[] = "   \x87\x88\x89   ";
const char emblem_row7[] = "\x84\x85\x86\x84\x85\x86\x84\x85\x86";

bool content_file_accepted() {
  stem = file_open(content_file, Mode::read);
  if (!stem) return false;
  std::memset(neda, 0, sizeof neda);
  std::memset(chikk, 0, sizeof chikk);
  file_seek(stem, frame_marks_at);
  file_read(stem, neda, frame_marks_bytes);
  file_seek(stem, title_check_at);
  file_read(stem, chikk, title_check_bytes);
  std::reverse(chikk, chikk + title_check_bytes);
  const auto* marks = reinterpret_cast<const unsigned char*>(neda);
  bool accepted = marks[0] == 0xC8 && marks[3] == 0xCD && marks[7] == 0xBC &&
                  std::memcmp(chikk, txt::title_check, title_check_bytes) == 0;
  if (!accepted) {
    file_close(stem);
    stem = nullptr;
  }
  return accepted;
}

// The stream stays open from the check: the preset records are the last 81
// bytes of the content file, wherever its end is.
void read_presets() {
  std::memset(chikk, 0, sizeof chikk);
  file_seek_end(stem);
  i32 length = file_tell(stem);
  if (length >= preset_bytes && file_seek(stem, length - preset_bytes))
    file_read(stem, chikk, preset_bytes);
  file_close(stem);
  stem = nullptr;
}

void seed_results_file() {
  stem = file_open(bazkh, Mode::read);
  if (!stem) {
    make_folder("C:\\DOS");
    make_folder("C:\\DOS\\TALO.TMP");
    stem = file_open(bazkh, Mode::create);
  } else {
    file_close(stem);
    stem = file_open(bazkh, Mode::update);
  }
  if (!stem) return;  // neither opened nor created: the program goes on
  file_seek(stem, 0);
  file_write(stem, chikk, preset_bytes);
  file_close(stem);
  stem = nullptr;
}

void draw_backdrop() {
  tb(0);
  con_clear();
  tc(15);
  bla[0] = static_cast<char>(0xB6);
  pan(0, 0, 81, 14);
  con_save(1, 1, 80, 13, nama);
  con_restore(1, 14, 80, 25, nama);
}

// A box grows out of the middle of the backdrop in seven steps, each with
// a rising tone; the last box is the main window.
void opening_animation() {
  int left = 37, top = 7, right = 45, bottom = 18;
  while (left > 2) {
    tc(8);
    tb(3);
    bla[0] = ' ';
    pan(left, top, right, bottom);
    tb(0);
    bla[0] = static_cast<char>(0xB6);
    pan(left - 2, top + 1, left + 1, bottom + 1);
    pan(left - 2, bottom - 1, right - 2, bottom + 1);
    tone(static_cast<i16>(f * right), title_tone_ms);
    top -= 1;
    right += 5;
    bottom += 1;
    left -= 5;
  }
  bla[0] = ' ';
}

// Caption entry of the main menu at its column on the given row.
void draw_caption(int entry, int row, int background) {
  tc(14);
  tb(background);
  put_at(59, row, str[entry]);
}

void draw_main_window() {
  tc(14);
  tb(3);
  panj(7, 1, 75, 24);

  for (int entry = 0; entry < 5; ++entry) {
    draw_caption(entry, 9 + 2 * entry, entry == 0 ? nv : 1);
    tc(8);
    tb(3);
    saye(59, 9 + 2 * entry, 14);
  }

  tc(1);
  tb(3);
  put_at(19, 3, txt::title_line);

  tb(1);
  pan(15, 6, 50, 20);
  tc(11);
  panj(15, 6, 50, 20);
  tc(10);
  put_at(24, 10, txt::panel_line1);
  put_at(23, 13, txt::panel_line2);
  put_at(25, 16, txt::panel_line3);
  tc(8);
  tb(3);
  say_nav(15, 6, 50, 20);

  tc(14);
  tb(2);
  put_at(61, 5, emblem_row5);
  tb(7);
  put_at(61, 6, emblem_row6);
  tb(4);
  put_at(61, 7, emblem_row7);
  tc(8);
  tb(3);
  put_at(60, 5, "\xDC");
  bla[0] = static_cast<char>(0xDB);
  pan(59, 5, 61, 8);
  bla[0] = static_cast<char>(0xDF);
  pan(59, 7, 69, 9);
  bla[0] = ' ';

  // The footer text in three pieces, the first (its right-hand end, read
  // first) on top; the blanks at 13 and 23 and the brackets are dropped,
  // and a kashida lengthens the join in the third piece.
  std::memcpy(neda, nmad + 24, 13);
  neda[13] = '\0';
  std::memcpy(nmid, nmad + 14, 9);
  nmid[9] = '\0';
  std::memcpy(nmed, nmad + 3, 3);
  nmed[3] = static_cast<char>(0x90);
  std::memcpy(nmed + 4, nmad + 6, 7);
  nmed[11] = '\0';
  tc(15);
  tb(3);
  put_at(59, 19, neda);
  put_at(61, 20, nmid);
  put_at(60, 21, nmed);

  tc(14);
  tb(3);
  put_at(15, 21, txt::version_caption);

  st = 9;
  xx = 0;
}

// Captions are 14 cells: the flash saves up to column 74 and blanks up to 72.
void flash_caption() { press_caption(59, st, 74, 72, 3, 5, 14, str[xx], flash_ms, flash_ms); }

void main_menu() {
  do {
    a = static_cast<i16>(kbd_read());
    if (a == 13 || a == 75) {
      if (a == 75 && st == 17) continue;
      flash_caption();
      if (st == 9) {
        stt = 0;
        rahnama();
      }
      if (st == 11) emam();
      if (st == 13) nma_soa();
      if (st == 15) morattab();
      if (st == 17 && a == 13) {
        tb(0);
        tc(7);
        con_clear();
        a = exit_key;
      }
    } else if (a == 72 || a == 80) {
      case_7_8();
    } else if (a == 73) {
      if (st > 9) case_7_8();
    } else if (a == 81) {
      if (st < 17) case_7_8();
    }
  } while (a != exit_key);
}
}  // namespace

const char* const str[10] = {txt::str0, txt::str1, txt::str2, txt::str3, txt::str4,
                             txt::str5, txt::str6, txt::str7, txt::str8, txt::str9};

int ebteda() {
  con_cursor_hidden();
  tb(0);
  con_clear();
  tc(15);
  tb(1);
  pan(15, 7, 65, 17);
  put_at(24, 12, it == 0 ? txt::notice_content : txt::notice_program);
  return 0;
}

int fon_t() {
  stem = file_open("TALO.EXE", Mode::read);
  if (!stem) return 0;
  bool got = false;
  if (file_seek_end(stem)) {
    ll = file_tell(stem) - fontprog_bytes;
    got = ll >= 0 && file_seek(stem, ll) && file_read(stem, buff, fontprog_bytes) == fontprog_bytes;
  }
  file_close(stem);
  stem = nullptr;
  if (!got) return 0;
  // Whole or not at all: a start cut short never leaves a short font
  // program that later starts would keep.
  file_write_whole(font_program_file, buff, fontprog_bytes);
  return 0;
}

int case_7_8() {
  draw_caption(xx, st, 1);
  if (a == 72) {
    if (st > 9) {
      --xx;
      st = static_cast<i16>(st - 2);
    } else {
      xx = 4;
      st = 17;
    }
  } else if (a == 73) {
    xx = 0;
    st = 9;
  } else if (a == 80) {
    if (st < 17) {
      ++xx;
      st = static_cast<i16>(st + 2);
    } else {
      xx = 0;
      st = 9;
    }
  } else if (a == 81) {
    xx = 4;
    st = 17;
  }
  draw_caption(xx, st, nv);
  return 0;
}

int talo::main() {
  std::memcpy(nmad, txt::footer, sizeof txt::footer);
  bla[0] = ' ';
  bla[1] = '\0';

  stem = file_open(program_file, Mode::read);
  if (!stem) {
    it = 1;
    ebteda();
    con_cursor_underline();
    return 0;
  }
  file_close(stem);
  stem = nullptr;

  std::strcpy(bazkh, results_file);

  if (!content_file_accepted()) {
    it = 0;
    ebteda();
    con_cursor_underline();
    return 0;
  }
  read_presets();
  seed_results_file();

  stem = file_open(font_program_file, Mode::read);
  if (!stem) {
    fon_t();
  } else {
    file_close(stem);
    stem = nullptr;
  }
  run_command(font_command);

  con_cursor_hidden();
  draw_backdrop();
  opening_animation();

  draw_main_window();
  main_menu();

  tc(7);
  con_cursor_underline();
  return 0;
}
