/*
 * Turns a folder of text sources into the bytes of the binary content file and a generated C++
 * header of subject names. Sources are cut into "@" sections, the sections are laid out as display
 * bytes, and the results are joined in a fixed order with no separators or index, so a region's
 * place follows only from the lengths before it. Blanks stand in for what is absent or refused,
 * which keeps those lengths steady. Work goes on after an error so that one run can list many
 * findings, but compile_content hands out bytes only if the shared Report is ok at the end.
 */
#include "tools/content/compiler.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "formats/codepage.h"
#include "formats/layout.h"
#include "tools/content/blocks.h"

namespace velor {

namespace fs = std::filesystem;

namespace {

// A section of a source file: an "@word" line and the lines up to the next.
struct Section {
  std::string keyword;             // "page", "questions", ...
  // A view into the text held by file.lines, not a copy: the SourceFile must outlive its sections
  // and its lines must not change meanwhile.
  std::string_view rest;           // the text after the keyword
  int line = 0;                    // the "@" line
  std::size_t begin = 0, end = 0;  // its body: file.lines[begin, end)
};

// Splits a file into sections.  Lines before the first section must be
// comments or blank; an unknown "@word" is refused.  `inner` keywords (like
// "title") belong to the body of the section they stand in.
std::vector<Section> split_sections(const SourceFile& file, const std::vector<std::string>& known,
                                    const std::vector<std::string>& inner, Report& report) {
  std::vector<Section> sections;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const std::string& s = file.lines[i].text;
    if (s.empty() || s[0] != '@') {
      if (sections.empty() && !is_comment(s) && !is_blank(s))
        report.error(file.at(file.lines[i].number), "text before the first @ line");
      continue;
    }
    const std::size_t space = s.find(' ');
    std::string keyword = s.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    // An inner keyword neither closes the current section nor opens one; its line stays inside
    // [begin, end) for whoever reads the body, as "@title" does for compile_guide. This test has
    // to come before the next one, which would refuse the word as unknown.
    if (std::find(inner.begin(), inner.end(), keyword) != inner.end()) continue;
    if (std::find(known.begin(), known.end(), keyword) == known.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "@" : ", @") + k;
      report.error(file.at(file.lines[i].number), "unknown line @" + keyword + " (this file has " + list + ")");
      continue;
    }
    // A section's end is provisional: it is first set to the end of the file and cut back here
    // when the next known keyword turns up. With "@page" at index 4 and "@questions" at index 30
    // the page body is [5, 30). An unknown "@" line does not cut it, so that line stays in the
    // body.
    if (!sections.empty()) sections.back().end = i;
    Section sec;
    sec.keyword = keyword;
    sec.rest = after_marker(s, keyword.size() + 1);
    sec.line = file.lines[i].number;
    sec.begin = i + 1;
    sec.end = file.lines.size();
    sections.push_back(sec);
  }
  return sections;
}

// The pointers point into `all`, so they hold only as long as that vector lives and is not
// changed. The result keeps file order, which lets compile_subject treat the first as the real one
// and report the rest.
std::vector<const Section*> sections_named(const std::vector<Section>& all, const std::string& keyword) {
  std::vector<const Section*> out;
  for (const Section& s : all)
    if (s.keyword == keyword) out.push_back(&s);
  return out;
}

std::string cells(int n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

// Nothing is put between the lines: the reader of the content file finds a line by its fixed width
// alone.
std::string join_lines(const Block& block) {
  std::string out;
  for (const Line& l : block.lines) out += l.bytes;
  return out;
}

// ---------------------------------------------------------------- subjects

struct Subject {
  std::string name_visual;  // 17 bytes, centred
  // The name as written in the source, kept only for the comment beside the bytes in the generated
  // header.
  std::string name_source;
  std::string page;       // 1512 bytes
  std::string questions;  // 12 records of 205 bytes
};

// Works in three passes: read the lines into questions, check the counts, then write a region of
// fixed size. A question line opens a record and the option lines after it join the latest one, so
// the order in the source is the order in the file. Comments and blank lines may stand anywhere
// between them.
void compile_questions(const SourceFile& file, const Section& sec, std::string* out, Report& report) {
  struct Question {
    int line;
    std::vector<std::string> lines;  // the 5 lines of 41 bytes
    std::vector<int> correct;        // source lines of the "*" options
    // Counts refused options too, so it can exceed 4, while `lines` never holds more than the
    // question and four options.
    int options = 0;
  };
  std::vector<Question> questions;
  for (std::size_t i = sec.begin; i < sec.end; ++i) {
    const SourceLine& sl = file.lines[i];
    const std::string_view s = sl.text;
    if (is_comment(s) || is_blank(s)) continue;
    std::string bytes, error;
    if (s[0] == '?') {
      const bool natural = s.size() >= 2 && s[1] == '=';
      // The record is opened before its text is laid out, so that a question with a faulty text
      // still collects its own options instead of passing them to the question before it.
      questions.push_back({sl.number, {}, {}, 0});
      if (!lay_out_question_line(natural ? cp::natural_order_mark : cp::blank, after_marker(s, natural ? 2 : 1), &bytes,
                                 &error)) {
        report.error(file.at(sl.number), error);
        bytes.assign(static_cast<std::size_t>(question_line_bytes), ' ');
      }
      questions.back().lines.push_back(bytes);
    } else if (s[0] == '-' || s[0] == '*') {
      if (questions.empty()) {
        report.error(file.at(sl.number), "an option before the first question (a \"?\" line)");
        continue;
      }
      Question& q = questions.back();
      // Counting comes before the check, so a fifth and a sixth option are each reported. A
      // refused option is left out of `correct` as well: if only the fifth is marked "*", the
      // question is also reported as having no correct option.
      if (++q.options > options_per_question) {
        report.error(file.at(sl.number), "a fifth option: a question has exactly 4");
        continue;
      }
      const bool correct = s[0] == '*';
      if (correct) q.correct.push_back(sl.number);
      if (!lay_out_question_line(correct ? cp::correct_mark : cp::blank, after_marker(s, 1), &bytes, &error)) {
        report.error(file.at(sl.number), error);
        // A failed layout may leave partial bytes behind; a blank line takes their place, so that
        // the options after it keep their position in the record.
        bytes.assign(static_cast<std::size_t>(question_line_bytes), ' ');
      }
      q.lines.push_back(bytes);
    } else {
      report.error(file.at(sl.number), "expected a question (\"? \" or \"?= \") or an option (\"- \" or \"* \")");
    }
  }
  for (const Question& q : questions) {
    if (q.options < options_per_question)
      report.error(file.at(q.line), "the question has " + std::to_string(q.options) + " options; it needs 4");
    if (q.correct.empty()) report.error(file.at(q.line), "no correct option: mark exactly one with \"*\"");
    if (q.correct.size() > 1) {
      std::string lines;
      for (int l : q.correct) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
      report.error(file.at(q.line), std::to_string(q.correct.size()) + " correct options (lines " + lines +
                                        "): mark exactly one with \"*\"");
    }
  }
  if (static_cast<int>(questions.size()) != subject_questions)
    report.error(file.at(sec.line), std::to_string(questions.size()) + " questions; a subject has exactly 12");
  out->clear();
  // Always writes 12 x 5 x 41 = 2460 bytes. Missing questions or lines become blanks, and
  // questions after the twelfth are dropped here, having been reported above.
  for (std::size_t k = 0; k < static_cast<std::size_t>(subject_questions); ++k) {
    for (std::size_t n = 0; n < static_cast<std::size_t>(question_lines); ++n) {
      if (k < questions.size() && n < questions[k].lines.size()) *out += questions[k].lines[n];
      else out->append(static_cast<std::size_t>(question_line_bytes), ' ');
    }
  }
}

Subject compile_subject(const SourceFile& file, Report& report) {
  Subject subject;
  // Blank regions of full size come first, so a subject without a @page or @questions line still
  // has fields of the right length.
  subject.page.assign(static_cast<std::size_t>(page_bytes), ' ');
  subject.questions.assign(static_cast<std::size_t>(question_bytes * subject_questions), ' ');
  subject.name_visual.assign(static_cast<std::size_t>(subject_name_cells), ' ');
  const std::vector<Section> sections = split_sections(file, {"name", "page", "questions"}, {}, report);
  for (const char* keyword : {"name", "page", "questions"}) {
    const auto found = sections_named(sections, keyword);
    if (found.empty()) report.error(file.at(0), std::string("no @") + keyword + " line");
    for (std::size_t k = 1; k < found.size(); ++k)
      report.error(file.at(found[k]->line), std::string("a second @") + keyword + " line");
  }
  // The sections may come in any order. A repeated one, already reported above, is compiled too
  // and replaces the result of the earlier one.
  for (const Section& sec : sections) {
    if (sec.keyword == "name") {
      subject.name_source = std::string(sec.rest);
      std::string visual, error;
      if (sec.rest.empty()) {
        report.error(file.at(sec.line), "the subject has no name");
      } else if (!shape_text(sec.rest, &visual, &error)) {
        report.error(file.at(sec.line), error);
      } else if (static_cast<int>(visual.size()) > subject_name_cells) {
        report.error(file.at(sec.line), "the name takes " + cells(static_cast<int>(visual.size())) + "; at most 17 fit");
      } else {
        // The width was checked just above, so the text fits in 17 cells and `error` needs no look
        // afterwards.
        subject.name_visual = textconv::fit(visual, subject_name_cells, textconv::Align::center, &error);
      }
      for (std::size_t i = sec.begin; i < sec.end; ++i)
        if (!is_comment(file.lines[i].text) && !is_blank(file.lines[i].text))
          report.error(file.at(file.lines[i].number), "text after @name: the page starts with @page");
    } else if (sec.keyword == "page") {
      if (!sec.rest.empty()) report.error(file.at(sec.line), "the page text starts on the line after @page");
      subject.page = join_lines(lay_out_block(file, sec.begin, sec.end, page_shape, sec.line, false, report));
    } else if (sec.keyword == "questions") {
      compile_questions(file, sec, &subject.questions, report);
    }
  }
  return subject;
}

// The subject files: subjects/NN-NAME.txt for NN = 00..13.
std::vector<std::string> find_subject_files(const std::string& dir, Report& report) {
  // One slot per subject number, where an empty string means no file was found. The vector has its
  // full size even when the folder cannot be read, so the caller can still go through it by
  // number.
  std::vector<std::string> files(subject_count);
  const std::string folder = dir + "/subjects";
  std::error_code ec;
  std::vector<std::string> names;
  // With an error code the iterator does not throw when the folder cannot be opened: it equals the
  // end iterator, the loop body does not run, and `ec` is looked at afterwards.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  if (ec) {
    report.error({folder, 0}, "cannot read the folder of subject files");
    return files;
  }
  // Directory order is unspecified; sorting makes the choice of "first" file for a number, and the
  // order of the messages, the same on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (n.size() < 4 || n.substr(n.size() - 4) != ".txt") continue;
    // "00-.txt" has 7 characters, so a length above 7 demands at least one character of name after
    // the dash. The cast is needed because isdigit is undefined for negative char values, which
    // the bytes of a non-ASCII file name can be.
    const bool numbered = n.size() > 7 && std::isdigit(static_cast<unsigned char>(n[0])) &&
                          std::isdigit(static_cast<unsigned char>(n[1])) && n[2] == '-';
    // "07-x.txt" gives 0 * 10 + 7 = 7. A name without the number gives -1 and is refused together
    // with numbers past the last subject, such as 14. Files that do not end in ".txt" were passed
    // over silently before this.
    const int k = numbered ? (n[0] - '0') * 10 + (n[1] - '0') : -1;
    if (k < 0 || k >= subject_count) {
      report.error({folder + "/" + n, 0}, "not a subject file: subject files are named 00-NAME.txt .. 13-NAME.txt");
      continue;
    }
    if (!files[static_cast<std::size_t>(k)].empty()) {
      report.error({folder + "/" + n, 0}, "a second file for subject " + n.substr(0, 2) + " (the first is " +
                                              files[static_cast<std::size_t>(k)] + ")");
      continue;
    }
    files[static_cast<std::size_t>(k)] = folder + "/" + n;
  }
  for (int k = 0; k < subject_count; ++k) {
    if (files[static_cast<std::size_t>(k)].empty()) {
      char nn[3];
      std::snprintf(nn, sizeof nn, "%02d", k);
      report.error({folder, 0}, std::string("subject ") + nn + " is missing: write " + folder + "/" + nn + "-NAME.txt");
    }
  }
  return files;
}

// ------------------------------------------------------------------- guide

std::string compile_guide(const SourceFile& file, const TitleCheck* title, Report& report) {
  // Writes three pages whatever the number of sections: absent ones become blank pages, and those
  // after the third are reported by count and left out. Only the second page goes through the
  // title steps.
  std::string out;
  const std::vector<Section> sections = split_sections(file, {"page"}, {"title"}, report);
  if (sections.size() != static_cast<std::size_t>(guide_page_count))
    report.error(file.at(0), std::to_string(sections.size()) + " pages; the guide has exactly 3 (@page lines)");
  for (std::size_t p = 0; p < static_cast<std::size_t>(guide_page_count); ++p) {
    if (p >= sections.size()) {
      out.append(static_cast<std::size_t>(page_bytes), ' ');
      continue;
    }
    const Section& sec = sections[p];
    if (!sec.rest.empty()) report.error(file.at(sec.line), "the page text starts on the line after @page");
    // Only for the second page (p == 1) is the layout told that a title may stand there. The loop
    // below then reports "@title" lines elsewhere, including a later one on the second page, by
    // comparing with the line the layout accepted.
    Block block = lay_out_block(file, sec.begin, sec.end, page_shape, sec.line, p == 1, report);
    for (std::size_t i = sec.begin; i < sec.end; ++i) {
      const std::string& s = file.lines[i].text;
      if (s.rfind("@title", 0) == 0 && !(p == 1 && block.has_title && block.title_line == file.lines[i].number))
        report.error(file.at(file.lines[i].number), "@title stands only as the first line of the second page");
    }
    if (p == 1) {
      // Line 0 carries the title at bytes 23..42; the program checks it at
      // start-up against its own copy.
      std::string title_bytes;
      int line = block.lines[0].source_line != 0 ? block.lines[0].source_line : sec.line;
      if (block.has_title && !block.title_text.empty()) {
        std::string visual, error;
        const std::string_view t = block.title_text;
        // The title's own text has two forms: after "~" it is raw display bytes, otherwise it is
        // text to be shaped. Both end up in `visual`, in display order.
        const bool ok = t[0] == '~' ? parse_raw(after_marker(t, 1), &visual, &error) : shape_text(t, &visual, &error);
        if (!ok) {
          report.error(file.at(block.title_line), error);
        } else if (t[0] == '~' && static_cast<int>(visual.size()) == title_check_bytes) {
          // A raw title of exactly 20 bytes is taken as it stands; a shorter one is centred like
          // shaped text, with blanks around it.
          title_bytes = visual;
        } else {
          title_bytes = textconv::fit(visual, title_check_bytes, textconv::Align::center, &error);
          if (!error.empty())
            report.error(file.at(block.title_line),
                         "the title takes " + cells(static_cast<int>(visual.size())) + "; at most 20 fit");
        }
        if (title && !title_bytes.empty() && title_bytes != title->visual)
          report.error(file.at(block.title_line),
                       "this title differs from title_check of the texts file; write @title alone to take that one");
      } else if (title) {
        // Reached both for "@title" without a text and for a page without "@title": the title of
        // the texts file, if one was read, is used in either case.
        title_bytes = title->visual;
      } else if (block.has_title) {
        report.error(file.at(block.title_line),
                     "@title without a text takes the title from the texts file: "
                     "give --title-texts");
      }
      std::string& line0 = block.lines[0].bytes;
      // 23 + 20 - 1 = 42 is the last byte of the title. This is a view into line0, so it must not
      // be used after the replace below.
      const std::string_view under = std::string_view(line0).substr(title_first_byte, title_check_bytes);
      if (!title_bytes.empty()) {
        // The title may overwrite only blanks or an identical copy of itself. Other page text at
        // these bytes is an error, so that it is not lost without notice.
        if (under.find_first_not_of(' ') != std::string_view::npos && under != title_bytes) {
          report.error(file.at(line),
                       "line 0 of the second page carries the title at bytes 23..42; "
                       "start the page with @title");
        } else {
          line0.replace(title_first_byte, title_check_bytes, title_bytes);
        }
      } else if (!block.has_title && title == nullptr && under.find_first_not_of(' ') == std::string_view::npos) {
        // Reached only when no title was given in any way and the title's bytes are blank; a page
        // that has text there without "@title" does not get this message.
        report.error(file.at(sec.line), "the second page has no title: start it with @title");
      }
    }
    out += join_lines(block);
  }
  return out;
}

// ------------------------------------------------------------------ stages

std::string compile_stages(const SourceFile& file, Report& report) {
  std::string out;
  const std::vector<Section> sections = split_sections(file, {"stage"}, {}, report);
  if (sections.size() != static_cast<std::size_t>(stage_text_count))
    report.error(file.at(0), std::to_string(sections.size()) + " stage texts; there are exactly 6 (@stage lines)");
  // The stage number is the position of the section in the file, so swapping two @stage sections
  // swaps their texts. Sections after the sixth are reported by count and not compiled.
  for (std::size_t j = 0; j < static_cast<std::size_t>(stage_text_count); ++j) {
    if (j >= sections.size()) {
      out.append(static_cast<std::size_t>(stage_text_bytes), ' ');
      continue;
    }
    const Section& sec = sections[j];
    if (!sec.rest.empty()) report.error(file.at(sec.line), "the stage text starts on the line after @stage");
    out += join_lines(lay_out_block(file, sec.begin, sec.end, stage_shape, sec.line, false, report));
  }
  return out;
}

// -------------------------------------------------------------------- help

// The frame check marks on the last help line: the bottom of a double-line
// box at bytes 67..74.  The program refuses a content file without them.
constexpr int mark_bl_byte = 67, mark_h_byte = 70, mark_br_byte = 74;

std::string compile_help(const SourceFile& file, Report& report) {
  const std::vector<Section> sections = split_sections(file, {"help"}, {}, report);
  if (sections.size() != 1) {
    report.error(file.at(0), "the help file has one @help line, then the page");
    // Without a section there is nothing to lay out, so a blank page of full size is returned.
    // With more than one the work goes on with the first, to report its faults too.
    if (sections.empty()) return std::string(static_cast<std::size_t>(help_lines * help_line_bytes), ' ');
  }
  const Section& sec = sections[0];
  if (!sec.rest.empty()) report.error(file.at(sec.line), "the help page starts on the line after @help");
  Block block = lay_out_block(file, sec.begin, sec.end, help_shape, sec.line, false, report);
  const Line& last = block.lines.back();
  // Plain char may be signed, and a byte above 127 would then be negative and never equal to an
  // unsigned code; the cast makes the comparison work on either kind of platform.
  const auto at = [&](int b) { return static_cast<unsigned char>(last.bytes[static_cast<std::size_t>(b)]); };
  if (at(mark_bl_byte) != cp::frame_bl || at(mark_h_byte) != cp::frame_h || at(mark_br_byte) != cp::frame_br) {
    auto show = [&](int b) { return "\"" + print_raw(last.bytes.substr(static_cast<std::size_t>(b), 1)) + "\""; };
    report.error(file.at(last.source_line != 0 ? last.source_line : sec.line),
                 "the last help line (line 15) must carry \u255A at byte 67, \u2550 at byte 70 and \u255D at byte 74 "
                 "(the program checks them); it has " +
                     show(mark_bl_byte) + ", " + show(mark_h_byte) + " and " + show(mark_br_byte));
  }
  return join_lines(block);
}

// ----------------------------------------------------------------- presets

std::string compile_presets(const SourceFile& file, Report& report) {
  std::string out;
  const std::vector<Section> sections = split_sections(file, {"preset"}, {}, report);
  if (sections.size() != static_cast<std::size_t>(preset_count))
    report.error(file.at(0), std::to_string(sections.size()) + " presets; there are exactly 3 (@preset lines)");
  for (std::size_t i = 0; i < static_cast<std::size_t>(preset_count); ++i) {
    // A full blank record, which stays in the output if the section is absent or build_preset
    // refuses it.
    std::string stored(static_cast<std::size_t>(record_bytes), ' ');
    if (i >= sections.size()) {
      out += stored;
      continue;
    }
    const Section& sec = sections[i];
    Preset preset;
    std::map<std::string, int> seen;  // field -> line
    int name_line = sec.line;
    for (std::size_t k = sec.begin; k < sec.end; ++k) {
      const SourceLine& sl = file.lines[k];
      const std::string_view s = sl.text;
      if (is_comment(s) || is_blank(s)) continue;
      const std::size_t colon = s.find(':');
      // A line without a colon gives an empty field name, which the next test refuses with the
      // same message as an unknown field. That is also why colon + 1 can be used further down
      // without another check.
      const std::string field(s.substr(0, colon == std::string_view::npos ? 0 : colon));
      if (field != "name" && field != "stages" && field != "mode" && field != "score") {
        report.error(file.at(sl.number), "expected \"name:\", \"stages:\", \"mode:\" or \"score:\"");
        continue;
      }
      if (seen.count(field)) {
        report.error(file.at(sl.number), "a second \"" + field + ":\" line");
        continue;
      }
      // Noted before the value is checked: a field with a bad number counts as present, so it
      // draws one message and not a second one about a missing line. The preset then keeps its
      // default for that field.
      seen[field] = sl.number;
      const std::string_view value = after_marker(s, colon + 1);
      if (field == "name") {
        preset.name = std::string(value);
        name_line = sl.number;
        continue;
      }
      int number = 0;
      // Four characters are enough for the largest limit, 9999. Leading zeros count towards the
      // length: "0007" is read as 7, "00007" is refused.
      bool digits = !value.empty() && value.size() <= 4;
      for (char c : value) {
        digits = digits && c >= '0' && c <= '9';
        number = number * 10 + (c - '0');
      }
      // Stages run from 0 to 7, the mode is 1 or 2, and the score runs from 0 to 9999.
      // build_preset relies on these ranges, since it gives the stages one digit and the score
      // four bytes.
      const int top = field == "stages" ? 7 : field == "mode" ? 2 : 9999;
      const int bottom = field == "mode" ? 1 : 0;
      if (!digits || number < bottom || number > top) {
        report.error(file.at(sl.number),
                     "\"" + field + ":\" takes a number from " + std::to_string(bottom) + " to " + std::to_string(top));
        continue;
      }
      (field == "stages" ? preset.stages : field == "mode" ? preset.mode : preset.score) = number;
    }
    for (const char* f : {"name", "stages", "mode", "score"})
      if (!seen.count(f)) report.error(file.at(sec.line), std::string("the preset has no \"") + f + ":\" line");
    std::string error;
    // Tried even if another field was faulty, so that errors in the name show up in the same run.
    // build_preset sets `stored` only on success, so a refused name leaves the blank record.
    if (seen.count("name") && !build_preset(preset, &stored, &error)) {
      report.error(file.at(name_line), error);
    } else if (seen.count("name")) {
      // The name entry's preset start reads byte 5 of the record as stored:
      // "M" starts the first row's quiz in mode 1, anything else in mode 2.
      const bool m = stored[preset_mode_byte] == record_mode1_letter;
      // The stored record begins with the name in typing order, padded with blanks, so this byte
      // belongs to the name and not to the mode field. A first name of fewer than 6 bytes has a
      // blank here and fails as well.
      if (i == 0 && !m)
        report.error(file.at(name_line),
                     "the first preset's name must have the byte M (\\x4D) as its 6th byte "
                     "in typing order: the program starts this row's quiz in mode 1 by it");
      if (i != 0 && m)
        report.error(file.at(name_line),
                     "the 6th byte of this name is M (0x4D): only the first preset may have "
                     "it, the program would start this row in mode 1");
      // The results list leaves out a record whose second name byte is blank.
      if (stored[1] == ' ')
        report.error(file.at(name_line),
                     "the name's second character is a blank: the results list would leave "
                     "the record out");
    }
    out += stored;
  }
  return out;
}

// The table gets one row per subject in number order, so the index in sta_text is the subject
// number. A row is 17 bytes plus one for the terminating zero of the string literal.
std::string sta_header(const std::vector<Subject>& subjects, const std::string& src_dir) {
  std::string out = "// Generated by velor-compile from " + src_dir +
                    "/subjects: the subject names as the subject grid\n"
                    "// and the page header show them (display bytes, visual order, centred in 17 cells).\n"
                    "#pragma once\n\nnamespace txt {\n\ninline constexpr char sta_text[" +
                    std::to_string(subject_count) + "][" + std::to_string(subject_name_cells + 1) + "] = {\n";
  for (std::size_t k = 0; k < subjects.size(); ++k) {
    out += "    \"";
    for (char c : subjects[k].name_visual) {
      char buf[8];
      // Writing each byte as an escape, letters included, matters: a hex escape takes in every hex
      // digit that follows, so a plain "A" after "\x8D" would be read as part of it. The cast
      // keeps bytes above 127 from being printed as long negative values.
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      out += buf;
    }
    out += "\",  // " + std::string(k < 10 ? "0" : "") + std::to_string(k) + " " + subjects[k].name_source + "\n";
  }
  out += "};\n\n}  // namespace txt\n";
  return out;
}

}  // namespace

// Builds one line of 41 bytes: the marker at byte 0 and the text to its right. Raw text ("~") is
// put from byte 1 on as given, while other text is shaped and set against the right edge of its 38
// cells. The marker goes in last, so after a false return `bytes` may be blank or half filled and
// the caller must replace it.
bool lay_out_question_line(unsigned char marker, std::string_view text, std::string* bytes, std::string* error) {
  error->clear();
  std::string visual;
  bytes->assign(static_cast<std::size_t>(question_line_bytes), ' ');
  if (!text.empty() && text[0] == '~') {
    if (!parse_raw(after_marker(text, 1), &visual, error)) return false;
    if (static_cast<int>(visual.size()) > question_line_bytes - 1) {
      *error = "the raw line has " + std::to_string(visual.size()) + " bytes; bytes 1..40 are 40";
      return false;
    }
    bytes->replace(1, visual.size(), visual);
    // Raw text may be 40 bytes long, but the last of them must then be a blank: 39 bytes, 1..39,
    // are left for visible text.
    if ((*bytes)[question_number_byte] != ' ') {
      *error = "byte 40 stays blank: the question browser prints the question number there";
      return false;
    }
  } else {
    if (text.empty()) {
      *error = "an empty line: write the text after the marker";
      return false;
    }
    if (!shape_text(text, &visual, error)) return false;
    if (static_cast<int>(visual.size()) > question_text_cells ||
        !place_right(visual, question_line_bytes, question_text_right + 1 - question_text_cells, question_text_right,
                     bytes)) {
      *error = "too long: " + cells(static_cast<int>(visual.size())) + ", at most 38";
      return false;
    }
  }
  (*bytes)[0] = static_cast<char>(marker);
  return true;
}

// Turns a name as written in the source into bytes in typing order. Shaping gives display order,
// so each shaped run is reversed before it is appended, while raw bytes are appended unchanged. On
// failure `logical` may hold only the runs done so far.
bool name_bytes(std::string_view name, std::string* logical, std::string* error) {
  std::vector<textconv::Char> chars;
  logical->clear();
  if (!parse_text(name, &chars, error)) return false;
  // Runs of text are shaped as the editor shapes typed words; a raw byte
  // stands at its own place and ends the word before it.
  std::vector<textconv::Char> run;
  auto flush = [&]() {
    if (run.empty()) return true;
    std::string visual;
    if (!shape_text(run, &visual, error)) return false;
    *logical += textconv::reverse(visual);
    run.clear();
    return true;
  };
  for (const textconv::Char& c : chars) {
    if (c.byte >= 0) {
      // The run so far has to go out before the raw byte, or the byte would land ahead of the text
      // typed before it.
      if (!flush()) return false;
      logical->push_back(static_cast<char>(c.byte));
    } else {
      run.push_back(c);
    }
  }
  // The last run has no raw byte after it to push it out; without this call a name of plain text
  // would come out empty.
  return flush();
}

// The record is composed as it reads on the screen and then reversed as a whole. With the name
// "ABC" and the score 250, the written form starts with "250 " and ends with 17 blanks and "CBA";
// stored, it starts with "ABC" and 17 blanks and ends with " 052". The caller must give a score of
// 0..9999 and stages of one digit, which are not checked here.
bool build_preset(const Preset& p, std::string* stored, std::string* error) {
  std::string logical;
  error->clear();
  if (!name_bytes(p.name, &logical, error)) return false;
  if (logical.empty()) {
    *error = "the preset has an empty name";
    return false;
  }
  // This limit also keeps the padding length below from wrapping around, as it is an unsigned
  // subtraction; with at most 19 bytes of name at least one blank remains in the 20.
  if (static_cast<int>(logical.size()) > preset_name_cells) {
    *error = "the name takes " + cells(static_cast<int>(logical.size())) + "; at most 19 fit";
    return false;
  }
  // Written form: score (4, left-aligned), pass flag, mode letter, stages
  // digit, then the name in display order right-aligned in 20 bytes.
  std::string written = std::to_string(p.score);
  written.resize(record_score_bytes, ' ');
  written += p.score >= pass_mark(p.stages, p.mode == 1) ? record_pass_flag : ' ';
  written += p.mode == 1 ? record_mode1_letter : ' ';
  written += static_cast<char>('0' + p.stages);
  written += std::string(static_cast<std::size_t>(record_name_bytes) - logical.size(), ' ');
  written += textconv::reverse(logical);
  *stored = textconv::reverse(written);
  return true;
}

// Takes the first line that starts with "title_check " and ignores the rest of the file. The title
// is filled in completely only when true is returned; where the entry is absent or malformed, the
// reason goes to the report.
bool read_title_check(const std::string& path, TitleCheck* title, Report& report) {
  const SourceFile file = read_source(path, report);
  if (!file.found) return false;
  for (const SourceLine& sl : file.lines) {
    const std::string& s = sl.text;
    if (s.rfind("title_check ", 0) != 0) continue;
    const std::size_t open = s.find('"');
    // The length test demands a second quote: in a line that ends right after the opening quote,
    // that one character would otherwise pass as the closing quote too.
    if (open == std::string::npos || s.size() < open + 2 || s.back() != '"') {
      report.error(file.at(sl.number), "expected title_check 20 ALIGN logical \"TEXT\"");
      return false;
    }
    // The words before the text: name, length, alignment, "logical".
    std::vector<std::string> words;
    // Splits at runs of spaces, so columns may be aligned freely. Spaces just before the quote
    // make no empty word, because a word is added only if q moved past p.
    for (std::size_t p = 0; p < open;) {
      while (p < open && s[p] == ' ') ++p;
      std::size_t q = p;
      while (q < open && s[q] != ' ') ++q;
      if (q > p) words.push_back(s.substr(p, q - p));
      p = q;
    }
    textconv::Align align{};
    if (words.size() != 4 || words[1] != "20" || !textconv::parse_align(words[2], &align) || words[3] != "logical") {
      report.error(file.at(sl.number),
                   "title_check must be 20 bytes stored logical (title_check 20 ALIGN "
                   "logical \"TEXT\"): the program compares it with the reversed file bytes");
      return false;
    }
    // The quoted text: \" and \\ and \xNN escapes.
    std::string text;
    const std::string_view body = std::string_view(s).substr(open + 1, s.size() - open - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
      // The escapes are rewritten for shape_text rather than resolved here: \" becomes \x22, a
      // double backslash stays a pair, and \xNN passes through character by character. Taking the
      // pair in one step matters, since in \\x41 the second backslash must not be seen as the
      // start of an escape.
      if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '"') {
        text += "\\x22";
        ++i;
      } else if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '\\') {
        text += "\\\\";
        ++i;
      } else {
        text += body[i];
      }
    }
    std::string visual, error;
    if (!shape_text(text, &visual, &error)) {
      report.error(file.at(sl.number), error);
      return false;
    }
    title->visual = textconv::fit(visual, title_check_bytes, align, &error);
    if (!error.empty()) {
      report.error(file.at(sl.number), error);
      return false;
    }
    // Both orders are kept: compile_guide puts `visual` on the page, and `constant` is the same 20
    // bytes reversed.
    title->constant = textconv::reverse(title->visual);
    return true;
  }
  report.error(file.at(0), "no title_check entry");
  return false;
}

// Subjects come first, then the other files in the order of the region calls, and that order is
// the format. With 14 subjects the pages take 14 * 1512 = 21168 bytes, the questions of subject k
// start at 21168 + 2460 * k, and the guide starts at 55608. Reordering these steps moves the data
// in the file.
CompileResult compile_content(const CompileOptions& options) {
  CompileResult result;
  Report report;
  const std::string& dir = options.src_dir;

  TitleCheck title;
  // No texts file is a valid choice, and a failed read was already reported; in both cases the
  // guide is compiled with a null title.
  const bool have_title = !options.title_texts.empty() && read_title_check(options.title_texts, &title, report);

  std::vector<Subject> subjects;
  std::vector<CheckedFile> checked;  // every source read, for the content checks
  for (const std::string& path : find_subject_files(dir, report)) {
    // An absent subject, already reported, still gets an entry of blanks, so that the subjects
    // after it keep their numbers.
    if (path.empty()) {
      subjects.push_back({std::string(static_cast<std::size_t>(subject_name_cells), ' '), "",
                          std::string(static_cast<std::size_t>(page_bytes), ' '),
                          std::string(static_cast<std::size_t>(question_bytes * subject_questions), ' ')});
      continue;
    }
    const SourceFile file = read_source(path, report);
    subjects.push_back(compile_subject(file, report));
    checked.push_back({file, SourceKind::subject});
  }
  std::string content;
  // Two loops, because the file holds the pages of all subjects together and then all their
  // questions, not subject by subject.
  for (const Subject& s : subjects) content += s.page;
  for (const Subject& s : subjects) content += s.questions;
  // The other files; a missing one leaves its region blank (and fails).
  auto region = [&](const char* name, SourceKind kind, std::int32_t bytes, auto compile) {
    const SourceFile file = read_source(dir + "/" + name, report);
    content += file.found ? compile(file) : std::string(static_cast<std::size_t>(bytes), ' ');
    if (file.found) checked.push_back({file, kind});
  };
  region("guide.txt", SourceKind::guide, guide_page_count * page_bytes,
         [&](const SourceFile& f) { return compile_guide(f, have_title ? &title : nullptr, report); });
  region("stages.txt", SourceKind::stages, stage_text_count * stage_text_bytes,
         [&](const SourceFile& f) { return compile_stages(f, report); });
  region("help.txt", SourceKind::help, help_lines * help_line_bytes,
         [&](const SourceFile& f) { return compile_help(f, report); });
  region("presets.txt", SourceKind::presets, preset_bytes,
         [&](const SourceFile& f) { return compile_presets(f, report); });
  // Comes after the compiling, when `checked` holds the sources that were read, and writes to the
  // same report before ok() is asked, so an error found here also holds back the output.
  check_sources(dir, checked, options.checks, report);
  result.messages = report.messages();
  result.warnings = report.warnings();
  result.ok = report.ok();
  // Guards the sum of the region sizes against the size the format demands. The messages have
  // already been copied out of the report, so this one is added to the result directly and ok is
  // cleared by hand.
  if (result.ok && static_cast<std::int32_t>(content.size()) != content_size) {
    result.messages.push_back(dir + ":0: internal error: the content file came out " + std::to_string(content.size()) +
                              " bytes long");
    result.ok = false;
  }
  // On failure the content and the header stay empty, so a caller must look at ok before writing
  // either of them.
  if (result.ok) {
    result.content = std::move(content);
    result.sta_header = sta_header(subjects, dir);
  }
  return result;
}

}  // namespace velor
