// The name-entry dialog: a window with four caption lines and a one-line
// right-to-left field run by the line editor, the help page of the content
// file on F4 (or ">"), the acceptance rules of its three situations, and the
// preset start of a quiz when the results screen opened it.
//
// Situations: at the start of a quiz (k_pay and wor 0) an empty name is an
// anonymous quiz; from the end-of-quiz dialog (k_pay 1) and from the results
// screen (wor 1, the menu row st 18) a name needs five characters.

#include <algorithm>
#include <cstring>

#include "content/lines.h"
#include "formats/layout.h"
#include "kit/captions.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "quiz/state.h"
#include "results/state.h"
#include "textentry/entry.h"
#include "texts/textentry.h"

namespace talo {

EntryState entry_state;

using namespace pf;

namespace {
constexpr int key_help = key_f4;  // or ">"

constexpr int shortest_name = 5;               // characters a stored name needs
constexpr int name_cells = record_name_bytes;  // a name as records hold it: blanks first
constexpr int results_item = caption_results;  // and its caption in str
constexpr int preset_bytes_read = 7;

// The field: 22 cells from column 22 on row 17, the text's right end at 42.
constexpr int field_col = 22, field_row = 17, field_cells = 22;
constexpr int field_right = 42;
constexpr int capacity = 19;

// The dialog's outer box; it saves a ring around it too.
constexpr Rect dialog_box{15, 6, 50, 21};
constexpr Margins dialog_ring{1, 1, 1, 1};

// The help page over the top of the screen, fifteen lines from column 3.
constexpr Rect help_area{2, 1, 78, 15};
constexpr int help_col = 3;
constexpr const char* help_holder = "the name-entry help page";

void put_help_away() {
  kuf.restore(help_area);
  entry_state.pf = 0;
}

// The help page: 15 lines of the content file over the top of the screen,
// in the field's colours.
void show_help() {
  kuf.save(help_area, help_holder);
  {
    ContentLines lines(help_page_at, MissingLine::empty_line);
    for (int n = 1; n <= help_lines; ++n) {
      lines.read(nmad, help_line_bytes);
      put_at(help_col, n, nmad);
    }
  }
  con_goto(oc - static_cast<int>(std::strlen(jos)), od);
  entry_state.pf = 1;
}

// Enter: the name is taken when it has five characters, or when it is empty
// at the start of a quiz.  The trimmed text is built aside, so that a
// refused Enter leaves name_avval as it was (a later Esc keeps it too).
void enter() {
  char name[sizeof jos];
  std::strcpy(name, jos);
  for (int k = static_cast<int>(std::strlen(name)) - 1; k >= 1 && name[k] == ' '; --k) name[k] = '\0';
  const int length = static_cast<int>(std::strlen(name));
  number = static_cast<i16>(length);

  if (length < shortest_name && (k_pay > 0 || st == results_row)) {
    sond();
    d = 0;
    return;
  }
  if (entry_state.pf == 1 && (length == 0 || length >= shortest_name)) put_help_away();
  if (length == 0) {
    name_avval[0] = '\0';
    return;
  }
  if (length < shortest_name) {
    sond();
    d = 0;
    return;
  }
  // Blanks first, then the name in display order.
  std::memset(name + length, ' ', name_cells - length);
  name[name_cells] = '\0';
  std::reverse(name, name + name_cells);
  std::strcpy(name_avval, name);
}

// A quiz for a preset slot of the results screen: the mode from the preset
// record of the same line in the content file.
void preset_start() {
  const i32 at = preset_offset(i);
  ContentLines(at, MissingLine::empty_line).read(neda, preset_bytes_read);
  lp = at;
  st = neda[preset_mode_byte] == record_mode1_letter ? sequential_row : stepping_row;
  marha = 0;
  // The question order as the quiz menu starts it for the same row, from
  // its first question.
  mor = st == sequential_row ? 1 : 2;
  tok = 0;
  moro = 0;
  tik = 0;
  if (k_pay < 1) porsesh();
  st = results_row;
  wor = 0;
  xx = results_item;
}
}  // namespace

int worood() {
  jos[0] = '\0';

  // Over the end-of-quiz dialog the window is brown with white text, its
  // field blue; else blue with yellow text and a magenta field.  Its shadow
  // is black over the results screen.
  const bool from_end_dialog = k_pay == 1;
  const Colour text_colour = from_end_dialog ? white : yellow;
  const Colour window_colour = from_end_dialog ? brown : blue;
  const Panel dialog{.name = "the name entry",
                     .box = dialog_box,
                     .saved_beyond = dialog_ring,
                     .buffer = &worro,
                     .text = text_colour,
                     .fill = window_colour,
                     .shadow =
                         Shadow{.colour = wor < 1 ? shadow_colour : black, .on = from_end_dialog ? magenta : cyan}};
  dialog.open(over_end_dialog());

  tc(text_colour);
  tb(window_colour);
  put_at(20, 9, txt::entry_line1);
  put_at(20, 11, txt::entry_line2);
  put_at(20, 13, txt::entry_line3);
  put_at(24, 15, txt::entry_line4);

  tb(from_end_dialog ? blue : magenta);
  x3 = field_cells;
  blanky();
  put_at(field_col, field_row, blank);
  con_goto(field_right, field_row);
  con_cursor_underline();

  trr = 0;
  entry_state.pf = 0;
  toul = capacity;
  oc = field_right;
  oe = field_right;
  od = field_row;

  do {
    v = kbd_read();
    d = v == 0 ? kbd_read() : v;
    if (d == key_backspace) {
      edit_hosh2();
    } else if (d == key_delete) {
      if (v == 0) {
        edit_hosh2();
      } else {
        edit_kol();
      }
    } else if (d == key_left || d == key_right) {
      case_7_5();
    } else if (d == key_help) {
      if (entry_state.pf == 0) show_help();
      if (v == d) case_7_5();
    } else if (d == key_esc) {
      if (entry_state.pf > 0) {
        put_help_away();
        d = 0;
      }
    } else if (d == key_enter) {
      enter();
    } else {
      edit_kol();
    }
  } while (d != key_enter && d != key_esc);

  con_cursor_hidden();
  const bool accepted = d == key_enter;
  if (wor < 1 || !accepted) {
    dialog.close();
  } else {
    // Opened from the results screen: its window goes with the dialog.
    dialog.release();
    put_back_results_area();
  }
  po = d;
  if (wor > 0 && accepted) preset_start();
  return 0;
}

}  // namespace talo
