// The results file, its routines called in-process: the record writer's
// bytes and places (the append limit, the backward search, continued
// quizzes, preset starts, torn tails), what it does when a write fails or
// the program is killed in the middle of one, the store path of the end
// dialog, and the list lines.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "formats/layout.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "quiz/state.h"
#include "results/state.h"
#include "textentry/entry.h"
#include "texts/results.h"

using namespace talo;

namespace fs = std::filesystem;

namespace {

constexpr int rec = 27;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }

// A stored record from its written bytes 0..6 and a name in logical order.
std::string stored(const std::string& progress, const std::string& name) {
  std::string written = progress + std::string(20 - name.size(), ' ') + reversed(name);
  EXPECT_EQ(written.size(), 27u);
  return reversed(written);
}

// A name as name_avval holds it: blanks first, then the name in display order.
std::string held(const std::string& name) { return std::string(20 - name.size(), ' ') + reversed(name); }

// Every pwrite the streams make, as (offset, size).
std::vector<std::pair<long, size_t>> writes;
int fail_after = -1;  // bytes the next pwrite may still write before the disk is full

ssize_t logging_pwrite(int fd, const void* buf, size_t n, off_t offset) {
  writes.emplace_back(static_cast<long>(offset), n);
  return ::pwrite(fd, buf, n, offset);
}

ssize_t full_disk_pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (fail_after == 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t take = fail_after > 0 && static_cast<size_t>(fail_after) < n ? static_cast<size_t>(fail_after) : n;
  if (fail_after > 0) fail_after -= static_cast<int>(take);
  return ::pwrite(fd, buf, take, offset);
}

int failing_fsync(int) {
  errno = EIO;
  return -1;
}

// Writes ten bytes and dies, as a program killed in the middle of a write.
ssize_t killed_pwrite(int fd, const void* buf, size_t n, off_t offset) {
  (void)::pwrite(fd, buf, n < 10 ? n : 10, offset);
  _exit(0);
}

class Register : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/talo-register-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    old_cwd_ = fs::current_path();
    fs::create_directories(root_ / "cwd");
    fs::current_path(root_ / "cwd");
    reset_program_state();
    pf::Setup setup;
    setup.backend = &backend_;
    setup.trace = &trace_;
    setup.drive_c = (root_ / "C").string();
    pf::start(setup);
    std::strcpy(bazkh, "C:\\DOS\\TALO.TMP\\bazkhany.fil");
    writes.clear();
    fail_after = -1;
  }
  void TearDown() override {
    pf::file_hooks = pf::real_file_hooks();
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path file() const { return root_ / "C" / "DOS" / "TALO.TMP" / "bazkhany.fil"; }
  std::string bytes() const { return read_file(file()); }
  void put(const std::string& b) const { write_file(file(), b); }

  // Three preset records, as the start-up seeds them.
  static std::string presets() {
    return stored("1520ZM7", "Sara M") + stored("300   2", "Ali R") + stored("0   Z 0", "Mina K");
  }
  // n records of a taker whose score has two characters.
  static std::string records(int n, const std::string& score = "100 ") {
    std::string out;
    for (int k = 0; k < n; ++k) out += stored(score + "  1", "Taker " + std::to_string(k % 10));
    return out;
  }

  // A named quiz of menu row `row` at the boundary that begins stage
  // `stage` (marha), with score `score`.
  static void quiz(int row, int stage, int score, const std::string& name = "Parisa") {
    std::strcpy(name_avval, held(name).c_str());
    stt = static_cast<i16>(row);
    marha = static_cast<i16>(stage);
    emt = static_cast<i16>(score);
  }

  // The results screen continued record n + 1 (from 1): the quiz's record
  // as it read it, and its progress block's position.
  void continued(int n) const {
    wor = 1;
    lp = n * rec + 20;
    const std::string record = bytes().substr(static_cast<size_t>(n * rec), rec);
    std::memcpy(own_record, record.data(), rec);
  }

  int clicks() const {
    int n = 0;
    std::istringstream in(trace_.str());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("{\"ev\":\"tone\"", 0) == 0 && line.find("\"hz\":600,") != std::string::npos) ++n;
    return n;
  }

  fs::path root_, old_cwd_;
  pf::Headless backend_;
  std::ostringstream trace_;
};

}  // namespace

TEST_F(Register, RecordBytesPassFlagAndModeLetter) {
  struct Case {
    int row, done, score;
    const char* written;  // written bytes 0..6
  };
  const Case cases[] = {
      {14, 3, 120, "120  M3"},                            // below 3 x 210
      {14, 3, 630, "630 ZM3"},                            // the pass mark itself
      {14, 3, 629, "629  M3"}, {14, 0, 0, "0   ZM0"},     // nothing completed: the mark is 0
      {16, 2, 760, "760 Z 2"},                            // mode 2: 2 x 380
      {16, 2, 759, "759   2"}, {16, 7, 3360, "3360Z 7"},  // every answer right at the first attempt
      {14, 1, -15, "-15  M1"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.written);
    put(presets());
    quiz(test_case.row, test_case.done + 1, test_case.score);
    k_pay = 1;  // a full record whatever the stage: the end dialog's store
    trr = 1;
    writ_yaz();
    EXPECT_EQ(yaz, 1);
    ASSERT_EQ(bytes().size(), 108u);
    EXPECT_EQ(bytes().substr(81), stored(std::string(test_case.written).substr(0, 7), "Parisa"));
  }
  // The example of a stored record: its bytes 20..26.
  EXPECT_EQ(stored("120  M3", "Parisa").substr(20), "3M  021");
}

TEST_F(Register, ANamedQuizWritesItsRecordOnceThenOnlyItsProgressBlock) {
  put(presets());
  pf::file_hooks.pwrite = logging_pwrite;
  quiz(14, 1, 0);
  std::strcpy(k_nama, name_avval);  // the stage logic at stage 1
  trr = 12;                         // left by the editor: the length of the name typed
  const int scores[8] = {0, 0, 230, 450, 700, 920, 1150, 1480};
  for (int stage = 2; stage <= 8; ++stage) {
    marha = static_cast<i16>(stage);
    emt = static_cast<i16>(scores[stage - 1]);
    writ_yaz();
    EXPECT_EQ(yaz, 1) << stage;
  }
  ASSERT_EQ(writes.size(), 7u);
  EXPECT_EQ(writes[0], std::make_pair(81L, size_t{27}));
  for (size_t k = 1; k < writes.size(); ++k) EXPECT_EQ(writes[k], std::make_pair(101L, size_t{7})) << k;
  EXPECT_EQ(bytes(), presets() + stored("1480ZM7", "Parisa"));

  // An anonymous quiz writes nothing at all.
  writes.clear();
  name_avval[0] = '\0';
  for (int stage = 2; stage <= 8; ++stage) {
    marha = static_cast<i16>(stage);
    writ_yaz();
    EXPECT_EQ(yaz, 0);
  }
  EXPECT_TRUE(writes.empty());
}

TEST_F(Register, KNamaIsRefreshedOnlyWhenAsked) {
  for (int asked : {0, 1}) {
    put(presets());
    quiz(14, 2, 200, "Bahar");
    std::strcpy(k_nama, held("Omid Ali").c_str());
    trr = static_cast<i16>(asked ? 1 : 2);
    writ_yaz();
    EXPECT_EQ(bytes().substr(81), stored("200  M1", asked ? "Bahar" : "Omid Ali"));
  }
}

TEST_F(Register, AppendLimitAndBackwardSearch) {
  // 63084 bytes (2336 whole records and 12 bytes): appended after the last
  // whole record, its 27 bytes covering the torn tail.
  std::string file = presets() + records(2333) + "TORN-TAIL-12";
  ASSERT_EQ(file.size(), 63084u);
  put(file);
  quiz(14, 2, 240);
  trr = 1;
  writ_yaz();
  EXPECT_EQ(yaz, 1);
  EXPECT_EQ(bytes(), file.substr(0, 63072) + stored("240 ZM1", "Parisa"));

  // A larger file: the new record goes right after the last record whose
  // score has two characters; a record with a score below 10 counts as free.
  file = presets() + records(2333) + records(4, "7   ");
  ASSERT_GT(file.size(), 63084u);
  put(file);
  writ_yaz();
  EXPECT_EQ(bytes(), file.substr(0, 2336 * rec) + stored("240 ZM1", "Parisa") + file.substr(2337 * rec));
  // Its progress goes to that record, not to the file's last one.
  marha = 3;
  emt = 460;
  writ_yaz();
  EXPECT_EQ(bytes(), file.substr(0, 2336 * rec) + stored("460 ZM2", "Parisa") + file.substr(2337 * rec));

  // No qualifying record among the last 1000: nothing is written.
  file = presets() + records(2333) + records(1000, "9   ");
  put(file);
  marha = 2;
  emt = 240;
  writ_yaz();
  EXPECT_EQ(yaz, -1);
  EXPECT_EQ(bytes(), file);
  // With 999 free records the record before them is found.
  file = presets() + records(2334) + records(999, "9   ");
  put(file);
  writ_yaz();
  EXPECT_EQ(yaz, 1);
  EXPECT_EQ(bytes().substr(2337 * rec, rec), stored("240 ZM1", "Parisa"));
  EXPECT_EQ(bytes().size(), file.size());
}

TEST_F(Register, ContinuedQuizRewritesItsOwnRecord) {
  const std::string file = presets() + records(3) + stored("450  M3", "Kaveh") + records(2);
  put(file);
  // The results screen continued record 7 after 3 stages.
  quiz(14, 5, 910);
  continued(6);
  std::strcpy(name_avval, reversed(std::string("450  M3")).c_str());  // the progress bytes read
  trr = 1;
  writ_yaz();
  EXPECT_EQ(bytes(), presets() + records(3) + stored("910 ZM4", "Kaveh") + records(2));
}

TEST_F(Register, ContinuedFromNoStageKeepsTheRecordsName) {
  // Preset 3 has 0 stages; continuing it, name_avval holds its progress bytes.
  const std::string block = reversed(std::string("0   Z 0"));
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "larger than 63084" : "small");
    const std::string file = presets() + records(large ? 2400 : 2);
    put(file);
    continued(2);
    std::strcpy(name_avval, block.c_str());
    std::strcpy(k_nama, name_avval);  // the stage logic at stage 1
    trr = 1;
    stt = 16;
    marha = 2;
    emt = 480;
    writ_yaz();
    EXPECT_EQ(yaz, 1);
    const std::string record = stored("480 Z 1", "Mina K");
    if (large) {
      // In place of the continued record.
      EXPECT_EQ(bytes(), file.substr(0, 2 * rec) + record + file.substr(3 * rec));
    } else {
      EXPECT_EQ(bytes(), file + record);
    }
    // The next boundary rewrites the record just written.
    marha = 3;
    emt = 900;
    writ_yaz();
    const std::string next = stored("900 Z 2", "Mina K");
    if (large) {
      EXPECT_EQ(bytes(), file.substr(0, 2 * rec) + next + file.substr(3 * rec));
    } else {
      EXPECT_EQ(bytes(), file + next);
    }
  }
}

TEST_F(Register, PresetStartAppendsAndUpdatesItsLastRecord) {
  const std::string file = presets() + records(2);
  put(file);
  // The name entry's preset start: lp is a position in the content file.
  wor = 1;
  lp = preset_offset(2);
  quiz(16, 1, 0, "Roya Sadr");
  std::strcpy(k_nama, name_avval);
  trr = 9;
  for (int stage = 2; stage <= 4; ++stage) {
    marha = static_cast<i16>(stage);
    emt = static_cast<i16>(400 * (stage - 1));
    writ_yaz();
    EXPECT_EQ(yaz, 1);
  }
  EXPECT_EQ(bytes(), file + stored("1200Z 3", "Roya Sadr"));
}

TEST_F(Register, TornTailAndProgressOnlyInsideWholeRecords) {
  const std::string file = presets() + records(1) + "0123456789";
  put(file);
  quiz(14, 2, 200);
  trr = 1;
  writ_yaz();
  EXPECT_EQ(bytes(), presets() + records(1) + stored("200  M1", "Parisa"));

  // A continued record whose block would reach into a torn tail (the file
  // was cut short under the quiz): its block is not written there; the
  // quiz's record goes to a new record, over the tail.
  put(presets() + records(2));
  continued(4);
  put(presets() + records(1) + "0123456789");
  marha = 5;
  writ_yaz();
  EXPECT_EQ(yaz, 1);
  EXPECT_EQ(bytes(), presets() + records(1) + stored("200  M4", "Taker 1"));
}

TEST_F(Register, AFullDiskOrAFailedFlushLeavesNoRecordAndIsNotReportedAsDone) {
  for (int room : {0, 13}) {
    SCOPED_TRACE(room);
    put(presets());
    pf::file_hooks.pwrite = full_disk_pwrite;
    fail_after = room;
    quiz(14, 2, 240);
    trr = 1;
    writ_yaz();
    EXPECT_EQ(yaz, -1);
    EXPECT_EQ(bytes(), presets());
    // Its progress updates have no record to go to: nothing, and the last
    // record of the file (a preset) stays as it is.
    pf::file_hooks = pf::real_file_hooks();
    marha = 3;
    writ_yaz();
    EXPECT_EQ(yaz, -1);
    EXPECT_EQ(bytes(), presets());
  }
  put(presets());
  pf::file_hooks.fsync = failing_fsync;
  marha = 2;
  writ_yaz();
  EXPECT_EQ(yaz, -1);
}

TEST_F(Register, KilledInTheMiddleOfAnAppend) {
  put(presets() + records(1));
  quiz(14, 2, 240);
  trr = 1;
  const pid_t child = fork();
  if (child == 0) {
    pf::file_hooks.pwrite = killed_pwrite;
    writ_yaz();
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(bytes().size(), 4u * rec + 10);

  // The list shows the whole records only; the next record goes where the
  // torn one began.
  iu = 0;
  namayeh2();
  EXPECT_EQ(ll, 4);
  writ_yaz();
  EXPECT_EQ(yaz, 1);
  EXPECT_EQ(bytes(), presets() + records(1) + stored("240 ZM1", "Parisa"));
}

TEST_F(Register, StorePathOfTheEndDialog) {
  struct Case {
    const char* jos;  // the editor text, logical order
    bool accepted;    // the name entry accepted it (name_avval set)
    bool stored;
    int bazga;
  };
  const Case cases[] = {
      {"Nasim  ", true, true, 1},    // trailing blanks are cut: 5 characters
      {"Nasi   ", false, false, 0},  // 4 characters
      {"Nasim", false, false, 1},    // left with Esc: nothing written, the quiz closed all the same
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.jos);
    put(presets());
    std::strcpy(jos, test_case.jos);
    std::strcpy(name_avval, test_case.accepted ? held("Nasim").c_str() : "");
    stt = 14;
    marha = 3;
    emt = 380;
    k_pay = 1;
    wor = 0;
    ter = 50;
    nul_jos();
    EXPECT_EQ(bazga, test_case.bazga);
    EXPECT_EQ(bytes(), test_case.stored ? presets() + stored("380  M2", "Nasim") : presets());
    EXPECT_EQ(k_pay, test_case.bazga == 1 ? 0 : 1);
    EXPECT_EQ(ter, test_case.bazga == 1 ? 0 : 50);  // cas_27 closed the quiz
  }
  // A store that fails clicks and is not taken as stored.
  put(presets());
  std::strcpy(jos, "Nasim");
  std::strcpy(name_avval, held("Nasim").c_str());
  k_pay = 1;
  ter = 50;
  pf::file_hooks.pwrite = full_disk_pwrite;
  fail_after = 0;
  const int before = clicks();
  nul_jos();
  EXPECT_EQ(bazga, 0);
  EXPECT_EQ(ter, 50);
  EXPECT_EQ(clicks(), before + 1);
  EXPECT_EQ(bytes(), presets());
}

TEST_F(Register, ListLines) {
  put(presets() + stored("95    4", "Leila") + stored("1000ZM5", "A B") + stored("12    1", "X"));
  iu = 0;
  namayeh2();
  EXPECT_EQ(ll, 6);
  const std::string sara = reead[1];
  ASSERT_EQ(sara.size(), 47u);
  EXPECT_EQ(sara.substr(0, 7), "  1520 ");
  EXPECT_EQ(sara.substr(7, 7), std::string(txt::res_pass, 7));
  EXPECT_EQ(sara.substr(14, 9), std::string(txt::res_mode1, 9));
  EXPECT_EQ(static_cast<unsigned char>(sara[20]), 0xE1);
  EXPECT_EQ(sara.substr(23, 3), " 7 ");
  EXPECT_EQ(sara.substr(26, 20), held("Sara M"));
  EXPECT_EQ(sara[46], ' ');

  const std::string leila = reead[4];
  EXPECT_EQ(leila.substr(2, 4), "95  ");
  EXPECT_EQ(leila.substr(7, 7), " \xC4\xC4\xC4\xC4\xC4 ");
  EXPECT_EQ(leila.substr(14, 9), std::string(txt::res_mode2, 9));
  EXPECT_EQ(static_cast<unsigned char>(leila[20]), 0xF5);
  EXPECT_EQ(leila[24], '4');
  // "A B" has a blank as its second character, "X" none: no lines.
  EXPECT_EQ(reead[5][0], '\0');
  EXPECT_EQ(reead[6][0], '\0');
  // A record without a line leaves the line as an earlier reading built it.
  put(presets() + stored("95    4", "Leila") + stored("60    2", "Omid"));
  namayeh2();
  put(presets() + stored("95    4", "Leila") + stored("60    2", "A B"));
  namayeh2();
  EXPECT_EQ(std::string(reead[5]).substr(26, 20), held("Omid"));

  // At most 499 records are read.
  put(presets() + records(600));
  namayeh2();
  EXPECT_NE(reead[499][0], '\0');
  EXPECT_EQ(reead[0][0], '\0');
}
