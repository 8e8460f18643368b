// For tests of the whole program only: drivers of the program's own widgets that act as
// the operator would, each asked for by an environment variable and started only when the
// program is told to quit by itself (VODUDODUZ_TEST_QUIT_MS).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// VODUDODUZ_TEST_PANEL_EDIT="ADDRESS:CAPTION:VALUE": one setting of a device edited in the
// parameter panel. The caption may hold colons; the value is what follows the last one.
struct panel_edit_plan {
  int32_t address = -1;
  std::string caption;
  std::string value;
};
std::optional<panel_edit_plan> panel_edit_plan_from(const std::string& text);

// One press of a named button or menu item, or a text typed into a named line edit, that
// many milliseconds after the start.
struct test_step {
  int at_ms = 0;
  QString name;
  std::optional<QString> typed;  // a press when empty
};
// VODUDODUZ_TEST_PRESS="<name>@<ms>[,<name>@<ms>...]" and VODUDODUZ_TEST_TYPE="<name>=<text>@<ms>"
// (either may be absent), as the list of steps in the order given; malformed items are left
// out.
std::vector<test_step> test_steps_from(const char* presses, const char* typed);

// Starts the drivers the environment asks for: the panel edit, the presses and typing,
// and the map's paint times (VODUDODUZ_TEST_PAINT_TIMES).
void start_test_drivers();

}  // namespace vz
