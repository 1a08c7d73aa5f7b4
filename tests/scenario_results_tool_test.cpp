// talo-register, the printer of a results file: CSV with a header and a row
// per whole record, the aligned table, the note about a torn tail, the
// errors, and a file that stays as it was.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

Result run_tool(const scenario::Sandbox& box, const std::string& args) {
  const fs::path out = box.cwd() / "out.txt", err = box.cwd() / "err.txt";
  const std::string command = tool().string() + " " + args + " >" + out.string() + " 2>" + err.string();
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

}  // namespace

TEST(RegisterTool, CsvOfEveryWholeRecord) {
  ASSERT_TRUE(fs::exists(tool())) << "build talo-register";
  scenario::Sandbox box;
  const fs::path file = box.cwd() / "bazkhany.fil";
  box.write(file, register_file());
  ::chmod(file.c_str(), 0444);
  const auto before = fs::last_write_time(file);

  const Result r = run_tool(box, "--csv " + file.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "record,name,stages,mode,passed,score\n"
            "1,سارا,7,1,yes,1520\n"
            "2,ضض,4,2,no,95\n"
            "3,ااااا,0,2,yes,0\n");
  EXPECT_EQ(r.err, "talo-register: " + file.string() + ": 4 bytes after the last whole record are no record\n");
  // Read only: the bytes and the time of the last change are as they were.
  EXPECT_EQ(scenario::Sandbox::read(file), register_file());
  EXPECT_EQ(fs::last_write_time(file), before);
}

TEST(RegisterTool, AlignedTable) {
  scenario::Sandbox box;
  const fs::path file = box.cwd() / "bazkhany.fil";
  box.write(file, register_file().substr(0, 81));
  const Result r = run_tool(box, file.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Numbers flush right, words flush left, two blanks between the columns
  // (the Persian names counted by their letters).
  EXPECT_EQ(r.out,
            "record  name   stages  mode  passed  score\n"
            "     1  سارا        7  1     yes      1520\n"
            "     2  ضض          4  2     no         95\n"
            "     3  ااااا       0  2     yes         0\n");
}

TEST(RegisterTool, Errors) {
  scenario::Sandbox box;
  EXPECT_EQ(run_tool(box, (box.cwd() / "none.fil").string()).status, 1);
  EXPECT_EQ(run_tool(box, "").status, 2);
  EXPECT_EQ(run_tool(box, "--tsv x").status, 2);
  // An empty file has no records: the header alone.
  box.write(box.cwd() / "empty.fil", "");
  EXPECT_EQ(run_tool(box, "--csv " + (box.cwd() / "empty.fil").string()).out,
            "record,name,stages,mode,passed,score\n");
}
