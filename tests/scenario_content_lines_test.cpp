// The content-line reader: what each of its two answers gives for lines the
// file holds, lines it holds only in part, and lines of a file that is gone;
// and that the stream is closed again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "content/lines.h"
#include "tests/inprocess.h"

using namespace talo;

namespace {

struct Case {
  const char* what;
  bool file_there;
  int at;
  MissingLine missing;
  const char* first;   // the first 6-byte line as read, up to its zero
  const char* second;  // the second
  char fill;           // what the rest of the 16-byte buffer holds after the second line
};

TEST(ContentLines, EachAnswerForLinesTheFileDoesNotGive) {
  // A content file of 10 bytes: "ABCDEFGHIJ".
  const Case cases[] = {
      {"whole lines, blank cells", true, 0, MissingLine::blank_cells, "ABCDEF", "GHIJ  ", '*'},
      {"whole lines, empty lines", true, 0, MissingLine::empty_line, "ABCDEF", "GHIJ", '\0'},
      {"past the end, blank cells", true, 20, MissingLine::blank_cells, "      ", "      ", '*'},
      {"past the end, empty lines", true, 20, MissingLine::empty_line, "", "", '\0'},
      {"no file, blank cells", false, 0, MissingLine::blank_cells, "      ", "      ", '*'},
      {"no file, empty lines", false, 0, MissingLine::empty_line, "", "", '\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inproc::InProcess program("ABCDEFGHIJ");
    if (!c.file_there) std::filesystem::remove("VELOR.TXT");
    char line[16];
    {
      ContentLines lines(c.at, c.missing);
      EXPECT_EQ(stem != nullptr, c.file_there);
      std::memset(line, '*', sizeof line);
      lines.read(line, 6);
      EXPECT_STREQ(line, c.first);
      std::memset(line, '*', sizeof line);
      lines.read(line, 6);
      EXPECT_STREQ(line, c.second);
    }
    EXPECT_EQ(line[6], '\0');
    EXPECT_EQ(line[15], c.fill);
    EXPECT_EQ(stem, nullptr);
  }
}

}  // namespace
