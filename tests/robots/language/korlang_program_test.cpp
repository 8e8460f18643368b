// The compiler entry with the function declarations file of a config folder: a missing
// file, one with a byte order mark and Windows line ends, a malformed one (its error named
// by the file), and one that cannot be read, refused with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "robots/language/korlang_fixture.h"
#include "support/temp_folder.h"

namespace {

using korlang_test::message_recorder;

// Compiles small scripts against a declarations file that each test writes, omits or replaces in a
// temporary folder. A test prepares the file first and then calls check, which hands the folder
// and the script to the compiler entry; the outcome is read from the shared compiler and message
// recorder. Two plain tests at the end cover line splitting and the program-wide compiler object.
class script_with_declarations : public ::testing::Test {
 protected:
  script_with_declarations() { compiler.set_messages(&messages); }
  void write_declarations(const std::string& text) {
    // Binary mode keeps the byte order mark and "\r\n" as given on every platform. The stream is a
    // temporary, closed at the end of this statement, so the text is on disk before check runs.
    std::ofstream(folder.file(vz::kRobotFunctionDeclarationsFile), std::ios::binary) << text;
  }
  bool check(const std::vector<std::string>& script) {
    return vz::compile_robot_script(compiler, folder.path(), script);
  }

  testsupport::temp_folder folder;
  vz::tkorlang_program compiler;
  message_recorder messages;
};

TEST_F(script_with_declarations, compiles_without_declarations_when_the_file_is_missing) {
  EXPECT_TRUE(check({"int x", "x = 1"})) << messages.last();
  EXPECT_TRUE(compiler.sintan().functions().empty());
  // A missing file only means that no functions are declared, so the call fails as an unknown name
  // and not as a read error.
  EXPECT_FALSE(check({"int x", "stop()"}));
  EXPECT_EQ(messages.last(), "Parsing message: Sintax error in line 2, symbol 1: Unknown identifier: \"stop\"");
}

TEST_F(script_with_declarations, reads_the_file_with_a_byte_order_mark_and_windows_line_ends) {
  write_declarations("\xEF\xBB\xBFvoid stop()\r\n# motion\r\nint speed(int wheel)\r\n");
  EXPECT_TRUE(check({"int s", "stop()", "s = speed(1)"})) << messages.last();
  EXPECT_EQ(compiler.sintan().functions().size(), 2u);
  // Three lines in the file: the script's own lines count from 1.
  EXPECT_FALSE(check({"int s", "s = speed()"}));
  EXPECT_EQ(messages.last().rfind("Parsing message: Sintax error in line 2, symbol ", 0), 0u) << messages.last();
}

TEST_F(script_with_declarations, names_the_file_for_an_error_in_it) {
  write_declarations("void stop()\nint speed(int wheel\nvoid go()\n");
  EXPECT_FALSE(check({"stop()"}));
  EXPECT_EQ(messages.last(), "Parsing message: Sintax error in line 3 of file \"robot_func_def.inc\", symbol 1: "
                             "\")\" expected but \"void\" found");
  write_declarations("void stop()\nvoid turn(int angle) !!\n");
  EXPECT_FALSE(check({"stop()"}));
  EXPECT_EQ(messages.last(), "Parsing message: Lexical analizer error in line 2 of file \"robot_func_def.inc\", "
                             "symbol 24: unknown separator: !!");
}

TEST_F(script_with_declarations, refuses_a_declarations_file_that_cannot_be_read) {
  // A folder under the file's name makes the path exist without being readable as a file, which
  // sets this case apart from a missing file.
  std::filesystem::create_directory(folder.file(vz::kRobotFunctionDeclarationsFile));
  EXPECT_FALSE(check({"int x"}));
  EXPECT_EQ(messages.last(),
            "Parsing message: Can not read the function declarations file \"robot_func_def.inc\": not a file");
  EXPECT_EQ(messages.colours.back(), 255u);
  EXPECT_TRUE(compiler.records().empty());
  const auto d = vz::read_function_declarations(folder.path());
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.lines.empty());
}

TEST(korlang_text_lines, split_as_a_line_list_reads_a_file) {
  struct split_case {
    std::string text;
    std::vector<std::string> lines;
  };
  // "\n", "\r\n" and a lone "\r" each end one line. An end of line that closes the text adds no
  // empty line after it, so "a\nb\n" gives two lines, while "\n\n" gives two empty ones.
  const split_case cases[] = {{"", {}},
                              {"a", {"a"}},
                              {"a\nb\n", {"a", "b"}},
                              {"a\r\nb", {"a", "b"}},
                              {"a\rb\r", {"a", "b"}},
                              {"\n\n", {"", ""}},
                              {"a\n\r\nb", {"a", "", "b"}}};
  for (const auto& c : cases) EXPECT_EQ(vz::split_text_lines(c.text), c.lines) << c.text;
}

TEST(korlang_program, is_one_object_for_the_whole_program) {
  EXPECT_EQ(&vz::korlang_program(), &vz::korlang_program());
}

}  // namespace
