// The content file VELOR.TXT: fixed regions of fixed-length lines, read at
// absolute byte offsets.  Every reader opens the file, seeks, reads its run
// of lines and closes it again.
#pragma once

#include <cstdint>

#include "formats/record.h"

inline constexpr const char* content_file = "VELOR.TXT";
inline constexpr std::int32_t content_size = 63165;

// Subject pages: 14 pages of 21 lines x 72 bytes.
inline constexpr std::int32_t subject_pages_at = 0;
inline constexpr int page_lines = 21;
inline constexpr int page_line_bytes = 72;
inline constexpr std::int32_t page_bytes = page_lines * page_line_bytes;  // 1512

// The question bank's shape: 14 subjects of 12 questions (question q is row
// q % 12 of subject q / 12), taken in seven stages of 24.
inline constexpr int subject_count = 14;
inline constexpr int subject_questions = 12;
inline constexpr int stage_count = 7;
inline constexpr int stage_questions = 24;

// Question records: 168 records of 5 lines x 41 bytes.
inline constexpr std::int32_t questions_at = 21168;
inline constexpr int question_lines = 5;
inline constexpr int question_line_bytes = 41;
inline constexpr std::int32_t question_bytes = question_lines * question_line_bytes;  // 205
inline constexpr int question_count = subject_count * subject_questions;  // 168
static_assert(question_count == stage_count * stage_questions);
// The number (from 1) of the last stage's first question.
inline constexpr int last_stage_start = (stage_count - 1) * stage_questions + 1;  // 145

// Guide pages: 3 pages of 21 lines x 72 bytes; page 1 carries the title
// check text in its line 0, bytes 23..42 (offsets 57143..57162), reversed.
inline constexpr std::int32_t guide_pages_at = 55608;
inline constexpr int guide_page_count = 3;
inline constexpr std::int32_t title_check_at = 57143;
inline constexpr int title_check_bytes = 20;

// Stage texts: 6 texts of 5 lines x 60 bytes; text j is shown before stage j + 2.
inline constexpr std::int32_t stage_texts_at = 60144;
inline constexpr int stage_text_count = stage_count - 1;  // 6
inline constexpr int stage_text_lines = 5;
inline constexpr int stage_text_line_bytes = 60;
inline constexpr std::int32_t stage_text_bytes = stage_text_lines * stage_text_line_bytes;  // 300

// The name-entry help page: 15 lines x 76 bytes.  Its last line carries the
// frame check marks at bytes 67, 70 and 74 (offsets 63075, 63078, 63082).
inline constexpr std::int32_t help_page_at = 61944;
inline constexpr int help_lines = 15;
inline constexpr int help_line_bytes = 76;
inline constexpr std::int32_t frame_marks_at = 63075;
inline constexpr int frame_marks_bytes = 9;

// Preset result records: 3 records of 27 bytes (formats/record.h), the
// file's last 81 bytes.
inline constexpr std::int32_t presets_at = 63084;
inline constexpr int preset_count = 3;
inline constexpr int preset_bytes = preset_count * record_bytes;  // 81
// The name entry's preset start takes its question order from stored byte 5
// of the preset record (a byte of the name): the mode letter there starts
// the sequential order.
inline constexpr int preset_mode_byte = record_mode_at;

// The largest register the program makes: it appends a record to a file of
// up to presets_at bytes (at the end of its last whole record) and searches
// a larger one backwards for a record to reuse, so a file it grew holds at
// most this many whole records.
inline constexpr int register_records_most = presets_at / record_bytes + 1;              // 2337
inline constexpr std::int32_t register_bytes_most = register_records_most * record_bytes;  // 63099

// Record number to offset.
inline constexpr std::int32_t subject_page_offset(int k) { return subject_pages_at + page_bytes * k; }
inline constexpr std::int32_t question_offset(std::int32_t q) { return questions_at + question_bytes * q; }
inline constexpr std::int32_t guide_page_offset(int p) { return guide_pages_at + page_bytes * p; }
inline constexpr std::int32_t stage_text_offset(int j) { return stage_texts_at + stage_text_bytes * j; }
inline constexpr std::int32_t preset_offset(int i) { return presets_at + record_bytes * (i - 1); }

static_assert(question_offset(0) == subject_page_offset(subject_count));
static_assert(guide_page_offset(0) == question_offset(question_count));
static_assert(stage_texts_at == guide_page_offset(guide_page_count));
static_assert(help_page_at == stage_text_offset(stage_text_count));
static_assert(presets_at == help_page_at + help_lines * help_line_bytes);
static_assert(content_size == presets_at + preset_bytes);
static_assert(title_check_at == guide_page_offset(1) + 23);
static_assert(frame_marks_at == help_page_at + 14 * help_line_bytes + 67);
