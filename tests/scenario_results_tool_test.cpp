// talo-register, the printer of results files for a teacher: a row per
// whole record with what it means (order, stages done, pass mark, finished,
// verdict), the example records left out, several files at once, CSV with
// a byte-order mark and RFC 4180 quoting, the aligned table in Persian or
// English, the note about a torn tail, the errors, and files that stay as
// they were.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario_entry_fixture.h"

namespace fs = std::filesystem;
using namespace entryfx;

namespace {

// The tool is built beside TALO.EXE.
fs::path tool() { return fs::path(TALO_EXE_PATH).parent_path() / "talo-register"; }

struct Result {
  int status = -1;
  std::string out, err;
};

// The tool run under a home folder of the sandbox's own (no settings file,
// no class folders unless the test makes them), `env` before it.
Result run_tool(const scenario::Sandbox& box, const std::string& args, const std::string& env = "") {
  const fs::path out = box.cwd() / "out.txt", err = box.cwd() / "err.txt";
  const std::string home = (box.cwd() / "home").string();
  const std::string command = "env HOME='" + home +
                              "' XDG_DATA_HOME= XDG_CONFIG_HOME= TALO_CONFIG= TALO_DRIVE_C= " + env + " timeout 20 " +
                              tool().string() + " " + args + " >" + out.string() + " 2>" + err.string() + " </dev/null";
  const int raw = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = scenario::Sandbox::read(out);
  r.err = scenario::Sandbox::read(err);
  return r;
}

// Names as the editor holds them: "sh vh" typed is سارا, "qQ" is ضض (its
// second letter with a tail), "hhhhh" five alefs.
std::string register_file() {
  return stored("1520ZM7", "\xA7\x93\xA4\x92") + stored("95    4", "\xAD\xAE\x8F") +
         stored("0   Z 0", "\x92\x92\x92\x92\x92") + "TORN";
}

// The example records: the last 81 bytes of the content file beside the
// tool, as the program copies them over a register's first 81 bytes.
std::string content_presets() {
  const std::string content = scenario::Sandbox::read(fs::path(TALO_EXE_PATH).parent_path() / "VELOR.TXT");
  return content.substr(content.size() - 81);
}

constexpr const char* bom = "\xEF\xBB\xBF";

}  // namespace

TEST(RegisterTool, CsvOfEveryWholeRecordSaysWhatEachMeans) {
  ASSERT_TRUE(fs::exists(tool())) << "build talo-register";
  scenario::Sandbox box;
  const fs::path file = box.cwd() / "bazkhany.fil";
  box.write(file, register_file());
  ::chmod(file.c_str(), 0444);
  const auto before = fs::last_write_time(file);

  const Result r = run_tool(box, "--csv --lang=en " + file.string());
  EXPECT_EQ(r.status, 0);
  // A quiz of one stage or of none is in progress, whatever its pass flag.
  EXPECT_EQ(r.out, std::string(bom) +
                       "record,name,order,stages done,score,pass mark,finished,verdict\r\n"
                       "1,سارا,sequential,7,1520,1470,yes,passed\r\n"
                       "2,ضض,by subject,4,95,1520,no,in progress\r\n"
                       "3,ااااا,by subject,0,0,0,no,in progress\r\n");
  EXPECT_EQ(r.err, "talo-register: " + file.string() + ": 4 bytes after the last whole record are no record\n");
  // Read only: the bytes and the time of the last change are as they were.
  EXPECT_EQ(scenario::Sandbox::read(file), register_file());
  EXPECT_EQ(fs::last_write_time(file), before);

  // Without the byte-order mark, the same rows.
  EXPECT_EQ(run_tool(box, "--csv --no-bom --lang=en " + file.string()).out, r.out.substr(3));
}

TEST(RegisterTool, VerdictsOnlyForFinishedQuizzes) {
  const struct {
    const char* progress;  // written bytes 0..6
    const char* row;       // order, stages, score, pass mark, finished, verdict
  } cases[] = {
      {"215  M1", "sequential,1,215,210,no,in progress"},  // above the mark of one stage: not "passed"
      {"1470ZM7", "sequential,7,1470,1470,yes,passed"},    // exactly the mark
      {"1469 M7", "sequential,7,1469,1470,yes,not passed"}, {"2660Z 7", "by subject,7,2660,2660,yes,passed"},
      {"2000  7", "by subject,7,2000,2660,yes,not passed"}, {"760 Z 2", "by subject,2,760,760,no,in progress"},
      {"0     0", "by subject,0,0,0,no,in progress"},
  };
  scenario::Sandbox box;
  for (const auto& c : cases) {
    const fs::path file = box.cwd() / "one.fil";
    box.write(file, stored(c.progress, "\xA7\x93\xA4\x92"));
    const Result r = run_tool(box, "--csv --no-bom --lang=en " + file.string());
    EXPECT_EQ(r.status, 0) << c.progress;
    EXPECT_EQ(r.out,
              std::string("record,name,order,stages done,score,pass mark,finished,verdict\r\n1,سارا,") + c.row + "\r\n")
        << c.progress;
  }
}

TEST(RegisterTool, AlignedTableInPersianOrEnglish) {
  scenario::Sandbox box;
  const fs::path file = box.cwd() / "bazkhany.fil";
  box.write(file, register_file().substr(0, 54));
  // Numbers flush right, words flush left, two blanks between the columns
  // (the Persian names counted by their letters).
  Result r = run_tool(box, "--lang=en " + file.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "record  name  order       stages done  score  pass mark  finished  verdict\n"
            "     1  سارا  sequential            7   1520       1470  yes       passed\n"
            "     2  ضض    by subject            4     95       1520  no        in progress\n");
  // Persian by default, the orders in the quiz menu's words.
  r = run_tool(box, file.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ردیف  نام   نوع آزمون     مراحل انجام\u200Cشده  امتیاز  حد قبولی  پایان  نتیجه\n"
            "   1  سارا  آزمون ترتیبی               7    1520      1470  بله    قبول\n"
            "   2  ضض    آزمون موضوعی               4      95      1520  خیر    در جریان\n");
}

TEST(RegisterTool, TheExampleRecordsAreLeftOutUnlessAllIsGiven) {
  scenario::Sandbox box;
  const std::string pupil = stored("95    4", "\xAD\xAE\x8F");
  const fs::path file = box.cwd() / "bazkhany.fil";
  box.write(file, content_presets() + pupil);

  Result r = run_tool(box, "--csv --no-bom --lang=en " + file.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "record,name,order,stages done,score,pass mark,finished,verdict\r\n"
            "4,ضض,by subject,4,95,1520,no,in progress\r\n");

  // --all shows them, marked as examples, in a column of their own.
  r = run_tool(box, "--csv --no-bom --lang=en --all " + file.string());
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 5u) << r.out;
  EXPECT_EQ(rows[0], "record,name,order,stages done,score,pass mark,finished,verdict,note\r");
  for (int n = 1; n <= 3; ++n) EXPECT_NE(rows[n].find(",example\r"), std::string::npos) << rows[n];
  EXPECT_EQ(rows[4], "4,ضض,by subject,4,95,1520,no,in progress,\r");

  // The presets of another content file are records like any other.
  std::string other = content_presets();
  other[3] = other[3] == '9' ? '8' : '9';  // a score digit of the first preset
  box.write(file, other + pupil);
  r = run_tool(box, "--csv --no-bom --lang=en " + file.string());
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;

  // Given another content file, its presets are the examples.
  const fs::path content = box.cwd() / "OTHER.TXT";
  box.write(content, std::string(100, ' ') + other);
  r = run_tool(box, "--csv --no-bom --lang=en --content=" + content.string() + " " + file.string());
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

TEST(RegisterTool, SeveralFilesInTheOrderGivenWithAColumnForEach) {
  scenario::Sandbox box;
  const fs::path a = box.cwd() / "class-a.fil", b = box.cwd() / "class-b.fil";
  box.write(a, stored("1520ZM7", "\xA7\x93\xA4\x92"));
  box.write(b, stored("95    4", "\xAD\xAE\x8F") + stored("0   Z 0", "\x92\x92\x92\x92\x92"));
  const Result r = run_tool(box, "--csv --no-bom --lang=en " + b.string() + " " + a.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "file,record,name,order,stages done,score,pass mark,finished,verdict\r\n" + b.string() +
                       ",1,ضض,by subject,4,95,1520,no,in progress\r\n" + b.string() +
                       ",2,ااااا,by subject,0,0,0,no,in progress\r\n" + a.string() +
                       ",1,سارا,sequential,7,1520,1470,yes,passed\r\n");
}

TEST(RegisterTool, CsvQuotesFieldsAsRfc4180Says) {
  scenario::Sandbox box;
  const fs::path file = box.cwd() / "odd name, \"quoted\".fil";
  box.write(box.cwd() / "plain.fil", stored("95    4", "\xAD\xAE\x8F"));
  box.write(file, stored("95    4", "\xAD,\xAE"));
  const Result r =
      run_tool(box, "--csv --no-bom --lang=en " + (box.cwd() / "plain.fil").string() + " '" + file.string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // The file's name and the name with a comma are quoted, quote marks doubled.
  const std::string quoted_file = "\"" + (box.cwd() / "odd name, \"\"quoted\"\".fil").string() + "\"";
  EXPECT_NE(r.out.find("\r\n" + quoted_file + ",1,\""), std::string::npos) << r.out;
}

TEST(RegisterTool, Errors) {
  scenario::Sandbox box;
  const fs::path good = box.cwd() / "good.fil";
  box.write(good, stored("95    4", "\xAD\xAE\x8F"));
  const struct {
    std::string args;
    int status;
    const char* err;
  } cases[] = {
      {(box.cwd() / "none.fil").string(), 1, "cannot read"},
      {box.cwd().string(), 1, "is a folder, not a results file"},
      {"", 1, "no results file found"},
      {"/dev/zero", 1, "/dev/zero is not a regular file"},
      {"--tsv x", 2, "unknown option --tsv"},
      {"--lang=de x", 2, "--lang takes fa or en"},
      {"--content " + good.string(), 2, "--content needs a file"},
  };
  for (const auto& c : cases) {
    const Result r = run_tool(box, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
  }
  // Every file is read before anything is printed: one that cannot be
  // read prints its error alone, with the system's reason.
  for (const std::string& bad : {(box.cwd() / "none.fil").string(), box.cwd().string()}) {
    for (const char* mode : {"--csv ", ""}) {
      const Result r = run_tool(box, mode + good.string() + " " + bad);
      EXPECT_EQ(r.status, 1) << bad;
      EXPECT_EQ(r.out, "") << bad;
      EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
    }
  }
  EXPECT_NE(run_tool(box, (box.cwd() / "none.fil").string()).err.find(": No such file or directory"), std::string::npos);
  // An empty file has no records: the header alone.
  box.write(box.cwd() / "empty.fil", "");
  EXPECT_EQ(run_tool(box, "--csv --no-bom --lang=en " + (box.cwd() / "empty.fil").string()).out,
            "record,name,order,stages done,score,pass mark,finished,verdict\r\n");
}

// With no file: the user's own register (drive C: found as the program
// finds it) and every class's, each named by its class or "own"; a class
// with no register yet is left out, and so is a file named twice.
TEST(RegisterTool, WithNoFileTheOwnRegisterAndEveryClasssByName) {
  scenario::Sandbox box;
  const fs::path home = box.cwd() / "home";
  const fs::path data = home / ".local/share/talo";
  auto place = [&box](const fs::path& drive_c, const std::string& bytes) {
    fs::create_directories(drive_c / "DOS/TALO.TMP");
    box.write(drive_c / "DOS/TALO.TMP/bazkhany.fil", bytes);
  };
  place(data / "C", stored("1520ZM7", "\xA7\x93\xA4\x92"));
  place(data / "classes/8B/C", stored("95    4", "\xAD\xAE\x8F"));
  place(data / "classes/7A/C", stored("0   Z 0", "\x92\x92\x92\x92\x92"));
  fs::create_directories(data / "classes/9C/C");  // no quiz taken there yet
  const std::string heading = "class,record,name,order,stages done,score,pass mark,finished,verdict\r\n";
  const std::string own = "own,1,سارا,sequential,7,1520,1470,yes,passed\r\n";
  const std::string a7 = "7A,1,ااااا,by subject,0,0,0,no,in progress\r\n";
  const std::string b8 = "8B,1,ضض,by subject,4,95,1520,no,in progress\r\n";

  Result r = run_tool(box, "--csv --no-bom --lang=en");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, heading + own + a7 + b8);

  // $TALO_DRIVE_C names the own drive C: as for the program; a class's
  // folder given so is printed once.
  r = run_tool(box, "--csv --no-bom --lang=en", "TALO_DRIVE_C='" + (data / "classes/8B/C").string() + "'");
  EXPECT_EQ(r.out, heading + "own,1,ضض,by subject,4,95,1520,no,in progress\r\n" + a7) << r.err;

  // The settings file's drive-c, a relative one from the settings file's folder.
  place(home / ".config/talo/lab/C", stored("215  M1", "\xA7\x93\xA4\x92"));
  box.write(home / ".config/talo/talo.conf", "drive-c = lab/C\n");
  r = run_tool(box, "--csv --no-bom --lang=en");
  EXPECT_EQ(r.out, heading + "own,1,سارا,sequential,1,215,210,no,in progress\r\n" + a7 + b8) << r.err;

  // In Persian, the column is the class.
  r = run_tool(box, "--csv --no-bom");
  EXPECT_EQ(r.out.substr(0, r.out.find(',')), "کلاس");
  EXPECT_NE(r.out.find("\r\nشخصی,1,"), std::string::npos) << r.out;

  // Nothing anywhere: said, with status 1.
  fs::remove_all(home);
  r = run_tool(box, "--csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no results file found"), std::string::npos) << r.err;
}

// Whatever bytes a record holds, the table and the CSV carry no control
// byte, no invalid UTF-8 and no field a spreadsheet would run as a formula.
TEST(RegisterTool, HostileRecordBytesComeOutVisible) {
  scenario::Sandbox box;
  const fs::path file = box.cwd() / "hostile.fil";
  // An escape sequence and NUL in a name, raw bytes in the score, names
  // beginning with = + - @.
  box.write(file, stored(std::string("\x1B[2J", 4) + "ZM7", std::string("\x1B]0;x\x07\x00", 7)) +
                      stored(std::string("\xFF\x00\x9B ", 4) + "  1", "\x92\xC0\xAD") + stored("12  Z 2", "1+1=") +
                      stored("1   Z 2", "=cmd") + stored("1   Z 2", "1-") + stored("1   Z 2", "a@"));
  for (const char* mode : {"--csv --no-bom --lang=en ", "--lang=en "}) {
    const Result r = run_tool(box, mode + file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < r.out.size(); ++i) {
      const auto b = static_cast<unsigned char>(r.out[i]);
      if (b == '\n') ++lines;
      EXPECT_TRUE(b >= 0x20 || b == '\n' || (b == '\r' && r.out[i + 1] == '\n'))
          << mode << "byte " << int(b) << " at " << i;
      EXPECT_NE(b, 0x7F);
    }
    EXPECT_EQ(lines, 7u) << r.out;
    EXPECT_NE(r.out.find("\\x1B"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\\xFF\\x00\\x9B"), std::string::npos) << r.out;
  }
  const std::string csv = run_tool(box, "--csv --no-bom --lang=en " + file.string()).out;
  std::istringstream rows(csv);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    for (std::string field; std::getline(fields, field, ',');)
      EXPECT_EQ(std::string("=+-@\t").find(field.empty() ? 'x' : field[0]), std::string::npos) << row;
  }
  EXPECT_NE(csv.find(",'="), std::string::npos) << csv;
}

TEST(RegisterTool, HelpGoesToStandardOutput) {
  scenario::Sandbox box;
  const Result r = run_tool(box, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* option : {"--csv", "--no-bom", "--all", "--lang=LANG", "--content=FILE", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}
