// docs/routines.md against the program's sources: every routine it names
// is defined in the file it names, and every routine of the program's
// folders is named there.  The files are read when the test runs.
//
// What counts:
// - A routine is a function defined, with its body, at namespace scope in a
//   .cpp file of the program's folders (cmake/program_folders.cmake) and
//   reachable from other files: not `static`, not in an unnamed namespace,
//   not a member of a class (nothing qualified before its name), not an
//   operator.  Overloads are one routine.  Headers are not read: what they
//   define inline is the folders' plumbing, not routines.
// - The tables of docs/routines.md: a row whose first cell names routines
//   in backquotes and whose second cell is a file.  A name may carry its
//   namespace (`talo::main`), which must then match; a bare name matches in
//   any namespace.
// - A name in the tables exists when the file it names defines it at
//   namespace scope, with any linkage: a function, a variable (a table such
//   as `str`), or a class or struct, or one whose members it defines (such
//   as `ContentLines`).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- The sources ---------------------------------------------------------

// The text without comments, string and character literals and
// preprocessor lines; a literal leaves one blank behind.
std::string code_only(const std::string& s) {
  std::string out;
  std::size_t i = 0;
  bool line_start = true;
  while (i < s.size()) {
    const char c = s[i];
    if (line_start && c == '#') {  // a directive, with its continued lines
      while (i < s.size() && !(s[i] == '\n' && s[i - 1] != '\\')) ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
      out += ' ';
      continue;
    }
    if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
        (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
      const std::size_t open = s.find('(', i + 2);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = s.find(close, open);
      i = end == std::string::npos ? s.size() : end + close.size();
      out += ' ';
      continue;
    }
    if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
      // A literal; a quote after a hex digit is a digit separator.
      ++i;
      while (i < s.size() && s[i] != c) i += s[i] == '\\' ? 2 : 1;
      ++i;
      out += ' ';
      continue;
    }
    if (c == '\n') line_start = true;
    else if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
    out += c;
    ++i;
  }
  return out;
}

// Identifiers, numbers, "::" and single punctuation characters.
std::vector<std::string> tokens(const std::string& code) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < code.size()) {
    const auto c = static_cast<unsigned char>(code[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      std::size_t j = i;
      while (j < code.size() && (std::isalnum(static_cast<unsigned char>(code[j])) || code[j] == '_')) ++j;
      out.push_back(code.substr(i, j - i));
      i = j;
    } else if (c == ':' && i + 1 < code.size() && code[i + 1] == ':') {
      out.emplace_back("::");
      i += 2;
    } else {
      out.emplace_back(1, code[i]);
      ++i;
    }
  }
  return out;
}

bool is_identifier(const std::string& t) {
  return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// What a file defines at namespace scope.
struct Definition {
  std::string name;
  std::string space;  // the enclosing namespaces, "talo" or "a::b"; "" for the global one
  enum Kind { function, type, variable } kind;
  bool routine;  // a function that counts as a routine (see the top of the file)
};

std::vector<Definition> definitions(const std::string& source) {
  const std::vector<std::string> toks = tokens(code_only(source));
  struct Scope {
    bool is_namespace;
    bool unnamed;
    std::string name;  // "" for an unnamed namespace, extern "C" and other scopes
  };
  std::vector<Scope> scopes;
  std::vector<Definition> out;
  std::vector<std::string> statement;  // the tokens since the last ; { or } of this scope

  const auto at_namespace_scope = [&] {
    for (const Scope& s : scopes)
      if (!s.is_namespace) return false;
    return true;
  };
  const auto in_unnamed = [&] {
    for (const Scope& s : scopes)
      if (s.unnamed) return true;
    return false;
  };
  const auto space = [&] {
    std::string name;
    for (const Scope& s : scopes)
      if (!s.name.empty()) name += (name.empty() ? "" : "::") + s.name;
    return name;
  };
  // The statement less a template head.
  const auto body_of = [](std::vector<std::string> st) {
    while (!st.empty() && st[0] == "template") {
      std::size_t k = 1;
      int depth = 0;
      for (; k < st.size(); ++k) {
        if (st[k] == "<") ++depth;
        if (st[k] == ">" && --depth == 0) break;
      }
      st.erase(st.begin(), st.begin() + static_cast<std::ptrdiff_t>(std::min(k + 1, st.size())));
    }
    return st;
  };
  // A variable's name: the identifier before the first [ = { ( or ; of st.
  const auto declared_name = [](const std::vector<std::string>& st) -> std::string {
    for (std::size_t k = 1; k < st.size(); ++k)
      if (st[k] == "[" || st[k] == "=" || st[k] == "{" || st[k] == ";" || st[k] == "(")
        return is_identifier(st[k - 1]) && (k < 2 || st[k - 2] != "::") ? st[k - 1] : "";
    return st.size() >= 2 && is_identifier(st.back()) ? st.back() : "";  // S s{...}
  };

  for (std::size_t i = 0; i < toks.size(); ++i) {
    const std::string& t = toks[i];
    if (t == "{") {
      const std::vector<std::string> st = body_of(statement);
      Scope scope{false, false, ""};
      if (at_namespace_scope() && !st.empty()) {
        const std::string& first = st[0];
        if (first == "namespace" || (first == "inline" && st.size() > 1 && st[1] == "namespace")) {
          scope.is_namespace = true;
          for (const std::string& n : st)
            if (is_identifier(n) && n != "namespace" && n != "inline")
              scope.name += (scope.name.empty() ? "" : "::") + n;
          scope.unnamed = scope.name.empty();
        } else if (first == "extern" && st.size() == 1) {
          scope.is_namespace = true;  // extern "C" { ... }
        } else if (first == "struct" || first == "class" || first == "union") {
          if (st.size() > 1 && is_identifier(st[1])) out.push_back({st[1], space(), Definition::type, false});
        } else if (first != "enum") {
          // A function has a ( before any =; the name stands before it.
          std::size_t paren = 0;
          bool assigned = false, is_operator = false, is_static = false;
          for (std::size_t k = 0; k < st.size() && !paren; ++k) {
            if (st[k] == "operator") is_operator = true;
            if (st[k] == "static") is_static = true;
            if (st[k] == "=" && !is_operator) assigned = true;
            if (st[k] == "(" && !(is_operator && k > 0 && st[k - 1] == "operator")) paren = k;
          }
          if (is_operator) {
            // no routine
          } else if (paren > 0 && !assigned) {
            const std::string& name = st[paren - 1];
            const std::size_t tilde = paren >= 2 && st[paren - 2] == "~" ? 1 : 0;  // a destructor
            if (paren >= 3 + tilde && st[paren - 2 - tilde] == "::" && is_identifier(st[paren - 3 - tilde])) {
              // A member defined out of its class: the file defines the class's members.
              out.push_back({st[paren - 3 - tilde], space(), Definition::type, false});
            } else if (is_identifier(name)) {
              out.push_back({name, space(), Definition::function, !is_static && !in_unnamed()});
            }
          } else if (!declared_name(st).empty()) {
            out.push_back({declared_name(st), space(), Definition::variable, false});
          }
        }
      }
      scopes.push_back(scope);
      statement.clear();
    } else if (t == "}") {
      if (!scopes.empty()) scopes.pop_back();
      statement.clear();
    } else if (t == ";") {
      if (at_namespace_scope()) {
        statement.push_back(t);
        const std::vector<std::string> st = body_of(statement);
        static const std::set<std::string> not_variables = {"using",  "typedef", "extern", "namespace", "static_assert",
                                                            "struct", "class",   "enum",   "union",     "friend"};
        if (!st.empty() && !not_variables.count(st[0])) {
          // A variable: no ( before its name, or an initialiser in ( ).
          const std::string name = declared_name(st);
          bool declares_function = false;
          for (std::size_t k = 1; k < st.size(); ++k)
            if (st[k] == "(" && st[k - 1] == name) declares_function = st.size() > k && st[k + 1] != "{";
          if (!name.empty() && !declares_function) out.push_back({name, space(), Definition::variable, false});
        }
      }
      statement.clear();
    } else {
      statement.push_back(t);
    }
  }
  return out;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- The table -------------------------------------------------------------

struct Listed {
  std::string name;  // as written, perhaps with its namespace
  std::string file;
  int line;
};

std::vector<Listed> listed(const std::string& doc) {
  std::vector<Listed> out;
  std::istringstream in(doc);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.rfind('|', 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) {
      const std::size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    if (cells.size() < 2 || cells[1].find('/') == std::string::npos || cells[1].find(' ') != std::string::npos) continue;
    for (std::size_t at = cells[0].find('`'); at != std::string::npos; at = cells[0].find('`', at)) {
      const std::size_t end = cells[0].find('`', at + 1);
      if (end == std::string::npos) break;
      out.push_back({cells[0].substr(at + 1, end - at - 1), cells[1], number});
      at = end + 1;
    }
  }
  return out;
}

// Whether a listed name (bare, or with its namespace) is the definition.
bool names(const std::string& listed_name, const Definition& d) {
  const std::size_t colons = listed_name.rfind("::");
  if (colons == std::string::npos) return listed_name == d.name;
  return listed_name.substr(colons + 2) == d.name && listed_name.substr(0, colons) == d.space;
}

// ---- The scanner on small sources ------------------------------------------

std::string routines_of(const std::string& source) {
  std::string out;
  for (const Definition& d : definitions(source))
    if (d.routine) out += (out.empty() ? "" : " ") + (d.space.empty() ? "" : d.space + "::") + d.name;
  return out;
}

std::string others_of(const std::string& source) {
  std::string out;
  for (const Definition& d : definitions(source))
    if (!d.routine) out += (out.empty() ? "" : " ") + d.name;
  return out;
}

TEST(RoutineScanner, WhatCountsAsARoutine) {
  const struct {
    const char* what;
    const char* source;
    const char* routines;
  } cases[] = {
      {"functions in a namespace", "namespace talo {\nint pan(int x) { return 0; }\nvoid b() {}\n}",
       "talo::pan talo::b"},
      {"the global namespace", "int main() { return 0; }", "main"},
      {"nested and qualified namespaces", "namespace a { namespace b::c { void f() {} } }", "a::b::c::f"},
      {"an unnamed namespace", "namespace t { namespace { int helper() { return 1; } } int used() { return 2; } }",
       "t::used"},
      {"static", "static int helper() { return 1; }\nint used() { return 2; }", "used"},
      {"members, operators and declarations",
       "struct S { int m() { return 1; } };\nint S::n() { return 2; }\nbool operator==(S, S) { return true; }\n"
       "int declared();\nint defined() { return 3; }",
       "defined"},
      {"braces in comments, strings and characters",
       "// void fake() {\n/* } */ void f() { const char* s = \"}{\"; char c = '{'; }\nvoid g() {}", "f g"},
      {"a raw string", "void f() { auto s = R\"x(}\" { )x\"; }\nvoid g() {}", "f g"},
      {"a directive", "#define BLOCK(x) void x() {}\nvoid f() {}", "f"},
      {"a lambda, a table and a constructor call at namespace scope",
       "auto l = [] { return 1; };\nconst int t[2] = {1, 2};\nS s(1);\nS u{2};\nvoid f() {}", "f"},
      {"a template", "template <typename T> T twice(T x) { return x + x; }", "twice"},
      {"a body inside a function", "void f() { if (1) { g(); } struct L { void h() {} }; }\nvoid k() {}", "f k"},
      {"a trailing return and const", "auto f() -> int { return 1; }\nint g() noexcept { return 2; }", "f g"},
  };
  for (const auto& c : cases) EXPECT_EQ(routines_of(c.source), c.routines) << c.what;
}

TEST(RoutineScanner, TablesAndTypesExistWithoutBeingRoutines) {
  EXPECT_EQ(others_of("namespace talo {\nconst char* const str[10] = {a, b};\nint x3 = 0;\nclass ContentLines {};\n"
                      "namespace { int helper() { return 1; } }\n}"),
            "str x3 ContentLines helper");
  // A class whose members the file defines out of the class.
  EXPECT_EQ(others_of("ContentLines::ContentLines(int at) : at_(at) {}\nContentLines::~ContentLines() {}\n"
                      "void ContentLines::read() {}"),
            "ContentLines ContentLines ContentLines");
  EXPECT_EQ(routines_of("ContentLines::~ContentLines() {}"), "");
}

TEST(RoutineScanner, TheTableOfTheDocument) {
  const std::string doc =
      "| routine | file | what |\n|---|---|---|\n| `tc`, `tb` | kit/draw.cpp | colours |\n"
      "| `talo::main` | app/main.cpp | the start |\n"
      "Text with `a` | b/c.cpp | is no row\n| `x` | two words/ here | is no file |\n";
  const std::vector<Listed> rows = listed(doc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name + " " + rows[0].file, "tc kit/draw.cpp");
  EXPECT_EQ(rows[1].name + " " + rows[1].file, "tb kit/draw.cpp");
  EXPECT_EQ(rows[2].name + " " + std::to_string(rows[2].line), "talo::main 4");
  EXPECT_TRUE(names("talo::main", {"main", "talo", Definition::function, true}));
  EXPECT_FALSE(names("talo::main", {"main", "", Definition::function, true}));
  EXPECT_TRUE(names("main", {"main", "", Definition::function, true}));
}

// ---- The document and the program ------------------------------------------

const fs::path root = TALO_SOURCE_DIR;

std::vector<std::string> program_folders() {
  std::vector<std::string> out;
  std::istringstream in(TALO_PROGRAM_DIRS);
  for (std::string dir; in >> dir;) out.push_back(dir);
  return out;
}

TEST(RoutinesDocument, EveryNamedRoutineIsDefinedInItsFile) {
  const std::vector<Listed> rows = listed(read(root / "docs/routines.md"));
  ASSERT_GT(rows.size(), 40u) << "the tables of docs/routines.md were not found";
  std::map<std::string, std::vector<Definition>> files;
  for (const Listed& r : rows) {
    if (!files.count(r.file)) {
      ASSERT_TRUE(fs::exists(root / r.file)) << "docs/routines.md:" << r.line << ": no file " << r.file;
      files[r.file] = definitions(read(root / r.file));
    }
    bool found = false;
    for (const Definition& d : files[r.file]) found = found || names(r.name, d);
    EXPECT_TRUE(found) << "docs/routines.md:" << r.line << ": " << r.file << " defines no " << r.name;
  }
}

TEST(RoutinesDocument, EveryRoutineOfTheProgramIsNamed) {
  const std::vector<Listed> rows = listed(read(root / "docs/routines.md"));
  int routines = 0;
  for (const std::string& dir : program_folders()) {
    ASSERT_TRUE(fs::is_directory(root / dir)) << dir;
    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      if (entry.path().extension() != ".cpp") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      for (const Definition& d : definitions(read(entry.path()))) {
        if (!d.routine || !seen.insert(file + " " + d.space + "::" + d.name).second) continue;
        ++routines;
        bool found = false;
        for (const Listed& r : rows) found = found || (r.file == file && names(r.name, d));
        EXPECT_TRUE(found) << file << " defines " << (d.space.empty() ? "" : d.space + "::") << d.name
                           << ", which docs/routines.md does not list with that file";
      }
    }
  }
  EXPECT_GT(routines, 40) << "no routines found in the program's folders";
}

}  // namespace
