#include <cstring>

#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "texts/kit.h"

namespace talo {

using namespace pf;

namespace {
const Panel pitch_dialog{
    .name = "the pitch dialog", .box = {14, 6, 54, 18}, .buffer = &kuf, .fill = magenta, .frame = light_green};

// The bar starts at column 22 of row 15; its end column is 22 + f.
constexpr int bar_col = 22;
constexpr int bar_row = 15;
constexpr int value_row = 13;
constexpr int max_pitch = 25;

void build_bar() {
  x3 = f;
  blanky();
  std::strcpy(blook, blank);
}
}  // namespace

int sonnd() {
  pitch_dialog.open();
  tc(white);
  put_at(22, 9, txt::pitch_title);
  tc(light_cyan);
  put_at(21, 11, txt::pitch_scale);

  tc(yellow);
  so = static_cast<i16>(bar_col + std::strlen(blook));
  put_num(so - 1, value_row, f);
  put_at(bar_col, bar_row, blook);
  bla[0] = static_cast<char>(0xDF);
  con_cursor_underline();
  con_goto(so, bar_row);

  // The keys change f at once; Enter and Esc both keep what the dialog shows.
  do {
    a = kbd_read();
    if (a == key_left || a == key_right) {
      con_cursor_hidden();
      if (a == key_left && f > 0) --so;
      if (a == key_right && f < max_pitch) ++so;
      f = so - bar_col;
      put_at(so - 2, value_row, "     ");
      put_num(so - 1, value_row, f);
      build_bar();
      if (a == key_left) put_at(so, bar_row, " ");
      put_at(bar_col, bar_row, blook);
      con_cursor_underline();
    }
  } while (a != key_enter && a != key_esc);

  a = 0;
  pitch_dialog.close();
  bla[0] = ' ';
  con_cursor_hidden();
  tb(blue);
  return 0;
}

}  // namespace talo
