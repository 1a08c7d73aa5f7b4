// Fixed key tours for the file targets: each walks the program to the
// readers of one part of a file, so that the fuzzed bytes are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/layout.h"

namespace fuzz {

struct Keys {
  std::vector<int> codes;

  Keys& add(std::initializer_list<int> c, int times = 1) {
    for (int t = 0; t < times; ++t) codes.insert(codes.end(), c);
    return *this;
  }
  Keys& enter(int times = 1) { return add({13}, times); }
  Keys& esc(int times = 1) { return add({27}, times); }
  Keys& space() { return add({32}); }
  Keys& up(int times = 1) { return add({0, 72}, times); }
  Keys& down(int times = 1) { return add({0, 80}, times); }
  Keys& page_down(int times = 1) { return add({0, 81}, times); }
  Keys& insert() { return add({0, 82}); }
  Keys& f4() { return add({0, 62}); }
  Keys& text(const char* s) {
    for (; *s; ++s) codes.push_back(static_cast<unsigned char>(*s));
    return *this;
  }

  // The digit that answers question q of this content as the card takes
  // it: the number of lines before the first line marked 0xFF, the
  // question line counted.  A question without a valid mark gets "1".
  static int answer(const std::string& content, int q) {
    for (int line = 0; line < question_lines; ++line) {
      const std::size_t at = static_cast<std::size_t>(question_offset(q) + line * question_line_bytes);
      if (at < content.size() && static_cast<unsigned char>(content[at]) == 0xFF) return line >= 1 ? line : 1;
    }
    return 1;
  }
  // Answers cards first..last (from 0) of order 1 or 2, with the Space
  // that closes each stage text.
  Keys& answers(const std::string& content, int order, int first, int last) {
    for (int k = first; k <= last && k < question_count; ++k) {
      const int q = order == 1 ? k : 12 * (k % 14) + k / 14;
      codes.push_back('0' + answer(content, q));
      if ((k + 1) % stage_questions == 0 && k + 1 < question_count) space();
    }
    return *this;
  }

  // From the main menu.
  Keys& quiz_menu() { return down(3).enter(); }
  Keys& results_screen() { return quiz_menu().down(2).enter(); }
};

}  // namespace fuzz
