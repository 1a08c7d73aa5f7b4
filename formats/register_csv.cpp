#include "formats/register_csv.h"

#include <cstdlib>

#include "formats/layout.h"
#include "formats/readable.h"
#include "formats/record.h"

namespace formats {

RegisterRecord decode_record(std::string_view stored, int number, bool example) {
  const std::string written(stored.rbegin(), stored.rend());
  RegisterRecord r;
  r.number = number;
  r.example = example;
  r.name = to_readable(trimmed(std::string_view(written).substr(record_name_at, record_name_bytes)));
  const char stages = written[record_stages_at];
  r.stages = stages >= '0' && stages <= '0' + record_stages_most ? stages - '0' : 0;
  r.mode = written[record_mode_at] == record_mode1_letter ? 1 : 2;
  r.pass_flag = written[record_pass_at] == record_pass_flag;
  r.score = trimmed(std::string_view(written).substr(record_score_at, record_score_bytes));
  r.pass_mark = pass_mark(r.stages, r.mode == 1);
  r.finished = r.stages == stage_count;
  if (r.finished) r.verdict = std::atoi(r.score.c_str()) >= r.pass_mark ? Verdict::passed : Verdict::not_passed;
  return r;
}

std::vector<RegisterRecord> decode_register(std::string_view file, std::string_view presets, bool with_examples) {
  const bool has_examples = !presets.empty() && file.substr(0, presets.size()) == presets;
  std::vector<RegisterRecord> records;
  const std::size_t count = file.size() / record_bytes;
  for (std::size_t n = 0; n < count; ++n) {
    const bool example = has_examples && n < preset_count;
    if (example && !with_examples) continue;
    records.push_back(decode_record(file.substr(n * record_bytes, record_bytes), static_cast<int>(n + 1), example));
  }
  return records;
}

RegisterWords register_words(Lang lang, std::string_view sequential_caption, std::string_view by_subject_caption) {
  if (lang == Lang::en)
    return {"file", "record", "name", "order", "stages", "score", "pass mark", "finished", "verdict", "note",
            "yes", "no", "passed", "not passed", "in progress", "example", "sequential", "by subject"};
  return {"فایل", "ردیف", "نام", "نوع آزمون", "مرحله", "امتیاز", "حد قبولی", "پایان", "نتیجه", "یادداشت",
          "بله", "خیر", "قبول", "مردود", "در جریان", "نمونه",
          to_readable(trimmed(sequential_caption)), to_readable(trimmed(by_subject_caption))};
}

std::vector<std::string> register_heading(const RegisterWords& w, RegisterColumns columns) {
  std::vector<std::string> cells;
  if (columns.file) cells.push_back(w.file);
  for (const std::string* s : {&w.record, &w.name, &w.order, &w.stages, &w.score, &w.pass_mark, &w.finished, &w.verdict})
    cells.push_back(*s);
  if (columns.note) cells.push_back(w.note);
  return cells;
}

std::vector<std::string> register_cells(const RegisterRecord& r, std::string_view file, const RegisterWords& w,
                                        RegisterColumns columns) {
  std::vector<std::string> cells;
  if (columns.file) cells.emplace_back(file);
  cells.push_back(std::to_string(r.number));
  cells.push_back(r.name);
  cells.push_back(r.mode == 1 ? w.sequential : w.by_subject);
  cells.push_back(std::to_string(r.stages) + "/" + std::to_string(stage_count));
  cells.push_back(r.score);
  cells.push_back(std::to_string(r.pass_mark));
  cells.push_back(r.finished ? w.yes : w.no);
  cells.push_back(r.verdict == Verdict::passed       ? w.passed
                  : r.verdict == Verdict::not_passed ? w.not_passed
                                                     : w.in_progress);
  if (columns.note) cells.push_back(r.example ? w.example : "");
  return cells;
}

std::string csv_field(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string register_csv(const std::vector<RegisterRow>& rows, const RegisterWords& words, RegisterColumns columns,
                         bool bom) {
  std::string csv = bom ? "\xEF\xBB\xBF" : "";
  auto line = [&csv](const std::vector<std::string>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k > 0) csv += ',';
      csv += csv_field(cells[k]);
    }
    csv += "\r\n";
  };
  line(register_heading(words, columns));
  for (const RegisterRow& row : rows) line(register_cells(row.record, row.file, words, columns));
  return csv;
}

}  // namespace formats
