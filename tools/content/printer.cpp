/*
 * Turns the bytes of a content file back into source texts for the content compiler, and checks
 * such a file against the rules of the program that reads it. Printing and checking both work on a
 * copy cut or padded to the full size, so fixed offsets stay in range. Where a readable form might
 * lose bytes, as in questions, the title and presets, the printer builds the bytes again with the
 * compiler's own functions and compares them. If they differ, it writes raw bytes or a note
 * instead. The checker collects problems and goes on, and it shares the preset reader with the
 * printer.
 */
#include "tools/content/printer.h"

#include <cstdio>

#include "formats/codepage.h"
#include "formats/layout.h"
#include "tools/content/blocks.h"
#include "tools/content/checks.h"

namespace velor {

namespace {

std::string two_digits(int k) { return std::string(k < 10 ? "0" : "") + std::to_string(k); }

// Works on the two-digit decimal text, so 7 becomes \"07\" and then two Persian digits. Each digit
// takes several bytes in UTF-8, hence a table of strings. n must not be negative, because a minus
// sign would index outside the table.
std::string persian_number(int n) {
  static const char* const digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  const std::string ascii = two_digits(n);
  std::string out;
  for (char c : ascii) out += digits[c - '0'];
  return out;
}

std::string hex_byte(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// The result is a view into content, which must outlive it. An offset past the end throws, and a
// line cut by the end comes back short, so callers need content of full size.
std::string_view line_of(std::string_view content, std::int32_t offset, int bytes) {
  return content.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(bytes));
}

// The lines of a block, without its trailing empty lines.
std::string print_block(std::string_view content, std::int32_t offset, const Shape& shape, int first_line = 0) {
  int last = shape.lines - 1;
  // Only trailing blank lines go; those between texts are printed as empty lines and keep the
  // later lines at their place. A wholly blank block ends with last at first_line - 1 and prints
  // nothing.
  while (last >= first_line && trim_blanks(line_of(content, offset + last * shape.line_bytes, shape.line_bytes)).empty())
    --last;
  std::string out;
  for (int n = first_line; n <= last; ++n)
    out += print_line(line_of(content, offset + n * shape.line_bytes, shape.line_bytes), shape, n) + "\n";
  return out;
}

// The text of a question or option line (after its marker), readable when a
// readable text gives the bytes back, else raw.
std::string print_question_text(std::string_view bytes) {
  const unsigned char marker = static_cast<unsigned char>(bytes[0]);
  const std::string_view text = trim_blanks(bytes.substr(1));
  if (!text.empty()) {
    // An index into the whole line, marker included, so it can be compared with
    // question_text_right directly.
    const std::size_t last = bytes.find_last_not_of(' ');
    if (static_cast<int>(last) <= question_text_right) {
      // The leading blanks record how far the text ends before byte 39: a text whose last byte is
      // 36 gets three.
      const std::string candidate = std::string(static_cast<std::size_t>(question_text_right) - last, ' ') +
                                    escape_text(textconv::to_readable(text));
      std::string out, error;
      // The readable form is kept only if laying it out gives back the whole line, marker and
      // blanks included.
      if (lay_out_question_line(marker, candidate, &out, &error) && out == bytes) return candidate;
    }
  }
  const std::size_t last = bytes.find_last_not_of(' ');
  // last is 0 when the marker is the only byte that is not blank, and then nothing follows the
  // tilde.
  return "~ " + (last == 0 ? std::string() : print_raw(bytes.substr(1, last)));
}

}  // namespace

// q counts from 0. content is used as it stands, without padding, so it must reach past the
// question's last line.
QuestionText read_question(std::string_view content, int q) {
  QuestionText out;
  const std::int32_t at = question_offset(q);
  for (int n = 0; n < question_lines; ++n) {
    const std::string_view bytes = line_of(content, at + n * question_line_bytes, question_line_bytes);
    // Takes bytes 1 to 39 only, which leaves out the marker and the cell kept for the browser's
    // number.
    const std::string text = textconv::to_readable(trim_blanks(bytes.substr(1, question_text_right)));
    if (n == 0) {
      out.text = text;
      continue;
    }
    out.options.push_back(text);
    // Options count from 1, so 0 still means that none is marked. If several are marked, the first
    // one wins.
    if (static_cast<unsigned char>(bytes[0]) == cp::correct_mark && out.correct == 0) out.correct = n;
  }
  return out;
}

namespace {

std::string print_subject(std::string_view content, int k) {
  std::string out = "# Subject " + two_digits(k) +
                    ", printed from a content file by velor-print.\n"
                    "# The content file does not hold the subject's name: write it after @name.\n";
  // The name printed here is a placeholder made from the subject's number.
  out += "@name موضوع " + persian_number(k) + "\n@page\n";
  out += print_block(content, subject_page_offset(k), page_shape);
  out += "@questions\n";
  // q runs over the whole bank, not within the subject: with 12 questions a subject, subject 2
  // prints 24 to 35.
  for (int q = subject_questions * k; q < subject_questions * (k + 1); ++q) {
    const std::int32_t at = question_offset(q);
    for (int n = 0; n < question_lines; ++n) {
      const std::string_view bytes = line_of(content, at + n * question_line_bytes, question_line_bytes);
      const auto marker = static_cast<unsigned char>(bytes[0]);
      std::string mark;
      if (n == 0) mark = marker == cp::natural_order_mark ? "?=" : "?";
      else mark = marker == cp::correct_mark ? "*" : "-";
      // Which markers are known depends on the line: the natural order mark counts only on the
      // question line, the correct mark only on an option. Another byte is printed as a plain
      // \"?\" or \"-\", so the note below is the only trace of it.
      const bool known = marker == cp::blank || (n == 0 ? marker == cp::natural_order_mark : marker == cp::correct_mark);
      if (!known) out += "# byte 0 of the next line is " + hex_byte(marker) + ": no source line keeps it\n";
      out += mark + " " + print_question_text(bytes) + "\n";
    }
    if (q != subject_questions * (k + 1) - 1) out += "\n";
  }
  return out;
}

// Picks the shortest form that keeps the bytes: a bare @title when they equal the texts file's
// title, then readable text, then raw bytes.
std::string print_title_line(std::string_view line0, const TitleCheck* title) {
  std::string rest(line0);
  const std::string bytes(line0.substr(title_first_byte, title_check_bytes));
  // Blanks out the title's own cells to see whether the line holds anything else. If it does,
  // @title could not carry it, and the line is printed as an ordinary page line.
  rest.replace(title_first_byte, title_check_bytes, std::string(title_check_bytes, ' '));
  if (!trim_blanks(rest).empty()) return print_line(line0, page_shape, 0);
  if (title && bytes == title->visual) return "@title";
  std::string error;
  const std::string readable = escape_text(textconv::to_readable(trim_blanks(bytes)));
  std::string visual;
  // Readable text is used only if shaping it and centring it in the title's cells gives the same
  // bytes. A title placed off centre therefore falls through to the raw form, as does a blank one.
  if (!trim_blanks(bytes).empty() && shape_text(readable, &visual, &error) &&
      textconv::fit(visual, title_check_bytes, textconv::Align::center, &error) == bytes)
    return "@title " + readable;
  std::string raw = print_raw(bytes);
  // Keeps the source line from ending in a bare blank, which is easily lost. Escaping the last one
  // is enough, as it also holds the blanks before it in place.
  if (!raw.empty() && raw.back() == ' ') raw.replace(raw.size() - 1, 1, "\\x20");
  return "@title ~ " + raw;
}

std::string print_guide(std::string_view content, const TitleCheck* title) {
  std::string out = "# The guide, printed from a content file by velor-print.\n";
  for (int p = 0; p < 3; ++p) {
    out += "@page\n";
    if (p == 1) {
      out += print_title_line(line_of(content, guide_page_offset(1), page_line_bytes), title) + "\n";
      out += print_block(content, guide_page_offset(1), page_shape, 1);
    } else {
      out += print_block(content, guide_page_offset(p), page_shape);
    }
  }
  return out;
}

std::string print_stages(std::string_view content) {
  std::string out = "# The stage texts, printed from a content file by velor-print.\n";
  for (int j = 0; j < 6; ++j) out += "@stage\n" + print_block(content, stage_text_offset(j), stage_shape);
  return out;
}

std::string print_help(std::string_view content) {
  return "# The name-entry help page, printed from a content file by velor-print.\n@help\n" +
         print_block(content, help_page_at, help_shape);
}

// A preset record read back into its fields; false when the bytes do not
// follow the record format.
bool read_preset(std::string_view stored, Preset* p) {
  // The stored bytes run backwards against the field offsets, so score, stages and mode are read
  // from the reversed copy. The name is taken from the stored bytes, where it stands in typing
  // order.
  const std::string written = textconv::reverse(stored);
  const std::string_view score = std::string_view(written).substr(record_score_at, record_score_bytes);
  int value = 0, digits = 0;
  while (digits < record_score_bytes && score[static_cast<std::size_t>(digits)] >= '0' &&
         score[static_cast<std::size_t>(digits)] <= '9')
    value = value * 10 + (score[static_cast<std::size_t>(digits++)] - '0');
  // The score must begin with a digit and be followed by blanks alone: \"120  \" reads as 120,
  // while \"12 5\" and an empty field are refused.
  if (digits == 0 || score.substr(static_cast<std::size_t>(digits)).find_first_not_of(' ') != std::string_view::npos)
    return false;
  const char stages = written[record_stages_at];
  if (stages < '0' || stages > '0' + record_stages_most) return false;
  // Fields are filled only from here on. A failure above leaves *p untouched, while one at the end
  // leaves it filled.
  p->score = value;
  // Any letter other than that of mode 1 reads as mode 2; the rebuild at the end compares the
  // letter with the stored one.
  p->mode = written[record_mode_at] == record_mode1_letter ? 1 : 2;
  p->stages = stages - '0';
  // The name, in typing order: runs of letters readable, Latin letters as
  // escapes (they are raw bytes of the name).
  std::string_view name = stored.substr(0, record_name_bytes);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  auto is_latin = [](unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
  std::string text, run;
  auto flush = [&]() {
    // The run is in typing order and to_readable takes screen order, so it is reversed first.
    if (!run.empty()) text += escape_text(textconv::to_readable(textconv::reverse(run)));
    run.clear();
  };
  // A Latin letter closes the current run and becomes an escape, A for instance \\x41, so each run
  // between such letters is converted by itself.
  for (char c : name) {
    if (is_latin(static_cast<unsigned char>(c))) {
      flush();
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      text += buf;
    } else {
      run += c;
    }
  }
  flush();
  std::string logical, error;
  if (!name_bytes(text, &logical, &error) || logical != name) {
    text.clear();  // every byte as an escape gives the bytes back
    for (char c : name) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      text += buf;
    }
  }
  p->name = text;
  std::string rebuilt;
  // Building the record again and comparing it whole also covers bytes that no field above was
  // read from.
  return build_preset(*p, &rebuilt, &error) && rebuilt == stored;
}

std::string print_presets(std::string_view content) {
  std::string out = "# The preset records, printed from a content file by velor-print.\n";
  for (int i = 1; i <= 3; ++i) {
    Preset p;
    if (i > 1) out += "\n";
    // The fields are printed even after a failure. If reading stopped before they were filled,
    // these are the defaults of Preset, with an empty name.
    if (!read_preset(line_of(content, preset_offset(i), record_bytes), &p))
      out += "# this record does not follow the record format; compiling these fields gives other bytes\n";
    out += "@preset\nname: " + p.name + "\nstages: " + std::to_string(p.stages) + "\nmode: " + std::to_string(p.mode) +
           "\nscore: " + std::to_string(p.score) + "\n";
  }
  return out;
}

// Gives exactly content_size bytes: a longer file is cut, and the missing end of a shorter one
// reads as blanks.
std::string padded(std::string_view content) {
  std::string c(content.substr(0, static_cast<std::size_t>(std::min<std::size_t>(content.size(), content_size))));
  c.resize(static_cast<std::size_t>(content_size), ' ');
  return c;
}

}  // namespace

// title may be null; the guide's title is then spelled out and never printed as a bare @title. A
// file of the wrong size is printed without a word about it, since only check_content reports
// that.
std::vector<PrintedFile> print_sources(std::string_view file, const TitleCheck* title) {
  const std::string content = padded(file);
  std::vector<PrintedFile> out;
  for (int k = 0; k < subject_count; ++k)
    out.push_back({"subjects/" + two_digits(k) + "-subject.txt", print_subject(content, k)});
  out.push_back({"guide.txt", print_guide(content, title)});
  out.push_back({"stages.txt", print_stages(content)});
  out.push_back({"help.txt", print_help(content)});
  out.push_back({"presets.txt", print_presets(content)});
  // The display bytes of a digit read back as a Persian digit; after a Latin
  // letter it is part of a key name, which the sources write in Latin digits.
  for (PrintedFile& f : out) f.text = latin_key_digits(f.text);
  return out;
}

CheckResult check_content(std::string_view file, const TitleCheck* title) {
  CheckResult r;
  auto problem = [&](std::int32_t offset, const std::string& what) {
    r.problems.push_back("offset " + std::to_string(offset) + ": " + what);
  };
  // A wrong size does not stop the checks. They go on over the padded copy, so a short file can
  // also bring problems for the blanks that stand in for its end.
  if (static_cast<std::int32_t>(file.size()) != content_size)
    r.problems.push_back("the file has " + std::to_string(file.size()) + " bytes; a content file has 63165");
  const std::string content = padded(file);
  auto byte = [&](std::int32_t offset) { return static_cast<unsigned char>(content[static_cast<std::size_t>(offset)]); };

  // The frame check marks.
  if (byte(frame_marks_at) != cp::frame_bl || byte(frame_marks_at + 3) != cp::frame_h ||
      byte(frame_marks_at + 7) != cp::frame_br)
    problem(frame_marks_at, "the frame check marks (help line 15, bytes 67, 70, 74) are " +
                                hex_byte(byte(frame_marks_at)) + " " + hex_byte(byte(frame_marks_at + 3)) + " " +
                                hex_byte(byte(frame_marks_at + 7)) + "; the program needs 0xC8 0xCD 0xBC");

  // The title check: the program compares bytes 57162 down to 57143 with its
  // constant.
  const std::string shown = content.substr(static_cast<std::size_t>(title_check_at), title_check_bytes);
  const std::string readable_title = textconv::to_readable(trim_blanks(shown));
  if (title) {
    // The file holds the title in screen order and the constant is in logical order, so one of
    // them has to be reversed before they are compared.
    if (textconv::reverse(shown) != title->constant)
      problem(title_check_at, "the title bytes «" + readable_title + "» differ from title_check «" +
                                  textconv::to_readable(trim_blanks(title->visual)) + "» of the texts file");
    else r.summary.push_back("title «" + readable_title + "»: matches the texts file");
  } else {
    r.summary.push_back("title «" + readable_title + "» (not compared: no texts file given)");
  }

  // Pages: the arrow cells.
  auto check_page = [&](std::int32_t at, const std::string& name) {
    // Only the first and last lines of a page are checked.
    for (int n : {0, page_lines - 1})
      if (byte(at + n * page_line_bytes + 2) != cp::blank)
        problem(at + n * page_line_bytes + 2,
                name + ", line " + std::to_string(n) + ": byte 2 is not blank; the page arrow is drawn there");
  };
  for (int k = 0; k < subject_count; ++k) check_page(subject_page_offset(k), "subject page " + two_digits(k));
  for (int p = 0; p < guide_page_count; ++p) check_page(guide_page_offset(p), "guide page " + std::to_string(p));

  // Questions.
  int natural = 0;
  for (int q = 0; q < question_count; ++q) {
    const std::int32_t at = question_offset(q);
    // Messages count questions from 1 and subjects from 0: at 12 questions a subject, q = 24 is
    // \"question 25 (subject 02)\".
    const std::string name =
        "question " + std::to_string(q + 1) + " (subject " + two_digits(q / subject_questions) + ")";
    int marked = 0;
    for (int n = 0; n < question_lines; ++n) {
      const std::int32_t line = at + n * question_line_bytes;
      const unsigned char b0 = byte(line);
      if (n == 0) {
        if (b0 == cp::natural_order_mark) ++natural;
        if (b0 != cp::blank && b0 != cp::natural_order_mark)
          problem(line, name + ": the question line begins with " + hex_byte(b0) + ", not a blank or 0xFD");
      } else {
        if (b0 == cp::correct_mark) ++marked;
        else if (b0 != cp::blank)
          problem(line,
                  name + ", option " + std::to_string(n) + ": begins with " + hex_byte(b0) + ", not a blank or 0xFF");
      }
      if (byte(line + question_number_byte) != cp::blank)
        problem(line + question_number_byte,
                name + ", line " + std::to_string(n) + ": byte 40 is not blank; the browser prints the number there");
    }
    // Catches a question without a marked option as well as one with several. The offset given is
    // that of the question line, as no single option is at fault.
    if (marked != 1)
      problem(at, name + ": " + std::to_string(marked) + " options marked correct (0xFF); it needs exactly one");
  }

  // Zero bytes end a line for every reader.
  for (std::int32_t i = 0; i < content_size; ++i)
    if (byte(i) == 0) {
      // Only the first zero byte is reported, so a file full of them does not flood the list.
      problem(i, "byte 0x00: the program's readers stop a line there");
      break;
    }

  // Presets.
  for (int i = 1; i <= preset_count; ++i) {
    const std::int32_t at = preset_offset(i);
    const std::string_view stored = std::string_view(content).substr(static_cast<std::size_t>(at), record_bytes);
    Preset p;
    // Only the result matters here; the fields read into p are not used.
    if (!read_preset(stored, &p)) problem(at, "preset " + std::to_string(i) + " does not follow the record format");
    // The two sides differ in both bad cases: the first preset without the letter, and a later one
    // with it. The byte is counted in stored order, unlike record_mode_at, which counts in the
    // reversed copy.
    if ((stored[preset_mode_byte] == record_mode1_letter) != (i == 1))
      problem(at + preset_mode_byte,
              "preset " + std::to_string(i) + ": byte 5 is " +
                  hex_byte(static_cast<unsigned char>(stored[preset_mode_byte])) +
                  (i == 1 ? "; the first preset needs M (0x4D) there" : "; only the first preset has M there"));
    if (stored[1] == ' ')
      problem(at + 1,
              "preset " + std::to_string(i) + ": the name's second byte is blank; the results list leaves it out");
  }

  // Put in front although built last, because the natural order count is known only after the
  // questions. The size is that of the file as given; the other counts are fixed text and need a
  // change here if the layout changes.
  r.summary.insert(r.summary.begin(), std::to_string(file.size()) + " bytes: 14 subject pages, 168 questions (" +
                                          std::to_string(natural) +
                                          " in natural order), 3 guide pages, 6 stage texts, the help page, 3 presets");
  return r;
}

}  // namespace velor
