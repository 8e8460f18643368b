// Tokens of the robot language: numbers, signs, separators, strings, comments, letter case,
// and each lexical error with its line, column and text.
#include <gtest/gtest.h>

#include "robots/language/korlang_lexan.h"
#include "robots/language/korlang_fixture.h"

namespace {

using korlang_test::message_recorder;
using vz::tkorlang_lexan;

// Feeds short lines of robot script to the lexer and compares either the tokens it makes or the
// one message it sends. This helper turns a token list into a single text, so a table row can
// state its expectation as a string. Identifiers are looked up by the index in the token's value,
// numbers are read from that value, and strings come from the token's own text. The other tests
// look at the identifier list, token positions and the line length limit directly. Error cases
// attach a message recorder before the analysis and read it afterwards.
std::string tokens_text(const tkorlang_lexan& lex) {
  std::string out;
  for (const auto& t : lex.tokens()) {
    if (!out.empty()) out += ' ';
    switch (t.code) {
      case vz::tok_identifier: out += "id:" + lex.identifier_name(t.value); break;
      case vz::tok_integer: out += "int:" + std::to_string(t.value); break;
      // The value field holds the bit pattern of the float, so it is reinterpreted rather than
      // converted: 2.5 is stored as 0x40200000, which a plain conversion would print as
      // 1075838976.
      case vz::tok_float: out += "float:" + korlang_test::float_text(std::bit_cast<float>(t.value)); break;
      case vz::tok_string: out += "str:" + t.text; break;
      // Keywords, signs and separators carry no text of their own here; their spelling comes from
      // the lexer's description of the code, which is why WHILE in the input reads back as
      // "while".
      default: out += lex.find_description(t.code).text;
    }
  }
  return out;
}

struct token_case {
  const char* line;
  const char* tokens;
};

class token_table : public ::testing::TestWithParam<token_case> {};

TEST_P(token_table, reads_the_line_into_these_tokens) {
  tkorlang_lexan lex;
  message_recorder messages;
  lex.set_messages(&messages);
  ASSERT_TRUE(lex.analyse({GetParam().line})) << messages.last();
  EXPECT_EQ(tokens_text(lex), GetParam().tokens);
  EXPECT_TRUE(messages.texts.empty());
}

// Rows worth knowing before changing the number scan: 0xFFFFFFFF fills all 32 bits and reads as
// -1, while 007 is plain decimal 7. In "1.5.2" the second dot ends the float, leaving a separator
// and the integer 2. A "#" inside quotes belongs to the string; outside them it drops the rest of
// the line. A line of blanks gives no tokens and is still a success.
INSTANTIATE_TEST_SUITE_P(
    lines, token_table,
    ::testing::Values(
        token_case{"Int INT int", "int int int"},
        token_case{"WHILE Break cOnSt div", "while break const div"},
        token_case{"Speed speed SPEED _x x_1", "id:speed id:speed id:speed id:_x id:x_1"},
        token_case{"a<=b", "id:a <= id:b"},
        token_case{"a==b!=c>=d>e<f", "id:a == id:b != id:c >= id:d > id:e < id:f"},
        // A minus right after "=" and before a digit is a literal's sign; elsewhere an operator.
        token_case{"a=-5", "id:a = int:-5"},
        token_case{"a = -5", "id:a = int:-5"},
        token_case{"a=-2.5", "id:a = float:-2.5"},
        token_case{"a = b -5", "id:a = id:b - int:5"},
        token_case{"x = 3-5", "id:x = int:3 - int:5"},
        token_case{"(-5)", "( - int:5 )"},
        token_case{"a = - 5", "id:a = - int:5"},
        token_case{"0x1F 0b101 0xff 0", "int:31 int:5 int:255 int:0"},
        token_case{"0xFFFFFFFF 2147483647", "int:-1 int:2147483647"},
        token_case{"1.5.2", "float:1.5 . int:2"},
        token_case{"1. 007", "float:1 int:7"},
        token_case{"a**b", "id:a ** id:b"},
        token_case{"((=(", "( ( = ("},
        token_case{"f(a,&b)[c]{}", "id:f ( id:a , & id:b ) [ id:c ] { }"},
        token_case{"x\t=\t1 # a comment", "id:x = int:1"},
        token_case{"x #", "id:x"},
        token_case{"s = \"a # b\" + \"\"", "id:s = str:a # b + str:"},
        token_case{"const int move.fast = 3", "const int id:move . id:fast = int:3"},
        token_case{"   ", ""}));

TEST(korlang_lexan, keeps_each_identifier_once_in_lower_case_with_its_index) {
  tkorlang_lexan lex;
  ASSERT_TRUE(lex.analyse({"Speed = speed + Turn", "SPEED"}));
  ASSERT_EQ(lex.identifiers().size(), 2u);
  EXPECT_EQ(lex.identifier_name(0), "speed");
  EXPECT_EQ(lex.identifier_name(1), "turn");
  // Only two names were stored, so index 2 is past the end and yields the placeholder name instead
  // of failing.
  EXPECT_EQ(lex.identifier_name(2), "__UNKNOWN__");
  // The last token is SPEED on the second line; it reuses index 0, so identifiers are shared
  // between the lines of one analysis.
  EXPECT_EQ(lex.tokens().back().value, 0);
  // A new analysis starts its identifiers afresh.
  ASSERT_TRUE(lex.analyse({"turn"}));
  EXPECT_EQ(lex.identifier_name(0), "turn");
}

TEST(korlang_lexan, notes_each_tokens_line_and_the_column_its_scan_began_at) {
  tkorlang_lexan lex;
  ASSERT_TRUE(lex.analyse({"a = b", "", "  x<=1"}));
  const auto& t = lex.tokens();
  ASSERT_EQ(t.size(), 6u);
  const int32_t expected[][2] = {{1, 1}, {1, 2}, {1, 4}, {3, 1}, {3, 4}, {3, 6}};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].line, expected[i][0]) << i;
    EXPECT_EQ(t[i].position, expected[i][1]) << i;
  }
}

TEST(korlang_lexan, reads_only_the_first_255_characters_of_a_line) {
  tkorlang_lexan lex;
  message_recorder messages;
  lex.set_messages(&messages);
  // The bad characters stand past the cut.
  EXPECT_TRUE(lex.analyse({std::string(250, ' ') + "abcde$$$"}));
  EXPECT_EQ(tokens_text(lex), "id:abcde");
  // A literal of 253 characters fills a line; one whose quote is past the cut is open.
  const std::string literal(253, 'q');
  // Two quotes and 253 characters make exactly 255, so the closing quote is the last character
  // read.
  ASSERT_TRUE(lex.analyse({"\"" + literal + "\""}));
  EXPECT_EQ(lex.tokens().at(0).text, literal);
  // Five characters precede the text, so 250 of the 260 letters are read and the error falls at
  // column 256, just past the cut.
  EXPECT_FALSE(lex.analyse({"s = \"" + std::string(260, 'q') + "\""}));
  EXPECT_EQ(messages.last(), "Parsing message: Lexical analizer error in line 1, symbol 256: unterminated string");
}

struct error_case {
  std::vector<std::string> lines;
  // How many of the leading lines belong to the declarations file; the lines after them are
  // numbered from 1 again.
  int32_t declaration_lines;
  const char* message;
};

class lexical_errors : public ::testing::TestWithParam<error_case> {};

TEST_P(lexical_errors, are_reported_with_line_column_and_text) {
  tkorlang_lexan lex;
  message_recorder messages;
  lex.set_messages(&messages);
  lex.set_declarations("robot_func_def.inc", GetParam().declaration_lines);
  EXPECT_FALSE(lex.analyse(GetParam().lines));
  // Exactly one message may arrive, so an analysis that went on after its first error would fail
  // here.
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.last(), std::string("Parsing message: Lexical analizer error in line ") + GetParam().message);
  EXPECT_EQ(messages.colours.back(), 255u);
}

INSTANTIATE_TEST_SUITE_P(
    lines, lexical_errors,
    ::testing::Values(
        error_case{{"x = 0X1F"}, 0, "1, symbol 6: incorrect number"},
        error_case{{"x = 12ab"}, 0, "1, symbol 7: incorrect number"},
        error_case{{"x = 0b12"}, 0, "1, symbol 9: integer number recognition error"},
        error_case{{"x = 2147483648"}, 0, "1, symbol 15: integer number recognition error"},
        error_case{{"x = 0x100000000"}, 0, "1, symbol 16: integer number recognition error"},
        error_case{{"x = 0x"}, 0, "1, symbol 7: integer number recognition error"},
        error_case{{"x = 0x1.5"}, 0, "1, symbol 10: float number should be decimal"},
        error_case{{"x = " + std::string(40, '9') + ".5"}, 0, "1, symbol 47: float number recognition error"},
        error_case{{"s = \"abc"}, 0, "1, symbol 9: unterminated string"},
        error_case{{"a ! b"}, 0, "1, symbol 4: unknown separator: !"},
        error_case{{"a !!!!!!!! b"}, 0, "1, symbol 8: unknown separator: !!!!!"},
        error_case{{"a $ b"}, 0, "1, symbol 3: incorrect character: \"$\""},
        error_case{{"s = x;"}, 0, "1, symbol 6: incorrect character: \";\""},
        error_case{{"\xC3\xA9t\xC3\xA9"}, 0, "1, symbol 1: incorrect character: \"\xC3\xA9\""},
        // The first bad line ends the analysis; a declarations line names the file.
        error_case{{"void f()", "int g(", "int $", "x @"}, 3,
                   "3 of file \"robot_func_def.inc\", symbol 5: incorrect character: \"$\""},
        error_case{{"void f()", "int g()", "int h()", "x @"}, 3, "1, symbol 3: incorrect character: \"@\""}));

}  // namespace
