#include "tools/register/table.h"

#include <cstdlib>

#include "texts/kit.h"
#include "tools/textconv/textconv.h"

namespace record {

namespace {

constexpr Words persian = {"فایل",  "ردیف", "نام", "نوع آزمون", "مرحله", "امتیاز",   "حد قبولی", "پایان",
                           "نتیجه", "بله",  "خیر", "قبول",      "مردود", "در جریان", "نمونه",    "یادداشت"};
constexpr Words english = {"file",    "record", "name", "order",  "stages",     "score",       "pass mark", "finished",
                           "verdict", "yes",    "no",   "passed", "not passed", "in progress", "example",   "note"};

}  // namespace

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}


const Words& words(Lang lang) { return lang == Lang::en ? english : persian; }

std::string order_words(int mode, Lang lang) {
  if (lang == Lang::en) return mode == 1 ? "sequential" : "by subject";
  std::string display = mode == 1 ? txt::str5 : txt::str6;
  display.erase(0, display.find_first_not_of(' '));
  display.erase(display.find_last_not_of(' ') + 1);
  return textconv::to_readable(display);
}

Verdict verdict_of(const Fields& f) {
  if (f.stages != stage_count) return Verdict::in_progress;
  return std::atoi(f.score.c_str()) >= pass_mark(f.stages, f.mode == 1) ? Verdict::passed : Verdict::not_passed;
}

const char* verdict_words(Verdict v, Lang lang) {
  const Words& w = words(lang);
  switch (v) {
    case Verdict::passed: return w.passed;
    case Verdict::not_passed: return w.not_passed;
    case Verdict::in_progress: break;
  }
  return w.in_progress;
}

Row describe(const std::string& file, int number, const Fields& f, bool example, Lang lang) {
  const Words& w = words(lang);
  Row row;
  row.file = file;
  row.number = std::to_string(number);
  row.name = textconv::to_readable(f.name);
  row.order = order_words(f.mode, lang);
  row.stages = std::to_string(f.stages) + "/" + std::to_string(stage_count);
  row.score = f.score;
  row.pass_mark = std::to_string(pass_mark(f.stages, f.mode == 1));
  row.finished = f.stages == stage_count ? w.yes : w.no;
  row.verdict = verdict_words(verdict_of(f), lang);
  row.note = example ? w.example : "";
  return row;
}

Row heading(Lang lang) {
  const Words& w = words(lang);
  return {w.file, w.record, w.name, w.order, w.stages, w.score, w.pass_mark, w.finished, w.verdict, ""};
}

std::vector<std::string> fields(const Row& r, const Layout& layout) {
  std::vector<std::string> f;
  if (layout.file_column) f.push_back(r.file);
  for (const std::string* s : {&r.number, &r.name, &r.order, &r.stages, &r.score, &r.pass_mark, &r.finished, &r.verdict})
    f.push_back(*s);
  if (layout.note_column) f.push_back(r.note);
  return f;
}

void write_csv(std::ostream& out, const std::vector<Row>& rows, const Layout& layout, Lang lang, bool bom) {
  if (bom) out << "\xEF\xBB\xBF";
  Row head = heading(lang);
  head.note = words(lang).note;
  std::vector<Row> all = {head};
  all.insert(all.end(), rows.begin(), rows.end());
  for (const Row& r : all) {
    const std::vector<std::string> f = fields(r, layout);
    for (std::size_t k = 0; k < f.size(); ++k) out << (k ? "," : "") << csv_field(f[k]);
    out << "\r\n";
  }
}

}  // namespace record
