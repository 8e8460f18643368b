// The robot language compiler's messages reach the map window's left list through one
// slot: an error shows as "Parsing message: ..." in red, and the next message replaces it.
#include "program/wiring/compiler_messages_for_map.h"

#include <gtest/gtest.h>

#include "robots/language/korlang_program.h"
#include "support/qt_core_app.h"

using namespace vz;

TEST(compiler_messages_for_map, each_message_replaces_the_last_on_the_left_list) {
  testsupport::qt_core_app();
  check_window_stand_in window;
  compiler_messages_on_map messages(window);
  tkorlang_program compiler;
  compiler.set_messages(&messages);
  EXPECT_EQ(compiler.lexan().messages_link(), &messages);

  EXPECT_FALSE(compiler.compile({"print(\"open"}, kRobotFunctionDeclarationsFile, 0));
  window.left().rebuild();
  ASSERT_EQ(window.left().visible().size(), 1u);
  const std::string first = window.left().visible()[0]->text;
  EXPECT_EQ(first.rfind("Parsing message: ", 0), 0u) << first;
  EXPECT_EQ(window.left().visible()[0]->colour, kKorlangErrorColour);

  EXPECT_FALSE(compiler.compile({"x = = 1"}, kRobotFunctionDeclarationsFile, 0));
  window.left().rebuild();
  ASSERT_EQ(window.left().visible().size(), 1u);
  EXPECT_NE(window.left().visible()[0]->text, first);
  EXPECT_EQ(window.left().visible()[0]->text.rfind("Parsing message: ", 0), 0u);
}
