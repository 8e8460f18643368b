// Expression trees of the robot language: precedence and grouping, constants put in place,
// calls with their arguments, node numbering, and each type error with its message.
#include <gtest/gtest.h>

#include "robots/language/korlang_fixture.h"

namespace {

using korlang_test::compiler_test;
using korlang_test::tree_text;

// Variables a0 b1 c2 x3 y4 f5 s6; functions getx0 isok1 move2 turn3 dist4 inc5 append6
// voidp7 name8.
const char* kDeclarations =
    "bool a, b, c\n"
    "int x, y\n"
    "float f\n"
    "string s\n"
    "int getx()\n"
    "bool isok()\n"
    "void move(int speed)\n"
    "void turn(int angle, float speed)\n"
    "bool dist(int n, bool &near)\n"
    "void inc(int &v)\n"
    "void append(string &t)\n"
    "void voidp(void v)\n"
    "string name(int n)\n"
    "const bool BB = true\n"
    "const int II = 7\n"
    "const float FF = 2\n"
    "const int move.fast = 3\n";

// One accepted program and the tree expected for its first statement. Each case compiles on top of
// the shared declarations, so the indexes after # and @ count variables and functions in the order
// listed there.
struct tree_case {
  const char* program;
  // Written as tree_text prints it, with the operation's code first and then its operands: 1001
  // with children 1100:1 and 1100:2 reads as 1 - 2.
  const char* tree;
};

class expression_trees : public compiler_test, public ::testing::WithParamInterface<tree_case> {};

// Only the right-hand side of an assignment is compared, so each program has to begin with one.
// Another kind of statement makes the cast null, and the assertion stops the test before the
// pointer is used.
TEST_P(expression_trees, group_as_the_grammar_says) {
  ASSERT_TRUE(compile(GetParam().program, kDeclarations)) << messages.last();
  const auto* s = dynamic_cast<const vz::tstatement_context_assign*>(&statement(0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(tree_text(*s->expression), GetParam().tree);
}

// Equal precedence groups to the left: 1 - 2 - 3 is (1 - 2) - 3, which is -4, where grouping to
// the right would give 2. The word not takes in the whole conjunction after it, so "not a and b"
// is not (a and b), unlike ! in C++. A comparison stands in parentheses inside a boolean
// expression. The word unknown gets a node of its own in each kind of expression: 1102, 2101 or
// 3101.
INSTANTIATE_TEST_SUITE_P(
    programs, expression_trees,
    ::testing::Values(
        tree_case{"a = a or b and c", "(2000 2200#0 (2001 2200#1 2200#2))"},
        tree_case{"a = a and b or c", "(2000 (2001 2200#0 2200#1) 2200#2)"},
        tree_case{"a = not a and b", "(2002 (2001 2200#0 2200#1))"},
        tree_case{"x = 1 - 2 - 3", "(1001 (1001 1100:1 1100:2) 1100:3)"},
        tree_case{"x = 2 + 3 * 4", "(1000 1100:2 (1002 1100:3 1100:4))"},
        tree_case{"x = x div 2 % 3 / f * y", "(1002 (1003 (1005 (1004 1200#3 1100:2) 1100:3) 1201#5) 1200#4)"},
        tree_case{"x = 1 - -2", "(1001 1100:1 (1006 1100:2))"},
        tree_case{"x = -(x + 1)", "(1006 (1000 1200#3 1100:1))"},
        tree_case{"x = unknown + 2.5", "(1000 1102 1101:2.5)"},
        tree_case{"x = getx() + II * FF", "(1000 1300@0 (1002 1100:7 1101:2))"},
        tree_case{"a = (x + 1 >= y * 2)", "(2052 (1000 1200#3 1100:1) (1002 1200#4 1100:2))"},
        tree_case{"a = ((x > 1) and b)", "(2001 (2050 1200#3 1100:1) 2200#1)"},
        tree_case{"a = (x != 1) or (x == 2) or (x < 3) and (x <= 4)",
                  "(2000 (2000 (2055 1200#3 1100:1) (2054 1200#3 1100:2)) (2001 (2051 1200#3 1100:3) (2053 1200#3 1100:4)))"},
        tree_case{"a = unknown or BB and true", "(2000 2101 (2001 2100:1 2100:1))"},
        tree_case{"a = dist(x + 1, b)", "(2300@4 (1000 1200#3 1100:1) 2200#1)"},
        tree_case{"a = isok()", "2300@1"},
        // Every variable and call is a string node in a string expression, whatever its type.
        tree_case{"s = s + x", "(3000 3200#6 3200#3)"},
        tree_case{"s = name(x) + isok()", "(3000 (3300@8 1200#3) 3300@1)"},
        // Constants become text: a bool constant as -1 or 0, the keyword true as true.
        tree_case{"s = BB + true + II + FF + 2.5 + 7 + \"t\"",
                  "(3000 (3000 (3000 (3000 (3000 (3000 3100:'-1' 3100:'true') 3100:'7') 3100:'2.000') "
                  "3100:'2.500') 3100:'7') 3100:'t')"},
        tree_case{"s = unknown", "3101"}));

// The numeric statement makes nodes 0, 1 and 2 first. The boolean and string nodes after it still
// get 1, which a counter shared between the kinds could not give.
TEST_F(compiler_test, numbers_the_nodes_per_kind_from_zero_numeric_and_one_otherwise) {
  ASSERT_TRUE(compile("x = 1 + 2\na = true\ns = \"t\"", kDeclarations)) << messages.last();
  const auto& sum = *dynamic_cast<const vz::tstatement_context_assign&>(statement(0)).expression;
  EXPECT_EQ(sum.id, 1);  // made when its operator is read, after its left operand
  EXPECT_EQ(sum.get_child(0)->id, 0);
  EXPECT_EQ(sum.get_child(1)->id, 2);
  EXPECT_EQ(dynamic_cast<const vz::tstatement_context_assign&>(statement(1)).expression->id, 1);
  EXPECT_EQ(dynamic_cast<const vz::tstatement_context_assign&>(statement(2)).expression->id, 1);
  // A second compilation counts afresh.
  ASSERT_TRUE(compile("x = 5", kDeclarations));
  // Had the count carried over from the first compilation, this node would be number 3.
  EXPECT_EQ(dynamic_cast<const vz::tstatement_context_assign&>(statement(0)).expression->id, 0);
}

// The constant is declared as move.fast. Inside move's parentheses the bare name fast resolves to
// 3, while II and FF, declared without a function, are found in turn's arguments as well.
TEST_F(compiler_test, sees_a_scoped_constant_only_in_the_argument_lists_of_its_function) {
  ASSERT_TRUE(compile("move(fast)\nturn(II, FF)", kDeclarations));
  const auto& call = dynamic_cast<const vz::tstatement_context_func_call&>(statement(0));
  ASSERT_EQ(call.arguments.size(), 1u);
  EXPECT_EQ(tree_text(*call.arguments[0]), "1100:3");
  // One use is outside any call and the other is in a different function's argument list; neither
  // may see the constant.
  for (const char* elsewhere : {"x = fast", "turn(fast, 1)"}) {
    // The recorder keeps messages across compilations, so without clearing, texts[0] in the second
    // round would still be the error from the first.
    messages.texts.clear();
    EXPECT_FALSE(compile(elsewhere, kDeclarations));
    ASSERT_FALSE(messages.texts.empty());
    // The first message is checked, not the last, because a failed by-value argument adds a second
    // message that names the parameter.
    EXPECT_NE(messages.texts[0].find("Undefined variable in arithmetic expression: \"fast\""), std::string::npos)
        << elsewhere;
  }
}

struct error_case {
  const char* program;
  const char* message;
};

class expression_errors : public compiler_test, public ::testing::WithParamInterface<error_case> {};

TEST_P(expression_errors, are_reported_at_the_token) {
  EXPECT_FALSE(compile(GetParam().program, kDeclarations));
  const std::string last = messages.last();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(last.rfind("Parsing message: Sintax error in line 1, symbol ", 0), 0u) << last;
  const std::string tail = std::string(": ") + GetParam().message;
  // The size test comes first because the subtraction would wrap around for a message shorter than
  // the tail.
  EXPECT_TRUE(last.size() > tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0)
      << last;
  EXPECT_EQ(messages.colours.back(), 255u);
  // The fixture builds a new compiler for each case, so this shows that a failed compilation
  // leaves no records behind.
  EXPECT_TRUE(compiler.records().empty());
}

// Only the end of the last message is compared. Names come back in lower case: II is reported as
// "ii". An error in a reference argument is itself the last message, as with inc(a), whereas
// move(zz) ends with the message naming parameter 1.
INSTANTIATE_TEST_SUITE_P(
    programs, expression_errors,
    ::testing::Values(
        error_case{"a = x", "Not boolean variable in boolean expression: \"x\""},
        error_case{"a = II", "Not boolean constant in boolean expression: \"ii\""},
        error_case{"a = getx()", "Not boolean function call in boolean expression: \"getx\""},
        error_case{"a = zz", "Undefined variable in boolean expression: \"zz\""},
        error_case{"a = 5", "Error in boolean expression"},
        error_case{"a = x > 1", "Not boolean variable in boolean expression: \"x\""},
        error_case{"a = (x y > 1)", "Boolean relation operation expected but identifier \"y\" found"},
        error_case{"a = (x > 1 > 2)", "\")\" expected but \">\" found"},
        error_case{"a = (a and b c", "\")\" expected but identifier \"c\" found"},
        error_case{"x = a", "Boolean variable in arithmetic expression: \"a\""},
        error_case{"x = s", "String variable in arithmetic expression: \"s\""},
        error_case{"x = BB", "Not numeric constant in boolean expression: \"bb\""},
        error_case{"x = isok()", "Not numeric function call in arithmetic expression: \"isok\""},
        error_case{"x = zz", "Undefined variable in arithmetic expression: \"zz\""},
        error_case{"x = \"a\"", "Error in arithmetic expression"},
        error_case{"x = 2 ** 3", "Operator error"},
        error_case{"x = y [1]", "Operator error"},
        error_case{"s = zz", "Undefined variable in string expression: \"zz\""},
        error_case{"s = (\"a\")", "Error in string expression"},
        error_case{"move 1", "\"(\" expected in function call"},
        error_case{"turn(1)", "\",\" expected in function call"},
        error_case{"move(1, 2)", "\")\" expected in function call"},
        error_case{"getx(1)", "\")\" expected in function call"},
        error_case{"a = dist(1, 5)", "Identifier expected but integer number found"},
        error_case{"a = dist(1, x)", "Not boolean variable in boolean reference parameter: \"x\""},
        error_case{"a = dist(1, zz)", "Boolean variable expected but identifier \"zz\" found"},
        error_case{"inc(a)", "Boolean variable in numeric reference parameter\"a\""},
        error_case{"inc(s)", "String variable in numeric reference parameter: \"s\""},
        error_case{"inc(zz)", "Numeric variable expected but identifier \"zz\" found"},
        error_case{"append(x)", "Not string variable in string reference parameter: \"x\""},
        error_case{"append(\"t\")", "Identifier expected but string \"t\" found"},
        // A by-value argument's own error is followed by the argument's.
        error_case{"move(zz)", "Error in parameter 1 of calling function \"move\""},
        error_case{"voidp(1)", "Error in parameter 1 of calling function \"voidp\""}));

// Parameters are counted from 1, so the bad second argument of turn is reported as parameter 2.
TEST_F(compiler_test, names_a_failed_argument_after_its_own_error) {
  EXPECT_FALSE(compile("turn(1, a)", kDeclarations));
  // Keeps the size() - 2 index below from wrapping around when fewer than two messages were
  // posted.
  ASSERT_GE(messages.texts.size(), 2u);
  const auto& t = messages.texts;
  EXPECT_NE(t[t.size() - 2].find("Boolean variable in arithmetic expression: \"a\""), std::string::npos);
  EXPECT_NE(t.back().find("Error in parameter 2 of calling function \"turn\""), std::string::npos);
  EXPECT_FALSE(compile("voidp(1)", kDeclarations));
  // Messages from the first compilation are still in the list, so the index runs from the end: the
  // type error comes just before the closing message about the parameter.
  EXPECT_NE(messages.texts[messages.texts.size() - 2].find("Wrong type in function call"), std::string::npos);
}

}  // namespace
