/*
 * Turns source text into blocks of fixed-length display lines, and turns display bytes back into
 * source text. Laying out a block takes two passes: the source lines first become items (title,
 * placed line, empty line, paragraph), then each item yields its lines while a running count gives
 * the index of the next one. Paragraphs are wrapped by cell counts taken word by word, while
 * placed lines go through the single-line layout, which picks a form by its first character.
 * Printing goes the other way and runs the same single-line layout on its candidates, so a change
 * to the layout rules also changes which readable form is printed.
 */
#include "tools/content/blocks.h"

#include <fribidi.h>

#include "formats/codepage.h"

namespace velor {

// Line n of a page is shown from column 4 of row 3 + n; the viewer draws its
// arrows at column 6 of rows 3 and 23, that is byte 2 of lines 0 and 20.  The
// wrapped text keeps bytes 0..3 and 71 blank as a margin inside the frame.
const Shape page_shape{"the page",
                       21,
                       72,
                       4,
                       70,
                       0,
                       {{0, 2}, {20, 2}},
                       "byte 2 of the first and the last line stays blank: the page arrows are drawn there"};

// A stage text line is shown from column 12 inside a frame on columns 10 and
// 73; bytes 0 and 59 stay blank so that the text keeps two columns off the
// frame on both sides.
const Shape stage_shape{"the stage text", 5, 60, 1, 58, 1, {}, ""};

// The help page covers columns 3..78 of rows 1..15: all of it is text.
const Shape help_shape{"the help page", 15, 76, 0, 75, 0, {}, ""};

namespace {

// Digits, blanks and most punctuation are neither right-to-left nor left-to-right by these two
// tests. They therefore never open a Persian run and never stop one.
bool is_rtl(char32_t c) {
  const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
  return t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL;
}

bool is_ltr(char32_t c) { return fribidi_get_bidi_type(static_cast<FriBidiChar>(c)) == FRIBIDI_TYPE_LTR; }

std::string blank_line(int bytes) { return std::string(static_cast<std::size_t>(bytes), ' '); }

std::string cells(int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

bool is_heading(std::string_view s) { return s.size() >= 2 && s.substr(0, 2) == "=="; }

// The order of the tests matters: s[0] is read only once s is known to hold something.
bool is_placed(std::string_view s) { return !s.empty() && (s[0] == '|' || s[0] == '>' || s[0] == '~' || is_heading(s)); }

// One word of a paragraph, shaped on its own to count its cells (letters
// never join across a blank, so a word has the same bytes in any line).
struct Word {
  // The characters are kept as well as the count, because a wrapped line is shaped again as a
  // whole from the characters of its words.
  std::vector<textconv::Char> chars;
  int cells;
  int line;
};

// Checks the cells the program draws on.
bool keeps_blank(const std::string& bytes, const Shape& shape, int index, std::string* error) {
  // The byte positions index straight into the line, so each must be below the shape's line_bytes,
  // and bytes must already have its full length.
  for (const auto& [line, byte] : shape.keep_blank) {
    if (line == index && bytes[static_cast<std::size_t>(byte)] != ' ') {
      *error = std::string(shape.keep_blank_reason) + "; this line reaches it";
      return false;
    }
  }
  return true;
}

}  // namespace

// The result is a view into the caller's bytes and lives no longer than they do; a line of blanks
// gives an empty view.
std::string_view trim_blanks(std::string_view bytes) {
  while (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  return bytes;
}

bool place_right(std::string_view visual, int line_bytes, int first, int right, std::string* line) {
  *line = blank_line(line_bytes);
  // With right 70 and first 4, 67 cells start at 70 + 1 - 67 = 4 and fit, while 68 would start at
  // 3 and are refused. On refusal the line has already been set to blanks.
  const int start = right + 1 - static_cast<int>(visual.size());
  if (start < first) return false;
  line->replace(static_cast<std::size_t>(start), visual.size(), visual);
  return true;
}

// On failure bytes may hold the part laid out so far, so a caller must not use it.
bool lay_out_visual(std::string_view text, std::string* bytes, std::string* error) {
  std::vector<textconv::Char> chars;
  bytes->clear();
  error->clear();
  if (!parse_text(text, &chars, error)) return false;
  // Key names are looked for in the whole text before any run is cut out, so the flags share their
  // index with chars.
  const std::vector<bool> key_digit = textconv::key_name_digits(chars);
  std::size_t i = 0;
  while (i < chars.size()) {
    if (is_rtl(chars[i].ch)) {
      // last moves only on right-to-left letters, so whatever follows the final letter stays
      // outside the run. In four Persian letters followed by " 12 A" the scan goes on to the A,
      // but the run is the four letters; the blank, 1, 2, blank and A are then placed one by one
      // in typing order.
      std::size_t last = i, k = i + 1;
      for (; k < chars.size() && !is_ltr(chars[k].ch); ++k) {
        if (chars[k].ch == U' ' && k + 1 < chars.size() && chars[k + 1].ch == U' ') break;  // a column gap
        if (is_rtl(chars[k].ch)) last = k;
      }
      std::vector<textconv::Char> run(chars.begin() + static_cast<std::ptrdiff_t>(i),
                                      chars.begin() + static_cast<std::ptrdiff_t>(last + 1));
      std::string visual;
      if (!shape_text(run, &visual, error)) return false;
      *bytes += visual;
      i = last + 1;
      continue;
    }
    // The flag has to be read before i moves on in the next statement.
    const bool key = key_digit[i];
    const textconv::Char c = chars[i++];
    // A character that already carries a display byte keeps it; only those with a negative byte
    // are mapped below.
    int b = c.byte;
    if (b < 0) {
      if (c.ch == U'\u200C') continue;  // a non-joiner outside a run takes no cell
      // The digits U+0660 to U+0669 go to bytes 0x30 to 0x39, so U+0663 becomes 0x33. ASCII digits
      // depend on whether they belong to a key name.
      if (c.ch >= U'0' && c.ch <= U'9') b = textconv::ascii_digit_byte(c.ch, key);
      else if (c.ch >= U'\u0660' && c.ch <= U'\u0669') b = 0x30 + static_cast<int>(c.ch - U'\u0660');
      else b = cp::from_unicode(c.ch);
    }
    if (b < 0) {
      *error = "no display byte shows " + textconv::utf8(c.ch) + " (" + code_point_name(c.ch) + ")";
      return false;
    }
    bytes->push_back(static_cast<char>(b));
  }
  return true;
}

// Finds runs by the same rule as lay_out_visual: a run opens at a right-to-left cell, ends at its
// last one, and the search stops at a left-to-right cell or two blanks. The two loops must stay in
// step, or print_line finds that its layout candidate no longer gives the bytes back.
std::string print_visual(std::string_view bytes) {
  auto byte_is_rtl = [&](std::size_t i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    return cp::table[b].letter != 0 || cp::table[b].kind == cp::Kind::extension || is_rtl(cp::to_unicode(b));
  };
  auto byte_is_ltr = [&](std::size_t i) {
    return cp::table[static_cast<unsigned char>(bytes[i])].kind == cp::Kind::symbol &&
           is_ltr(cp::to_unicode(static_cast<unsigned char>(bytes[i])));
  };
  // Outside the right-to-left runs the cells stand in typing order, so the
  // digits of key names are found on the cells as they are.
  std::vector<textconv::Char> cells;
  for (char c : bytes) cells.push_back(textconv::literal(static_cast<unsigned char>(c)));
  const std::vector<bool> key_digit = textconv::key_name_digits(cells);
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (byte_is_rtl(i)) {
      std::size_t last = i, k = i + 1;
      for (; k < bytes.size() && !byte_is_ltr(k); ++k) {
        if (bytes[k] == ' ' && k + 1 < bytes.size() && bytes[k + 1] == ' ') break;
        if (byte_is_rtl(k)) last = k;
      }
      out += escape_text(textconv::to_readable(bytes.substr(i, last + 1 - i)));
      i = last + 1;
      continue;
    }
    out += key_digit[i] ? print_key_digit(static_cast<unsigned char>(bytes[i])) : print_raw(bytes.substr(i, 1));
    ++i;
  }
  return out;
}

// index matters only for the cells that must stay blank. After a failure bytes may be untouched,
// blank or hold the refused text, so the caller has to replace it.
bool lay_out_line(std::string_view s, const Shape& shape, int index, std::string* bytes, std::string* error) {
  // The heading branch takes a non-empty error after the fit as its sign of failure, so no old
  // message may remain here.
  error->clear();
  std::string visual;
  const int line_bytes = shape.line_bytes;
  if (s.empty()) {
    *bytes = blank_line(line_bytes);
    return true;
  }
  if (is_heading(s)) {
    // Four characters are the least that hold both markers. With "===" the opening and closing
    // pairs would overlap and s.size() - 4 below would wrap round.
    if (s.size() < 4 || s.substr(s.size() - 2) != "==") {
      *error = "a heading is written \"== text ==\"";
      return false;
    }
    std::string_view inner = s.substr(2, s.size() - 4);
    while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
    while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
    if (!shape_text(inner, &visual, error)) return false;
    // The heading is centred in the text field, not in the whole line: on a page that is the 67
    // cells of bytes 4 to 70.
    std::string centred = textconv::fit(visual, shape.field_cells(), textconv::Align::center, error);
    if (!error->empty()) {
      *error = "the heading takes " + cells(static_cast<int>(visual.size())) + "; at most " +
               cells(shape.field_cells()) + " fit";
      return false;
    }
    *bytes = blank_line(line_bytes);
    bytes->replace(static_cast<std::size_t>(shape.left), centred.size(), centred);
  } else if (s[0] == '|') {
    if (!shape_text(after_marker(s, 1), &visual, error)) return false;
    if (!place_right(visual, line_bytes, shape.fixed_left, shape.right, bytes)) {
      *error = "the line takes " + cells(static_cast<int>(visual.size())) + "; at most " +
               cells(shape.right - shape.fixed_left + 1) + " fit";
      return false;
    }
  } else if (s[0] == '>' || s[0] == '~') {
    const bool raw = s[0] == '~';
    if (raw ? !parse_raw(after_marker(s, 1), &visual, error) : !lay_out_visual(after_marker(s, 1), &visual, error))
      return false;
    // Layout and raw lines are measured against the whole line and may go past right, on a page up
    // to byte 71.
    if (static_cast<int>(visual.size()) > line_bytes) {
      *error = "the line takes " + cells(static_cast<int>(visual.size())) + "; a line has " + cells(line_bytes);
      return false;
    }
    *bytes = blank_line(line_bytes);
    bytes->replace(0, visual.size(), visual);
  } else {
    *error = "not a placed line";
    return false;
  }
  return keeps_blank(*bytes, shape, index, error);
}

Block lay_out_block(const SourceFile& file, std::size_t begin, std::size_t end, const Shape& shape, int header,
                    bool allow_title, Report& report) {
  Block block;
  // Items: a paragraph (its words), a placed line, or an empty line.
  struct Item {
    enum Kind { paragraph, placed, empty, title } kind;
    int line;
    // Views the text held by file, so items are good only as long as file is unchanged.
    std::string_view text;
    std::vector<Word> words;
  };
  std::vector<Item> items;
  bool first = true;
  for (std::size_t i = begin; i < end; ++i) {
    const SourceLine& sl = file.lines[i];
    std::string_view s = sl.text;
    // A comment does not end a paragraph: the words before and after it wrap together.
    if (is_comment(s)) continue;
    // Comments and blank lines may come before the title, since neither clears first. The test for
    // a blank or the end after "@title" keeps a longer word with that beginning from matching.
    if (allow_title && first && s.rfind("@title", 0) == 0 && (s.size() == 6 || s[6] == ' ')) {
      items.push_back({Item::title, sl.number, after_marker(s, 6), {}});
      first = false;
      continue;
    }
    if (is_blank(s)) {
      // Empty lines before the first item are dropped; between items each source line gives one
      // blank line.
      if (!items.empty()) items.push_back({Item::empty, sl.number, {}, {}});
      continue;
    }
    first = false;
    if (is_placed(s)) {
      items.push_back({Item::placed, sl.number, s, {}});
      continue;
    }
    // Successive text lines join one paragraph until an empty or placed line comes between them.
    if (items.empty() || items.back().kind != Item::paragraph) items.push_back({Item::paragraph, sl.number, {}, {}});
    // The words of this source line.
    std::size_t p = 0;
    while (p < s.size()) {
      while (p < s.size() && s[p] == ' ') ++p;
      std::size_t q = p;
      while (q < s.size() && s[q] != ' ') ++q;
      if (q == p) break;
      // Each word keeps its own source line, so that messages about a wrapped line point to where
      // its first word was written.
      Word w{{}, 0, sl.number};
      std::string error, visual;
      if (!parse_text(s.substr(p, q - p), &w.chars, &error) || !shape_text(w.chars, &visual, &error)) {
        report.error(file.at(sl.number), error);
      } else {
        w.cells = static_cast<int>(visual.size());
        // A word wider than the field is reported and left out, so the wrapping below starts every
        // line with a word that fits by its count.
        if (w.cells > shape.field_cells())
          report.error(file.at(sl.number),
                       "a word of " + cells(w.cells) + " is longer than a line (" + cells(shape.field_cells()) + ")");
        else items.back().words.push_back(std::move(w));
      }
      p = q;
    }
  }
  while (!items.empty() && items.back().kind == Item::empty) items.pop_back();

  // Lay the items out; count the lines even past the end of the block.
  int needed = 0;
  // needed is also the index of the line being made, which the blank-cell checks rely on; it must
  // grow by one for every line, refused ones included.
  auto add = [&](std::string bytes, int line) {
    if (needed < shape.lines) block.lines.push_back({std::move(bytes), line});
    ++needed;
  };
  for (const Item& item : items) {
    std::string bytes, error;
    switch (item.kind) {
      case Item::empty: add(blank_line(shape.line_bytes), item.line); break;
      case Item::title:
        block.has_title = true;
        block.title_line = item.line;
        block.title_text = std::string(item.text);
        add(blank_line(shape.line_bytes), item.line);
        break;
      case Item::placed:
        if (!lay_out_line(item.text, shape, needed, &bytes, &error)) {
          // A refused line becomes a blank one, so the lines after it keep their index and can
          // still be checked.
          report.error(file.at(item.line), error);
          bytes = blank_line(shape.line_bytes);
        }
        add(std::move(bytes), item.line);
        break;
      case Item::paragraph: {
        // Greedy wrapping by whole words, right to left.
        std::size_t w = 0;
        int wrapped_lines = 0;
        while (w < item.words.size()) {
          const std::size_t line_first_word = w;
          std::vector<textconv::Char> chars = item.words[w].chars;
          int used = item.words[w].cells;
          const int line = item.words[w].line;
          // The 1 is the blank between words. In the 58 cells of a stage line, 50 used cells take
          // a word of 7 (50 + 1 + 7 = 58), but a word of 8 goes to the next line.
          for (++w; w < item.words.size() && used + 1 + item.words[w].cells <= shape.field_cells(); ++w) {
            chars.push_back({U' '});
            chars.insert(chars.end(), item.words[w].chars.begin(), item.words[w].chars.end());
            used += 1 + item.words[w].cells;
          }
          std::string visual;
          if (!shape_text(chars, &visual, &error) ||
              !place_right(visual, shape.line_bytes, shape.left, shape.right, &bytes)) {
            // place_right gives no message of its own, hence the text for an empty error.
            report.error(file.at(line), error.empty() ? "the line does not fit" : error);
            bytes = blank_line(shape.line_bytes);
          } else if (!keeps_blank(bytes, shape, needed, &error)) {
            report.error(file.at(line), error);
          }
          add(std::move(bytes), line);
          ++wrapped_lines;
          // Only the last line of a paragraph counts, and only after an earlier one: a paragraph
          // of a single word is no orphan.
          if (w == item.words.size() && wrapped_lines > 1 && w - line_first_word == 1)
            block.orphan_lines.push_back(item.words[line_first_word].line);
        }
        break;
      }
    }
  }
  // Overflow is reported once, with the full count, at the line that opened the block. A short
  // block is filled with blank lines whose source line is 0.
  if (needed > shape.lines)
    report.error(file.at(header), std::string(shape.what) + " needs " + std::to_string(needed) + " lines; it has " +
                                      std::to_string(shape.lines));
  while (static_cast<int>(block.lines.size()) < shape.lines) block.lines.push_back({blank_line(shape.line_bytes), 0});
  return block;
}

std::string print_line(std::string_view bytes, const Shape& shape, int index) {
  const std::string_view text = trim_blanks(bytes);
  // An empty source line would not do: lay_out_block drops those at the start and end of a block,
  // while a placed "|" keeps its line.
  if (text.empty()) return "|";
  // The whole line is compared, blanks included, so a candidate that shifts the text by one cell
  // is rejected.
  auto gives_back = [&](const std::string& candidate) {
    std::string out, error;
    return lay_out_line(candidate, shape, index, &out, &error) && out == bytes;
  };
  const std::size_t first = bytes.find_first_not_of(' ');
  // The gap between last and the text edge becomes blanks in the fixed form: with right 70 and
  // last 60, ten more blanks after the marker push the text ten cells to the left.
  const std::size_t last = bytes.find_last_not_of(' ');
  const std::string readable = escape_text(textconv::to_readable(text));
  std::vector<std::string> candidates;
  // A fixed line that ends at the text edge, or short of it by some blanks.
  const std::string fixed = static_cast<int>(last) <= shape.right
                                ? "| " + std::string(static_cast<std::size_t>(shape.right) - last, ' ') + readable
                                : "";
  const std::string heading = "== " + readable + " ==";
  const std::string layout = "> " + print_visual(bytes.substr(0, last + 1));
  // Box drawing or columns (three blanks in a row) read best as a layout
  // line; a line short of the text edge is most likely a heading.
  bool columns = text.find("   ") != std::string_view::npos;
  // The cast matters where char is signed: bytes from 0x80 up would be negative and never fall in
  // the range.
  for (char c : text)
    columns = columns || (static_cast<unsigned char>(c) >= 0xB9 && static_cast<unsigned char>(c) <= 0xDA);
  // The order only sets which form is preferred; gives_back decides whether it may be used.
  if (columns) candidates = {layout, fixed, heading};
  else if (static_cast<int>(last) < shape.right && static_cast<int>(first) >= shape.left)
    candidates = {heading, fixed, layout};
  else candidates = {fixed, heading, layout};
  for (const std::string& c : candidates)
    if (!c.empty() && gives_back(c)) return c;
  // Trailing blanks are left out because the layout fills the line with them again; leading ones
  // stay, since a raw line starts at byte 0.
  return "~ " + print_raw(bytes.substr(0, last + 1));
}

}  // namespace velor
