// Declarations and statements of the robot language: what they declare and build, each
// error with its line (within the declarations file or the program), and programs nested
// too deeply for the compiler, which are refused rather than crashing it.
#include <gtest/gtest.h>

#include "robots/language/korlang_fixture.h"

namespace {

using korlang_test::compiler_test;

// Compiles short programs through the shared fixture, with function declarations as an optional
// second text, and checks what the parser leaves behind. Successful programs are examined through
// its lists of variables, functions and constants and through the statement tree under the root
// block. Refused ones are judged by the last message, and one test checks that the earlier records
// survive them. The closing tests set the depth and length limits from both sides: programs far
// beyond them must be refused, and moderately large ones must still compile.
TEST_F(compiler_test, declares_variables_functions_and_constants_with_their_values) {
  ASSERT_TRUE(compile("int x\nx = 3\nfloat f = 2\nstring s = \"hi\"\nbool b = false\nbool c\n"
                      "void f2(int a, float &b,)\nconst int move.fast = 3\nconst string T = \"t\"\nint u = unknown",
                      "void stop()"))
      << messages.last();
  const auto& vars = compiler.sintan().variables();
  ASSERT_EQ(vars.size(), 6u);
  // The value keeps the type it was written in, while the variable's type says float. Code that
  // reads the variant must handle an integer there; the record writer turns this 2 into 2.0f.
  EXPECT_EQ(std::get<int32_t>(vars[1].value), 2);  // an integer kept for a float
  EXPECT_EQ(vars[1].type->index, vz::type_float);
  EXPECT_EQ(std::get<std::string>(vars[2].value), "hi");
  EXPECT_FALSE(std::get<bool>(vars[3].value));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(vars[5].value));  // int u = unknown
  const auto& funcs = compiler.sintan().functions();
  ASSERT_EQ(funcs.size(), 2u);
  ASSERT_EQ(funcs[1].parameters.size(), 2u);  // a trailing comma closes the list
  EXPECT_EQ(funcs[1].parameters[1].name, "b");
  EXPECT_EQ(funcs[1].parameters[1].by_reference, 1);
  const auto& consts = compiler.sintan().constants();
  ASSERT_EQ(consts.size(), 2u);
  // The name before the dot becomes the scope, and a constant without a dot has an empty one.
  EXPECT_EQ(consts[0].scope, "move");
  EXPECT_EQ(consts[0].name, "fast");
  EXPECT_EQ(consts[1].scope, "");
  // Of all these lines only "x = 3" is a statement; declarations, with or without a value, add
  // nothing to the tree.
  ASSERT_EQ(root().statements.items.size(), 1u);
  EXPECT_EQ(statement(0).kind, vz::statement_assign_num);
}

TEST_F(compiler_test, builds_if_and_while_with_their_blocks_numbered_as_made) {
  ASSERT_TRUE(compile("int x\n"
                      "if (x > 1) { x = 1 } else { x = 2 }\n"
                      "while true { if not false { break continue } x = 3 }\n"
                      "if true { }"))
      << messages.last();
  EXPECT_EQ(messages.last(), "Parsing message: Program compiled successfully");
  EXPECT_EQ(messages.colours.back(), 0xFF0000u);
  ASSERT_EQ(root().statements.items.size(), 3u);
  // A cast to a reference throws if the statement is of another class, so a wrong kind of node
  // fails the test before its fields are read.
  const auto& first = dynamic_cast<const vz::tstatement_context_if&>(statement(0));
  EXPECT_EQ(first.then_block.block_id, 1);
  EXPECT_EQ(first.else_block.block_id, 2);
  EXPECT_EQ(first.then_block.statements.items.size(), 1u);
  const auto& loop = dynamic_cast<const vz::tstatement_context_while&>(statement(1));
  EXPECT_EQ(loop.body.block_id, 3);
  ASSERT_EQ(loop.body.statements.items.size(), 2u);
  const auto& inner = dynamic_cast<const vz::tstatement_context_if&>(*loop.body.statements.items[0]);
  EXPECT_EQ(inner.then_block.block_id, 4);
  ASSERT_EQ(inner.then_block.statements.items.size(), 2u);
  EXPECT_EQ(inner.then_block.statements.items[0]->kind, vz::statement_break);
  // Both are accepted although they stand in an if block, because a while encloses that block; the
  // error table has the same words refused outside a loop.
  EXPECT_EQ(inner.then_block.statements.items[1]->kind, vz::statement_continue);
  const auto& last = dynamic_cast<const vz::tstatement_context_if&>(statement(2));
  // The inner if took 4 for its then block, and 5 is used up by its else block although none was
  // written. Hence 6 here and not 5.
  EXPECT_EQ(last.then_block.block_id, 6);
}

struct error_case {
  const char* program;
  const char* message;  // the whole message after "Parsing message: "
};

class program_errors : public compiler_test, public ::testing::WithParamInterface<error_case> {};

TEST_P(program_errors, are_reported_with_their_line) {
  // These two declarations go with every row, so "void Stop()" and "int dist" clash with them
  // without any earlier line in the program.
  EXPECT_FALSE(compile(GetParam().program, "void stop()\nint dist(int n)"));
  EXPECT_EQ(messages.last(), std::string("Parsing message: ") + GetParam().message);
  EXPECT_EQ(messages.colours.back(), 255u);
}

// The column is where the scan for the offending token began, just after the token before it: in
// "int i = 2.5" the number stands at 9 but is reported at 8. A text that ends too early has no
// such token, so its message names no line. The row "if x > 1" fails at x because a bare name in a
// condition is read as a boolean; the same comparison in parentheses compiles in the test above.
INSTANTIATE_TEST_SUITE_P(
    programs, program_errors,
    ::testing::Values(
        error_case{"int a, b = 5", "Sintax error in line 1, symbol 9: Initializer for multiple variables not allowed"},
        error_case{"int x\nvoid v", "Sintax error in line 2, symbol 5: Variable of void type is not allowed"},
        error_case{"int i = 2.5", "Sintax error in line 1, symbol 8: Incorrect variable initializer type"},
        error_case{"bool b = 1", "Sintax error in line 1, symbol 9: Incorrect variable initializer type"},
        error_case{"string s = true", "Sintax error in line 1, symbol 11: Incorrect variable initializer type"},
        error_case{"int i = x", "Sintax error in line 1, symbol 8: Incorrect variable initialization "},
        error_case{"const int c 5", "Sintax error in line 1, symbol 12: Constant initialization not found"},
        error_case{"const x = 1", "Sintax error in line 1, symbol 6: Constant declaration error"},
        error_case{"const bool c = 1", "Sintax error in line 1, symbol 15: Incorrect constant initializer type"},
        error_case{"const int c = (", "Sintax error in line 1, symbol 14: Incorrect constant initialization "},
        error_case{"const int c", "Unexpected end of file"},
        error_case{"void Stop()", "Sintax error in line 1, symbol 10: Duplicated declaration: stop"},
        error_case{"int dist", "Sintax error in line 1, symbol 4: Duplicated declaration: dist"},
        error_case{"int x\nconst int X = 1", "Sintax error in line 2, symbol 12: Duplicated declaration: x"},
        error_case{"void f(x)", "Sintax error in line 1, symbol 8: Type name for function parameter expected"},
        error_case{"void f(int x y)", "Sintax error in line 1, symbol 13: \")\" expected but identifier \"y\" found"},
        error_case{"int 5", "Sintax error in line 1, symbol 4: Identifier expected but integer number found"},
        error_case{"int x\nx 3", "Sintax error in line 2, symbol 2: \"=\" expected after \"x\""},
        error_case{"const int C = 1\nC = 2", "Sintax error in line 2, symbol 1: Constant is not allowed in assignment: \"c\""},
        error_case{"zz = 1", "Sintax error in line 1, symbol 1: Unknown identifier: \"zz\""},
        error_case{"int x\nif x > 1 { }", "Sintax error in line 2, symbol 3: Not boolean variable in boolean expression: \"x\""},
        error_case{"while true x = 1", "Sintax error in line 1, symbol 11: \"{\" expected but identifier \"x\" found"},
        error_case{"if true { } else stop()", "Sintax error in line 1, symbol 17: \"{\" expected but identifier \"stop\" found"},
        error_case{"while true { stop()", "Unexpected end of file"},
        error_case{"break", "Sintax error in line 1, symbol 1: \"break\" outside loop"},
        error_case{"if true { continue }", "Sintax error in line 1, symbol 10: \"continue\" outside loop"},
        error_case{"while true { int y }", "Sintax error in line 1, symbol 13: Operator error"},
        error_case{"return", "Sintax error in line 1, symbol 1: Operator error"},
        error_case{"}", "Sintax error in line 1, symbol 1: Operator error"},
        error_case{"stop() \"text\"", "Sintax error in line 1, symbol 7: Operator error"},
        // Lines of the declarations file are named by the file; the program's count from 1.
        error_case{"stop()\n\nstop(", "Unexpected end of file"},
        error_case{"stop()\n\n  stop(1)", "Sintax error in line 3, symbol 8: \")\" expected in function call"}));

TEST_F(compiler_test, names_a_line_of_the_declarations_file_by_the_file) {
  EXPECT_FALSE(compile("stop()", "void stop()\nint f(int a b)"));
  EXPECT_EQ(messages.last(), "Parsing message: Sintax error in line 2 of file \"robot_func_def.inc\", symbol 12: "
                             "\")\" expected but identifier \"b\" found");
}

// Neither text yields a token, and that is an error. An empty program is accepted when the
// declarations hold at least a function, as the records test shows.
TEST_F(compiler_test, refuses_a_text_of_only_blanks_and_comments) {
  EXPECT_FALSE(compile("  # nothing but a comment\n\t\n#", "# no declarations either"));
  EXPECT_EQ(messages.last(), "Parsing message: Unexpected end of file");
}

TEST_F(compiler_test, ends_quietly_at_a_const_that_closes_the_text) {
  // A lone const as the last token is let through only because a declaration precedes it; by
  // itself it leaves the program empty, as the next check shows.
  EXPECT_TRUE(compile("int x\nconst"));
  EXPECT_FALSE(compile("const"));
  EXPECT_EQ(messages.last(), "Parsing message: Unexpected end of file");
}

TEST_F(compiler_test, keeps_the_last_good_records_when_a_compilation_fails) {
  ASSERT_TRUE(compile("int x = 1"));
  // This must be a copy: a reference would follow the compiler's own buffer, and the comparisons
  // below would hold whatever happened to it.
  const std::vector<uint8_t> good = compiler.records();
  ASSERT_FALSE(good.empty());
  EXPECT_FALSE(compile("int x = "));
  EXPECT_EQ(compiler.records(), good);
  // The failure above comes from the parser and this one from the lexer; neither stage may touch
  // the stored records.
  EXPECT_FALSE(compile("int $"));
  EXPECT_EQ(compiler.records(), good);
}

// What no robot program needs but arbitrary text can hold: each must end in an error of
// its own, not in a stack overflow of the parser, the writer or the tree's destruction.
struct deep_case {
  std::string program;
  // Only the end of the expected message, because the line and column in front of it depend on
  // where the limit is met.
  const char* message;
};

// The repeated pieces carry line breaks so that thousands of them aren't lost to the 255-character
// cut of a line.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class too_deep : public compiler_test, public ::testing::WithParamInterface<deep_case> {};

TEST_P(too_deep, is_refused_with_an_error) {
  // The three variables give the rows numeric, boolean and string targets, so the limits are tried
  // in each kind of expression.
  EXPECT_FALSE(compile("int x\nbool a\nstring s\n" + GetParam().program));
  const std::string tail = GetParam().message;
  const std::string last = messages.last();
  // Compares the tail of the message. The size test comes first because the subtraction is
  // unsigned and would wrap round for a message shorter than the tail.
  EXPECT_TRUE(last.size() > tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0) << last;
}

// Nesting and length have separate errors: brackets, prefix signs and blocks go deeper, while a
// flat chain such as 1 + 1 + 1 only grows longer. The last row closes every block it opens, so it
// can fail only on depth and not on a missing brace.
INSTANTIATE_TEST_SUITE_P(
    programs, too_deep,
    ::testing::Values(deep_case{"x = " + repeat("(\n", 5000) + "1" + repeat(")\n", 5000), "Expressions or blocks nested too deeply"},
                      deep_case{"x = " + repeat("-\n", 5000) + "1", "Expressions or blocks nested too deeply"},
                      deep_case{"a = " + repeat("not\n", 5000) + "true", "Expressions or blocks nested too deeply"},
                      deep_case{"a = " + repeat("(\n", 5000) + "true", "Expressions or blocks nested too deeply"},
                      deep_case{"x = 1" + repeat("\n+ 1", 5000), "Expression too long"},
                      deep_case{"a = true" + repeat("\nand true", 5000), "Expression too long"},
                      deep_case{"s = \"\"" + repeat("\n+ \"\"", 5000), "Expression too long"},
                      deep_case{repeat("while true {\n", 5000), "Expressions or blocks nested too deeply"},
                      deep_case{repeat("if true {\n", 5000) + repeat("}\n", 5000), "Expressions or blocks nested too deeply"}));

TEST_F(compiler_test, takes_programs_as_deep_and_long_as_the_limits_allow) {
  std::string program = "int x\nbool a\n";
  // Sixty brackets, 200 additions and 100 nested loops must stay within the limits, so lowering a
  // limit below these figures breaks this test. The runs of brackets and closing braces each fit
  // one line of the lexer.
  program += "x = " + std::string(60, '(') + "1" + std::string(60, ')') + "\n";
  program += "x = 1" + repeat("\n+ 1", 200) + "\n";
  program += repeat("while true {\n", 100) + "x = 1\n" + std::string(100, '}');
  ASSERT_TRUE(compile(program)) << messages.last();
  const auto& r = compiler.records();
  // Joins all four length bytes, low byte first, and so checks that the stated length still
  // matches the stream for a deeply nested tree.
  EXPECT_EQ(r.size(), static_cast<size_t>(r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24));
}

}  // namespace
