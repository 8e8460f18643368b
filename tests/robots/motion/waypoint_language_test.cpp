/*
 * Checks the robot program's text language in both directions: items written as lines, and lines
 * read back as items, as "Run forever", as skipped or as refused with a reason. Single lines are
 * tried first, in tables of forms and faults, then whole programs, where reading stops at the
 * first bad line. The last test joins the two directions by reading a text, appending its items to
 * a path and comparing the path's lines with the text.
 */
#include "robots/motion/waypoint_language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "robots/motion/move_item_maker.h"
#include "robots/motion/movement_program.h"

using namespace vz;
using motion_test::item_of;

namespace {

// A motors command splits each tick count in two: the low byte goes to left_low or right_low, the
// rest to value 2 for the left and value 3 for the right. Value 1 holds both powers as signed
// bytes, the left one in the low byte: 0xCE32 is 50 and -50.
tmove_program_item motors(uint8_t low_left, uint8_t low_right, int32_t v1, int32_t v2, int32_t v3) {
  tmove_program_item i = item_of(kMoveMotors, v1, v2, v3);
  left_low(i) = low_left;
  right_low(i) = low_right;
  return i;
}

struct text_case {
  const char* what;
  tmove_program_item item;
  const char* text;
};

// Pauses count in tenths of a second, with 0x7FFF for no end. Their second value is a mask of
// buttons: 0x0C has bits 2 and 3 set, and the lower one gives button 3. The largest tick count is
// 0x7FFF << 8 | 0xFF = 8388607, since the top bit of values 2 and 3 is a flag and is masked off.
TEST(WaypointItemText, EachKindWritesItsForm) {
  const text_case cases[] = {
      {"forward", item_of(kMoveForward, 100), "Forward(100)"},
      {"backward", item_of(kMoveBackward, 0), "Backward(0)"},
      {"clockwise", item_of(kMoveClockwise, 90), "Clockwise(90)"},
      {"counterclockwise", item_of(kMoveCounterclockwise, 45), "Counterclockwise(45)"},
      {"pause with button 3", item_of(kMovePause, 25, 4), "P(2.5,3)"},
      {"pause for ever, any button", item_of(kMovePause, 0x7FFF, 255), "P(inf,any)"},
      {"pause without button", item_of(kMovePause, 10, 0), "P(1.0)"},
      {"pause below a second", item_of(kMovePause, 5, 1), "P(0.5,1)"},
      {"negative pause keeps its sign", item_of(kMovePause, -5), "P(-0.5)"},
      {"lowest button bit wins", item_of(kMovePause, 30, 0x0C), "P(3.0,3)"},
      {"no button among bits 0-7", item_of(kMovePause, 30, 0x100), "P(3.0,0)"},
      {"V item", item_of(kMoveV, -3), "V(-3)"},
      {"G item", item_of(kMoveG, 3), "G(3)"},
      {"run forever has no item text", item_of(kMoveG, 1), ""},
      // Ticks 1000 = 3 << 8 | 0xE8, 300 = 1 << 8 | 0x2C; powers 50 and -50 (0xCE).
      {"motors command", motors(0xE8, 0x2C, 0xCE32, 3, 1), "dp(1000,300,50,-50)"},
      {"motors flags stay out of the counts", motors(0xE8, 0x2C, 0xCE32, 0x8003, 0x8001), "dp(1000,300,50,-50)"},
      {"largest tick counts", motors(0xFF, 0xFF, 0x807F, 0x7FFF, 0x7FFF), "dp(8388607,8388607,127,-128)"},
      {"ar pair", item_of(kMoveAr, 5, 99, 7), "ar(5,7)"},
      {"return", item_of(kMoveReturn, 0), ""},
      {"point", item_of(kMovePoint, 1, 2, 3), ""},
      {"empty", item_of(kMoveEmpty, 0), ""},
      {"unknown kind", item_of(42, 7), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(waypoint_item_text(c.item), c.text) << c.what;
}

// A point without a button is numbered by its index plus one, padded to two digits but not cut, so
// index 99 gives W100. A button index of 0 or more takes over: button 0 at index 3 is M01, not
// M04.
TEST(WaypointItemText, PointsNameTheirIndexOrButton) {
  struct {
    tmove_program_item item;
    int32_t index;
    const char* text;
  } cases[] = {
      {item_of(kMovePoint, 120, -40, 0), 0, "W01(120,-40,0)"},
      {item_of(kMovePoint, -1, -2, -3), 11, "W12(-1,-2,-3)"},
      {item_of(kMovePoint, 5, 6, 7), 99, "W100(5,6,7)"},
      {item_of(kMovePoint, 5, 6, 7, 11), 0, "M12(5,6,7)"},
      {item_of(kMovePoint, 5, 6, 7, 0), 3, "M01(5,6,7)"},
  };
  for (const auto& c : cases) EXPECT_EQ(waypoint_point_text(c.item, c.index), c.text);
}

struct read_case {
  const char* line;
  uint8_t kind;
  int32_t v1, v2, v3;
};

// Case, outer blanks and text after the closing bracket do not matter. Pause times are rounded to
// tenths, ties to even: 0.25 s is 2.5 tenths and gives 2, 0.35 s gives 4. Button n sets bit n - 1,
// so 3 gives 4 and 8 gives 128. A button that is no number or out of range leaves the pause
// without a button and does not refuse the line.
TEST(WaypointLineReading, EachFormGivesItsItem) {
  const read_case cases[] = {
      {"Forward(100)", kMoveForward, 100, 0, 0},
      {"Fwd(5)", kMoveForward, 5, 0, 0},
      {"f(0)", kMoveForward, 0, 0, 0},
      {"  Backward( 7 )  ", kMoveBackward, 7, 0, 0},
      {"clockwise(90)", kMoveClockwise, 90, 0, 0},
      {"COUNTERCLOCKWISE(1)", kMoveCounterclockwise, 1, 0, 0},
      {"Clockwise(10,abc)", kMoveClockwise, 10, 0, 0},  // fields a form does not take are ignored
      {"V(12)", kMoveV, 12, 0, 0},
      {"P(2.5,3)", kMovePause, 25, 4, 0},
      {"P(inf,any)", kMovePause, 0x7FFF, 255, 0},
      {"p(INF,ANY)", kMovePause, 0x7FFF, 255, 0},
      {"P(1)", kMovePause, 10, 0, 0},
      {"P(.5)", kMovePause, 5, 0, 0},
      {"P(0.25)", kMovePause, 2, 0, 0},  // half to even
      {"P(0.35)", kMovePause, 4, 0, 0},
      {"P(1,0)", kMovePause, 10, 0, 0},
      {"P(1,8)", kMovePause, 10, 128, 0},
      {"P(1,x)", kMovePause, 10, 0, 0},
      {"P(1,-2)", kMovePause, 10, 0, 0},
      {"P(1,40)", kMovePause, 10, 0, 0},  // no such bit
      {"W01(100,-200,30)", kMovePoint, 100, -200, 30},
      {"W(1,2)", kMovePoint, 1, 2, 0},
      {"W07(1,2,abc)", kMovePoint, 1, 2, 0},
      {"Way3(1,2,3)", kMovePoint, 1, 2, 3},
      {"w(1,2,3,4,5)", kMovePoint, 1, 2, 3},
      {"M12(5,6,7)", kMovePoint, 5, 6, 7},
      {"Mx(5,6)", kMovePoint, 5, 6, 0},
      {"F(10) and more", kMoveForward, 10, 0, 0},
      {"Return", kMoveReturn, 0, 0, 0},
      {"RETURN", kMoveReturn, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const waypoint_line_reading r = read_waypoint_line(c.line);
    ASSERT_EQ(r.kind, waypoint_line_kind::item) << c.line << ": " << r.reason;
    EXPECT_EQ(r.item.kind, c.kind) << c.line;
    EXPECT_EQ(value1(r.item), c.v1) << c.line;
    EXPECT_EQ(value2(r.item), c.v2) << c.line;
    EXPECT_EQ(value3(r.item), c.v3) << c.line;
    // This holds for the M rows too: M12(5,6,7) reads as a plain point, so its button number does
    // not survive a pass through the text.
    EXPECT_EQ(button_index(r.item), -1) << c.line;  // points never carry a button from text
  }
}

// The first option sets the top bit of value 2 and the second that of value 3: 3 becomes 0x8003
// and 1 becomes 0x8001. The low bytes, the powers and the written text stay the same in all three
// cases.
TEST(WaypointLineReading, MotorsCommandPacksCountsPowersAndFlags) {
  const struct {
    waypoint_read_options options;
    int32_t v2, v3;
  } cases[] = {
      {{false, false}, 3, 1},
      {{true, false}, 0x8003, 1},
      {{false, true}, 3, 0x8001},
  };
  for (const auto& c : cases) {
    const waypoint_line_reading r = read_waypoint_line("dp(1000,300,50,-50)", c.options);
    ASSERT_EQ(r.kind, waypoint_line_kind::item) << r.reason;
    EXPECT_EQ(r.item.kind, kMoveMotors);
    EXPECT_EQ(value1(r.item), 0xCE32);
    EXPECT_EQ(value2(r.item), c.v2);
    EXPECT_EQ(value3(r.item), c.v3);
    tmove_program_item item = r.item;
    EXPECT_EQ(left_low(item), 0xE8);
    EXPECT_EQ(right_low(item), 0x2C);
    EXPECT_EQ(extra_flag(item), 1);
    EXPECT_EQ(waypoint_item_text(item), "dp(1000,300,50,-50)");
  }
}

// The source is the line without its outer blanks, cut to 255 characters. The value starts at 0.5,
// so a cleared item is not simply all zeroes.
TEST(WaypointLineReading, ReadItemStartsClearWithItsSource) {
  const waypoint_line_reading r = read_waypoint_line("  F(10)  ");
  ASSERT_EQ(r.kind, waypoint_line_kind::item);
  EXPECT_EQ(item_source(r.item), "F(10)");
  EXPECT_FLOAT_EQ(r.item.value, 0.5f);
  EXPECT_EQ(r.item.bytes24[3], 0);
  EXPECT_EQ(r.item.directed, 0);
  EXPECT_EQ(r.item.heading, 0);
  EXPECT_EQ(r.item.qr, 0);
  EXPECT_EQ(r.item.message, 0);

  // 404 characters long and still an item, since what follows the closing bracket is ignored.
  const std::string longest = "F(1)" + std::string(400, 'x');
  const waypoint_line_reading l = read_waypoint_line(longest);
  ASSERT_EQ(l.kind, waypoint_line_kind::item);
  EXPECT_EQ(item_source(l.item), longest.substr(0, 255));
}

// Blanks, tabs and line ends are trimmed first, and a line with fewer than two characters left is
// skipped. Skipping is no error, so an empty line in the middle of a program does not stop its
// reading.
TEST(WaypointLineReading, ShortLinesAreSkippedAndRunForeverIsNoItem) {
  for (const char* line : {"", " ", "x", " ; ", "\t)\r"})
    EXPECT_EQ(read_waypoint_line(line).kind, waypoint_line_kind::skipped) << line;
  for (const char* line : {"Run forever", "  run FOREVER \r"})
    EXPECT_EQ(read_waypoint_line(line).kind, waypoint_line_kind::run_forever) << line;
}

// Only a part of each reason is compared, so the wording around it may change. Numbers that do not
// fit are refused and not wrapped: 99999999999 is too large for 32 bits, and 8388608 is one above
// the largest tick count. In "F)10(" both brackets are present, but a closing one before the
// opening one does not count.
TEST(WaypointLineReading, MalformedLinesAreRefusedWithTheirReason) {
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"F10", "no opening bracket"},
      {"Returns", "no opening bracket"},
      {"F(10", "no closing bracket"},
      {"F)10(", "no closing bracket"},
      {"X(5)", "unknown command"},
      {"1(5)", "unknown command"},
      {"Clock(5)", "expected Clockwise or Counterclockwise"},
      {"Clockwise(-5)", "field 1 must not be negative"},
      {"Forward(-1)", "field 1 must not be negative"},
      {"F()", "field 1 is empty"},
      {"F(ten)", "field 1 is not a whole number"},
      {"F(1.5)", "field 1 is not a whole number"},
      {"F(99999999999)", "field 1 is not a whole number"},
      {"Wx(1,2)", "the point's number is not a whole number"},
      {"W-1(1,2)", "the point's number is not a whole number"},
      {"W(1)", "field 2 is missing"},
      {"W(,2)", "field 1 is empty"},
      {"M(1,y)", "field 2 is not a whole number"},
      {"P()", "the pause has no time"},
      {"P(-1)", "the pause time"},
      {"P(1.2.3)", "the pause time"},
      {"P(1e3)", "the pause time"},
      {"P(9999999999)", "the pause time"},
      {"dx(1,2,3,4)", "expected dp"},
      {"dp(1,2,3)", "field 4 is missing"},
      {"dp(-1,2,3,4)", "field 1 must not be negative"},
      {"dp(8388608,0,0,0)", "tick count is above 8388607"},
      {"dp(0,8388608,0,0)", "tick count is above 8388607"},
      {"dp(0,0,200,0)", "power is outside -128..127"},
      {"dp(0,0,0,-129)", "power is outside -128..127"},
  };
  for (const auto& c : cases) {
    const waypoint_line_reading r = read_waypoint_line(c.line);
    EXPECT_EQ(r.kind, waypoint_line_kind::invalid) << c.line;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.line << ": " << r.reason;
  }
}

TEST(WaypointProgramReading, StopsAtTheFirstBadLineAndSaysWhich) {
  const std::vector<std::string> lines = {"F(10)", "", "W(1,2)", "Clock(3)", "B(4)"};
  const waypoint_program_reading p = read_waypoint_program(lines, 2);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.failed_line, 4);
  EXPECT_EQ(p.failed_text, "Clock(3)");
  EXPECT_NE(p.reason.find("Clockwise"), std::string::npos);
  ASSERT_EQ(p.items.size(), 2u);  // the items before the bad line stay
  // The second argument of the reading ends up in byte16 of each item.
  for (const auto& i : p.items) EXPECT_EQ(i.byte16, 2);
}

// "Run forever" comes first in the text, yet its item G(1) is put after the other two. Its button
// index is 0, unlike the -1 of items read from a line.
TEST(WaypointProgramReading, RunForeverAnywhereEndsTheItems) {
  const waypoint_program_reading p = read_waypoint_program({"Run forever", "F(10)", "B(5)"}, 3);
  ASSERT_TRUE(p.ok) << p.reason;
  EXPECT_TRUE(p.run_forever);
  ASSERT_EQ(p.items.size(), 3u);
  const tmove_program_item& last = p.items.back();
  EXPECT_EQ(last.kind, kMoveG);
  EXPECT_EQ(value1(last), 1);
  EXPECT_EQ(value2(last), 0);
  EXPECT_EQ(value3(last), 0);
  EXPECT_EQ(button_index(last), 0);
  EXPECT_EQ(last.byte16, 3);
  EXPECT_EQ(p.items[0].kind, kMoveForward);
}

// What the robot window writes back from the items it read is the text it was given.
TEST(WaypointProgramReading, TextToItemsToTextIsIdentical) {
  // The text is already in the form the writer uses, otherwise it could not come back identical:
  // full command words, pauses with one decimal, and points numbered by their line, W06 being the
  // sixth and W11 the eleventh.
  const std::vector<std::string> text = {
      "Forward(100)", "Backward(20)", "Clockwise(90)",       "Counterclockwise(45)", "P(2.5,3)",
      "W06(-120,40,27)", "P(inf,any)", "P(1.0)",            "V(7)",                 "dp(1000,300,50,-50)",
      "W11(0,0,0)",   "dp(8388607,0,-128,127)",              "Return",               "Run forever"};
  // Both motor flags are switched on, so the dp lines also prove that the flags do not leak into
  // the tick counts when written back.
  const waypoint_program_reading p = read_waypoint_program(text, 0, {true, true});
  ASSERT_TRUE(p.ok) << p.failed_line << ": " << p.reason;
  tmovement_path path;
  for (const auto& item : p.items) path.append_item(item);
  EXPECT_EQ(path.lines, text);
  EXPECT_EQ(path.run_forever, 1);
  EXPECT_EQ(path.has_return, 1);
}

}  // namespace
