/*
 * Derives everything the teacher gets from one list of stored events, keeping no state between
 * calls. build_report makes one pass over the events to fill tallies per pupil and per question,
 * then turns these into JSON shares, rankings and lists. The register goes another way:
 * register_file joins raw record bytes, and register_csv decodes such bytes again into rows.
 * load_content has to run first, since its Content supplies question texts and example records;
 * without it the report still comes out, with empty texts. Tallies and record lists hold pointers
 * into the caller's events, which must stay unchanged meanwhile.
 */
#include "server/report.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "formats/layout.h"
#include "formats/readable.h"
#include "texts/kit.h"
#include "texts/subjects.h"
#include "tools/content/files.h"

namespace classsrv {

using nlohmann::json;

// Entry k names subject k + 1. build_report reads this list and txt::sta_text with the same k, so
// both must keep the same order.
const char* const subject_names_en[] = {"The Sun",
                                        "Mercury and Venus",
                                        "The Earth",
                                        "The Moon",
                                        "Mars",
                                        "Jupiter",
                                        "Saturn",
                                        "Uranus and Neptune",
                                        "Asteroids and dwarf planets",
                                        "Comets and meteors",
                                        "Gravity and orbits",
                                        "The night sky",
                                        "Stars",
                                        "Galaxies and the universe"};
static_assert(sizeof subject_names_en / sizeof *subject_names_en == subject_count);

// Nothing is written to *error on success, so callers should test loaded. On failure error must
// point to a string.
Content load_content(const std::string& path, std::string* error) {
  Content c;
  std::string bytes;
  if (!velor::read_file(path, &bytes)) {
    *error = "cannot read the content file " + path;
    return c;
  }
  // The length is checked before any question or the presets are cut out, as both are taken from
  // fixed places in the bytes.
  if (bytes.size() < static_cast<std::size_t>(content_size)) {
    *error = path + " is shorter than a content file";
    return c;
  }
  // Stored from place 0, so question number n is found at questions[n - 1].
  for (int q = 0; q < question_count; ++q) c.questions.push_back(velor::read_question(bytes, q));
  c.presets = bytes.substr(static_cast<std::size_t>(presets_at), static_cast<std::size_t>(preset_bytes));
  // Set last, so that a Content from either early return stays marked as not loaded.
  c.loaded = true;
  return c;
}

// An unkeyed hash of class and name, so every server computes the same id without storing it. The
// result is "p" and 16 hex digits, from 8 hash bytes.
std::string pupil_id(const std::string& class_name, const std::string& name) {
  // The newline keeps the two parts apart: without it, class "ab" with name "c" and class "a" with
  // name "bc" would hash alike.
  const std::string key = class_name + '\n' + name;
  unsigned char hash[8];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
  char hex[2 * sizeof hash + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return std::string("p") + hex;
}

// Milliseconds are dropped, not rounded: 1999 gives "1970-01-01T00:00:01Z".
std::string iso_time(std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

namespace {

// Questions and subjects both count from 1, hence the shift before and after the integer division:
// question subject_questions is still in subject 1, the next one in subject 2.
int subject_of(int question) { return (question - 1) / subject_questions + 1; }

// 3 of 4 gives 0.75. A whole of 0 gives null, which keeps "nobody answered" distinct from a share
// of 0 and avoids dividing by zero.
json share(int part, int whole) { return whole ? json(static_cast<double>(part) / whole) : json(nullptr); }

// The last stored form of each (device, record place) beyond the examples.
std::vector<const StoredEvent*> latest_records(const ClassEvents& events) {
  // The map's key order, device first and then place, becomes the order of the records in the
  // register.
  std::map<std::pair<std::string, int>, const StoredEvent*> latest;
  for (const StoredEvent& s : events.events) {
    if (s.event.kind != EventKind::record || s.event.record.index <= preset_count) continue;
    // A new key starts with a null slot, which the first record fills; after that only a higher
    // seq replaces it, so the order of the events doesn't matter.
    const StoredEvent*& slot = latest[{s.device, s.event.record.index}];
    if (!slot || slot->seq < s.seq) slot = &s;
  }
  std::vector<const StoredEvent*> out;
  for (const auto& [key, s] : latest) out.push_back(s);
  return out;
}

// The arrays count first attempts only, indexed by subject - 1. The two pointers are borrowed from
// the events and stay null until such an event is met.
struct PupilTally {
  std::set<std::string> devices, servers;
  const StoredEvent* record = nullptr;       // the latest record
  const StoredEvent* last_answer = nullptr;  // the latest answer
  std::array<int, subject_count> first_total{}, first_right{};
};

// Orders by time received, with seq deciding ties: at equal times seq 7 is later than seq 5. A
// null b loses to anything, so the first event seen is taken.
bool later(const StoredEvent* a, const StoredEvent* b) {
  return !b || a->received_ms > b->received_ms || (a->received_ms == b->received_ms && a->seq > b->seq);
}

// The register's words, the question orders named by the quiz menu's captions.
formats::RegisterWords words_of(formats::Lang lang) { return formats::register_words(lang, txt::str5, txt::str6); }

// Returns a reference into w, so w must outlive its use.
const std::string& verdict_words(formats::Verdict v, const formats::RegisterWords& w) {
  return v == formats::Verdict::passed ? w.passed : v == formats::Verdict::not_passed ? w.not_passed : w.in_progress;
}

// answered and first_right count first attempts, second_right the right answers at a further
// attempt. chosen counts the options of all attempts, so its sum can exceed answered.
struct QuestionTally {
  int answered = 0, first_right = 0, second_right = 0;
  std::array<int, 4> chosen{};
};

}  // namespace

json build_report(const ClassEvents& events, const Content& content, std::int64_t generated_ms) {
  std::map<std::string, PupilTally> pupils;
  std::array<QuestionTally, question_count> questions{};
  for (const StoredEvent& s : events.events) {
    const Event& e = s.event;
    // Example records are skipped before the pupil lookup, because pupils[e.name] would otherwise
    // create a pupil for them.
    if (e.kind == EventKind::record && e.record.index <= preset_count) continue;
    PupilTally& p = pupils[e.name];
    p.devices.insert(s.device);
    p.servers.insert(s.server);
    if (e.kind == EventKind::record) {
      if (later(&s, p.record)) p.record = &s;
      continue;
    }
    const Answer& a = e.answer;
    if (later(&s, p.last_answer)) p.last_answer = &s;
    // Question and option count from 1 and are used as indexes without a check here, so stored
    // answers must keep to 1..question_count and 1..4.
    QuestionTally& q = questions[static_cast<std::size_t>(a.question - 1)];
    q.chosen[static_cast<std::size_t>(a.option - 1)]++;
    if (a.attempt == 1) {
      q.answered++;
      if (a.right) q.first_right++;
      const auto k = static_cast<std::size_t>(subject_of(a.question) - 1);
      p.first_total[k]++;
      if (a.right) p.first_right[k]++;
    } else if (a.right) {
      q.second_right++;
    }
  }

  json out;
  out["class"] = events.name;
  out["generated_at"] = iso_time(generated_ms);
  out["revision"] = events.revision;

  // Subjects.
  json subjects = json::array();
  // Share right and subject number, for subjects with at least one first attempt. With 5 of 10
  // right in subject 3 and 2 of 8 in subject 7, the list becomes [7, 3]; the stable sort leaves
  // equal shares in subject order.
  std::vector<std::pair<double, int>> reteach;
  for (int k = 0; k < subject_count; ++k) {
    int answered = 0, right = 0;
    for (const auto& [name, p] : pupils) answered += p.first_total[k], right += p.first_right[k];
    std::string fa(txt::sta_text[k]);
    subjects.push_back({{"subject", k + 1},
                        {"name_fa", formats::to_readable(formats::trimmed(fa))},
                        {"name_en", subject_names_en[k]},
                        {"answered", answered},
                        {"first_right", share(right, answered)}});
    if (answered) reteach.emplace_back(static_cast<double>(right) / answered, k + 1);
  }
  std::stable_sort(reteach.begin(), reteach.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out["subjects"] = subjects;
  json reteach_list = json::array();
  for (const auto& r : reteach) reteach_list.push_back(r.second);
  out["reteach"] = reteach_list;

  // Pupils, in the order of their names.
  const formats::RegisterWords persian = words_of(formats::Lang::fa), english = words_of(formats::Lang::en);
  json pupil_list = json::array();
  for (const auto& [name, p] : pupils) {
    formats::RegisterRecord f;
    if (p.record) {
      f = formats::decode_record(p.record->event.record.bytes, p.record->event.record.index, false);
    } else {
      // Without a record the order is taken from the latest answer, and the score is given as text
      // because it is parsed with atoi below.
      f.mode = p.last_answer ? p.last_answer->event.answer.order : 2;
      f.score = "0";
    }
    const formats::Verdict v = f.verdict;
    json shares = json::array();
    for (int k = 0; k < subject_count; ++k) shares.push_back(share(p.first_right[k], p.first_total[k]));
    pupil_list.push_back({{"id", pupil_id(events.name, name)},
                          {"name", name},
                          {"devices", p.devices.size()},
                          {"stages_done", f.stages},
                          {"score", std::atoi(f.score.c_str())},
                          {"pass_mark", f.pass_mark},
                          {"finished", f.finished},
                          {"verdict", v == formats::Verdict::passed       ? "passed"
                                      : v == formats::Verdict::not_passed ? "not_passed"
                                                                          : "in_progress"},
                          {"verdict_fa", verdict_words(v, persian)},
                          {"verdict_en", verdict_words(v, english)},
                          {"order", f.mode},
                          {"subjects", shares},
                          {"servers", p.servers}});
  }
  out["pupils"] = pupil_list;

  // Questions anyone answered; the most difficult: lowest share right at the
  // first attempt, then most lost.
  json question_list = json::array();
  std::vector<std::tuple<double, double, int>> difficulty;
  for (int q = 1; q <= question_count; ++q) {
    const QuestionTally& t = questions[static_cast<std::size_t>(q - 1)];
    const int chosen_all = t.chosen[0] + t.chosen[1] + t.chosen[2] + t.chosen[3];
    // A question with only further attempts stays listed: its answered is 0 and its shares are
    // null.
    if (t.answered == 0 && chosen_all == 0) continue;
    json item;
    item["question"] = q;
    item["subject"] = subject_of(q);
    item["stage"] = nullptr;
    // The stage a question is asked in depends on the order; the latest
    // answer to it tells.
    for (auto it = events.events.rbegin(); it != events.events.rend(); ++it)
      if (it->event.kind == EventKind::answer && it->event.answer.question == q) {
        item["stage"] = it->event.answer.stage;
        break;
      }
    const velor::QuestionText* text = content.loaded ? &content.questions[static_cast<std::size_t>(q - 1)] : nullptr;
    item["text"] = text ? text->text : "";
    item["options"] = text ? text->options : std::vector<std::string>{};
    // 0 stands for an unknown right option and is reported as null.
    const int correct = text ? text->correct : 0;
    item["correct"] = correct ? json(correct) : json(nullptr);
    item["answered"] = t.answered;
    // With 10 first attempts, 4 right at once and 3 right later, 3 are lost. Further attempts
    // without a stored first one can make this negative, so it is raised to 0 where used.
    const int lost = t.answered - t.first_right - t.second_right;
    item["first_right"] = share(t.first_right, t.answered);
    item["second_right"] = share(t.second_right, t.answered);
    item["lost"] = share(std::max(lost, 0), t.answered);
    item["chosen"] = t.chosen;
    // The strict comparison lets the lower option win a tie: chosen 5, 3, 3, 0 with option 1
    // correct gives 2.
    int most_wrong = 0;
    for (int o = 1; o <= 4; ++o)
      if (o != correct && t.chosen[static_cast<std::size_t>(o - 1)] > 0 &&
          (most_wrong == 0 ||
           t.chosen[static_cast<std::size_t>(o - 1)] > t.chosen[static_cast<std::size_t>(most_wrong - 1)]))
        most_wrong = o;
    item["most_wrong"] = most_wrong ? json(most_wrong) : json(nullptr);
    question_list.push_back(item);
    // Questions that everyone got right at once are not ranked. The lost share is negated so that
    // an ascending sort puts the larger loss first; (0.4, -0.3) comes before (0.4, -0.1), and the
    // question number settles full ties.
    if (t.answered && t.first_right < t.answered)
      difficulty.emplace_back(static_cast<double>(t.first_right) / t.answered,
                              -static_cast<double>(std::max(lost, 0)) / t.answered, q);
  }
  std::sort(difficulty.begin(), difficulty.end());
  json difficult = json::array();
  for (std::size_t k = 0; k < difficulty.size() && k < 10; ++k) difficult.push_back(std::get<2>(difficulty[k]));
  out["questions"] = question_list;
  out["difficult"] = difficult;
  return out;
}

// The bytes are joined as stored, with nothing between records. If the content was not loaded, the
// presets are empty and the file starts with the first device's records.
std::string register_file(const ClassEvents& events, const Content& content) {
  std::string out = content.presets;
  for (const StoredEvent* s : latest_records(events)) out += s->event.record.bytes;
  return out;
}

std::string register_csv(const std::string& register_bytes, const Content& content, formats::Lang lang) {
  std::vector<formats::RegisterRow> rows;
  // The reference is not const so that each decoded record can be moved into its row.
  for (formats::RegisterRecord& r : formats::decode_register(register_bytes, content.presets, false))
    rows.push_back({"", std::move(r)});
  return formats::register_csv(rows, words_of(lang), formats::RegisterColumns{}, true);
}

std::string answers_csv(const ClassEvents& events) {
  std::vector<const StoredEvent*> answers;
  for (const StoredEvent& s : events.events)
    if (s.event.kind == EventKind::answer) answers.push_back(&s);
  // Answers received in the same millisecond keep their order in the events.
  std::stable_sort(answers.begin(), answers.end(),
                   [](const StoredEvent* a, const StoredEvent* b) { return a->received_ms < b->received_ms; });
  std::ostringstream out;
  // The byte order mark lets spreadsheet programs recognise UTF-8. The header must match the order
  // of the fields written below.
  out << "\xEF\xBB\xBF"
      << "time,device,name,order,question,subject,stage,attempt,option,right\r\n";
  for (const StoredEvent* s : answers) {
    const Answer& a = s->event.answer;
    out << iso_time(s->received_ms) << ',' << s->device << ',' << formats::csv_field(s->event.name) << ',' << a.order
        << ',' << a.question << ',' << subject_of(a.question) << ',' << a.stage << ',' << a.attempt << ',' << a.option
        << ',' << (a.right ? "yes" : "no") << "\r\n";
  }
  return out.str();
}

}  // namespace classsrv
