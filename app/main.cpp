// The program's spine: the start-up checks and notices, the seeding of the
// results file, the font program, the opening animation, then the main
// window and its menu until the user leaves.

#include "app/main.h"

#include <algorithm>
#include <cstring>

#include "app/emblem.h"
#include "formats/layout.h"
#include "formats/program_files.h"
#include "kit/captions.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "kit/targets.h"
#include "quiz/state.h"
#include "results/state.h"
#include "texts/app.h"

namespace talo {

using namespace pf;

namespace {
constexpr const char* program_file = "talo.exe";
constexpr const char* font_command = "C:\\DOS\\TALO.TMP\\qlx.com > nul";

// Opening animation: one tone per step of the growing box.
constexpr int title_tone_ms = 20;
// Pressed-caption flash of the main menu.
constexpr int flash_ms = 70;
constexpr int exit_key = 500;  // the value of a that ends the menu
constexpr int first_row = main_menu_row(main_menu_guide);
constexpr int last_row = main_menu_row(main_menu_leave);
constexpr int caption_cells = 14;

// The backdrop: the top half of the screen filled (the outer box reaches
// past every edge), then copied to the bottom half.
constexpr Rect backdrop_box{0, 0, screen_cols + 1, 14};
constexpr Rect top_half{1, 1, screen_cols, 13}, bottom_half{1, 14, screen_cols, screen_rows};

// The main window: a yellow frame on the cyan box that the opening animation
// leaves, with a blue panel in its middle and the emblem's shadow, drawn by
// hand, beside the captions.
constexpr Rect main_window_box{7, 1, 75, 24};
const Panel main_panel{.name = "the main window's panel",
                       .box = {15, 6, 50, 20},
                       .fill = blue,
                       .frame = light_cyan,
                       .shadow = Shadow{.on = cyan}};
constexpr Rect emblem_side_shadow_box{59, 5, 61, 8}, emblem_bottom_shadow_box{59, 7, 69, 9};

// The notice of a missing file, alone on a black screen.
constexpr Rect notice_box{15, 7, 65, 17};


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
  if (length >= preset_bytes && file_seek(stem, length - preset_bytes)) file_read(stem, chikk, preset_bytes);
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
  tb(black);
  con_clear();
  tc(white);
  bla[0] = static_cast<char>(0xB6);
  pan(backdrop_box);
  nama.save(top_half, "the backdrop");
  nama.restore(bottom_half);
}

// A box grows out of the middle of the backdrop in seven steps, each with
// a rising tone; the last box is the main window.
void opening_animation() {
  int left = 37, top = 7, right = 45, bottom = 18;
  while (left > 2) {
    tc(shadow_colour);
    tb(cyan);
    bla[0] = ' ';
    pan(left, top, right, bottom);
    tb(black);
    bla[0] = static_cast<char>(0xB6);
    pan(left - 2, top + 1, left + 1, bottom + 1);
    pan(left - 2, bottom - 1, right - 2, bottom + 1);
    tone(f * right, title_tone_ms);
    top -= 1;
    right += 5;
    bottom += 1;
    left -= 5;
  }
  bla[0] = ' ';
}

// Caption entry of the main menu at its column on the given row.
void draw_caption(int entry, int row, int background) {
  tc(yellow);
  tb(background);
  put_at(main_menu_col, row, str[entry]);
}

void draw_main_window() {
  tc(yellow);
  tb(cyan);
  panj(main_window_box);

  for (int entry = 0; entry < main_menu_entries; ++entry) {
    draw_caption(entry, main_menu_row(entry), entry == 0 ? nv : int{blue});
    tc(shadow_colour);
    tb(cyan);
    saye(main_menu_col, main_menu_row(entry), caption_cells);
  }

  tc(blue);
  tb(cyan);
  put_at(19, 3, txt::title_line);

  main_panel.open_unshaded();
  tc(light_green);
  put_at(24, 10, txt::panel_line1);
  put_at(23, 13, txt::panel_line2);
  put_at(25, 16, txt::panel_line3);
  main_panel.cast_shadow();

  tc(emblem::fg);
  for (int i = 0; i < 3; ++i) {
    tb(emblem::lines[i].bg);
    put_at(emblem::col, emblem::row + i, emblem::lines[i].bytes);
  }
  tc(shadow_colour);
  tb(cyan);
  put_at(60, 5, "\xDC");
  bla[0] = static_cast<char>(0xDB);
  pan(emblem_side_shadow_box);
  bla[0] = static_cast<char>(0xDF);
  pan(emblem_bottom_shadow_box);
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
  tc(white);
  tb(cyan);
  put_at(59, 19, neda);
  put_at(61, 20, nmid);
  put_at(60, 21, nmed);

  tc(yellow);
  tb(cyan);
  put_at(15, 21, txt::version_caption);

  st = first_row;
  xx = main_menu_guide;
}

// The flash saves the caption and its shadow, up to column 74, and blanks
// up to 72.
void flash_caption() {
  press_caption(main_menu_col, st, main_menu_col + caption_cells + 1, main_menu_col + caption_cells - 1, cyan, magenta,
                yellow, str[xx], flash_ms, flash_ms);
}

// The screen of a main menu entry.  The menu's cursor (so, st, xx) is the
// menu's own: the screens move it as they need, and it is put back on the
// entry when the screen closes, the text cursor on its caption after the
// subject grid.
void open_entry(int entry) {
  switch (entry) {
    case main_menu_guide: rahnama(); break;
    case main_menu_subjects: emam(); break;
    case main_menu_browser: nma_soa(); break;
    case main_menu_quiz: morattab(); break;
    default: return;
  }
  so = main_menu_col;
  st = static_cast<i16>(main_menu_row(entry));
  xx = static_cast<i16>(entry);
  if (entry == main_menu_subjects) {
    con_goto(main_menu_col, st);
    tc(yellow);
  }
}

// A click on a caption: the arrows to it from the highlighted one, then Enter.
void main_menu_targets() {
  std::vector<PointerTarget> targets;
  for (int entry = 0; entry < main_menu_entries; ++entry) {
    const int row = main_menu_row(entry);
    targets.push_back(click_target({main_menu_col, row, main_menu_col + caption_cells - 1, row},
                                   followed_by(vertical_steps(entry - xx), key_enter)));
  }
  set_click_targets(std::move(targets));
}

void main_menu() {
  do {
    main_menu_targets();
    a = kbd_read();
    if (a == key_enter || a == key_left) {
      if (a == key_left && st == last_row) continue;
      flash_caption();
      if (st < last_row) open_entry(xx);
      if (st == last_row && a == key_enter) {
        tb(black);
        tc(light_grey);
        con_clear();
        a = exit_key;
      }
    } else if (a == key_up || a == key_down) {
      case_7_8();
    } else if (a == key_page_up) {
      if (st > first_row) case_7_8();
    } else if (a == key_page_down) {
      if (st < last_row) case_7_8();
    }
  } while (a != exit_key);
}
}  // namespace

int ebteda() {
  con_cursor_hidden();
  tb(black);
  con_clear();
  tc(white);
  tb(blue);
  pan(notice_box);
  put_at(24, 12, it == 0 ? txt::notice_content : txt::notice_program);
  return 0;
}

int fon_t() {
  stem = file_open("TALO.EXE", Mode::read);
  if (!stem) return 0;
  // The font program passes through the viewer's save buffer, which is
  // free at start-up and sized for it.
  unsigned char* program = buff.claim(font_program_bytes, "the font program");
  bool got = false;
  if (file_seek_end(stem)) {
    ll = file_tell(stem) - font_program_bytes;
    got = ll >= 0 && file_seek(stem, ll) && file_read(stem, program, font_program_bytes) == font_program_bytes;
  }
  file_close(stem);
  stem = nullptr;
  // Whole or not at all: a start cut short never leaves a short font
  // program that later starts would keep.
  if (got) file_write_whole(font_program_file, program, font_program_bytes);
  buff.release();
  return 0;
}

int case_7_8() {
  draw_caption(xx, st, 1);
  if (a == key_up) {
    if (st > first_row) {
      --xx;
      st = st - main_menu_row_step;
    } else {
      xx = main_menu_leave;
      st = last_row;
    }
  } else if (a == key_page_up) {
    xx = main_menu_guide;
    st = first_row;
  } else if (a == key_down) {
    if (st < last_row) {
      ++xx;
      st = st + main_menu_row_step;
    } else {
      xx = main_menu_guide;
      st = first_row;
    }
  } else if (a == key_page_down) {
    xx = main_menu_leave;
    st = last_row;
  }
  draw_caption(xx, st, nv);
  return 0;
}

int main() {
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

  tc(light_grey);
  con_cursor_underline();
  return 0;
}

}  // namespace talo
