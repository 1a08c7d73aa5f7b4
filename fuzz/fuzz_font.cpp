// The font program on drive C: (QLX.COM) as a start finds it: cut short by
// a start that was killed, patched, grown, anything at all, or none; the start
// as the runner makes it (an earlier version's font program replaced),
// then the program's own start (the font program written when missing,
// loaded when it is the program's) and a short walk through the menus.
// Beyond the checks of harness.h: QLX.COM is afterwards either as it was
// or the program's own font program, never anything else, and a copy of
// the program's own cut short is whole again.
//
// Input: a mode byte, two bytes of a length, then the bytes of the mode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/tours.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int mode = static_cast<int>(fuzz::take(data, size, 1) % 5);
  const std::uint32_t length = fuzz::take(data, size, 2);
  const std::string& own = fuzz::own_font_program();
  const std::string rest(reinterpret_cast<const char*>(data), size);

  fuzz::Run run;
  run.content = fuzz::built_content();
  run.has_font_program = true;
  run.refresh_font_program = true;
  switch (mode) {
    case 0:  // cut short at any length, none included
      run.font_program = own.substr(0, length % (own.size() + 1));
      break;
    case 1:  // the program's own with bytes changed: position (2 bytes), value
      run.font_program = own;
      for (std::size_t k = 0; k + 2 < rest.size(); k += 3) {
        const std::size_t at =
            (static_cast<std::uint8_t>(rest[k]) | static_cast<std::uint8_t>(rest[k + 1]) << 8) % own.size();
        run.font_program[at] = rest[k + 2];
      }
      break;
    case 2:  // the program's own with bytes after it
      run.font_program = own + rest.substr(0, length % 64);
      break;
    case 3:  // anything at all
      run.font_program = rest;
      break;
    default:  // none: the program writes its own
      run.has_font_program = false;
      break;
  }
  fuzz::Keys k;
  k.quiz_menu().esc().down().enter().esc(3);
  run.keys = k.codes;
  const fuzz::Result result = fuzz::run(run);
  if (mode == 0 && result.font_program != own) fuzz::fail("a font program cut short was not made whole again");
  return 0;
}
