// The texts a user gives the runner: the settings file (talo.conf) and a
// key script (--keys=FILE), any bytes.  The first input byte picks which.
// Checks: the reader never fails but by its problems list; every value it
// takes is within the ranges the backends accept; every problem names its
// line and quotes the input cut short and escaped; a key script that is
// read gives key codes 0..255 only, and written back by the key script
// writer it reads back to the same codes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "formats/readable.h"
#include "fuzz/harness.h"
#include "platform/keyscript.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool settings = fuzz::take(data, size, 1) % 2 == 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (settings) {
    std::vector<std::string> problems;
    const pf::Settings s = pf::read_settings(text, "talo.conf", "/home/pupil", problems);
    if (s.scale && (*s.scale < 1 || *s.scale > pf::max_scale)) fuzz::fail("a scale out of range was taken");
    if (s.volume && (*s.volume < 0 || *s.volume > 100)) fuzz::fail("a volume out of range was taken");
    if (s.window_size && (s.window_size->first < 1 || s.window_size->second < 1 ||
                          s.window_size->first > pf::max_window_px || s.window_size->second > pf::max_window_px))
      fuzz::fail("a window size out of range was taken");
    if (s.drive_c && s.drive_c->empty()) fuzz::fail("an empty drive-c was taken");
    // A problem names its line and quotes the input cut short and escaped:
    // nothing of it acts on a terminal, however long the line.
    for (const std::string& p : problems) {
      if (p.rfind("talo.conf:", 0) != 0) fuzz::fail("a problem that names no line: " + formats::echoed(p));
      if (formats::visible_text(p) != p) fuzz::fail("a problem with raw bytes: " + formats::echoed(p));
      if (p.size() > 2 * 4 * formats::echo_max_chars + 200)
        fuzz::fail("a problem quotes too much: " + formats::echoed(p));
    }
    return 0;
  }
  const pf::KeyScript script = pf::parse_key_script(text);
  if (!script.error.empty()) return 0;
  for (const int c : script.codes)
    if (c < 0 || c > 255) fuzz::fail("a key code out of 0..255");
  std::ostringstream written;
  pf::KeyScriptWriter writer(written);
  for (std::size_t k = 0; k < script.codes.size(); ++k) writer.key(script.codes[k], static_cast<std::int64_t>(k));
  writer.finish();
  const pf::KeyScript again = pf::parse_key_script(written.str());
  if (!again.error.empty()) fuzz::fail("the writer's key script is refused: " + again.error);
  if (again.codes != script.codes) fuzz::fail("the writer's key script reads back to other codes");
  return 0;
}
