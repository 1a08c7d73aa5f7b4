// What the teacher sees of a class, computed from its stored events and the
// content file: the report (JSON), and the downloads register.fil,
// register.csv and answers.csv.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/store.h"
#include "tools/content/printer.h"
#include "formats/register_csv.h"

namespace classsrv {

// The content file's parts the report uses.
struct Content {
  bool loaded = false;
  std::vector<velor::QuestionText> questions;  // 168, by place in the file
  std::string presets;                         // the example records (81 bytes), or ""
};

// Reads the content file; a file that cannot be read gives an empty Content
// and *error.
Content load_content(const std::string& path, std::string* error);

// A pupil's id within a class: stable for the class and the name.
std::string pupil_id(const std::string& class_name, const std::string& name);

// The report of one class, as the teacher's pages read it.
nlohmann::json build_report(const ClassEvents& events, const Content& content, std::int64_t generated_ms);

// The class's register: the example records first (as the program writes
// them at the top of every register, so that talo-register leaves them
// out), then each device's records in the order of the device's id and the
// record's place, each as the device stored it last.
std::string register_file(const ClassEvents& events, const Content& content);

// talo-register --csv of the register file.
std::string register_csv(const std::string& register_bytes, const Content& content, formats::Lang lang);

// One row per answer, in the order they were received.
std::string answers_csv(const ClassEvents& events);

// ISO 8601 UTC of a Unix time in milliseconds: "2027-01-05T09:12:03Z".
std::string iso_time(std::int64_t ms);

// The English subject names (the Persian ones are the program's own).
extern const char* const subject_names_en[];

}  // namespace classsrv
