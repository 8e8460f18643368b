// The View menu's model: which parts of the map window each View item stands for, how a
// click changes them and the settings behind them, and the state report of the
// command-file interface. The menu itself is built by the main menu.
#pragma once

#include <span>
#include <string>

namespace vz {

struct view_item_row {
  const char* caption;  // "-" for a separator
  int tag;              // 0 for a separator
  const char* hint;     // may be empty
};
// The items in menu order.
std::span<const view_item_row> view_menu_items();

// Tags 2 .. 17 are the parts that "Default view", "Select all" and "Select none" switch.
constexpr int kViewFirstPart = 2;
constexpr int kViewLastPart = 17;
constexpr int kViewAdvanced = 25;
constexpr int kViewPostGearColour = 26;

bool view_item_shown(int tag);
// Changes the part or setting; writes nothing.
void set_view_item(int tag, bool on);
void show_all_view_parts(bool on);

// A click on the item with this tag, up to the settings write: what the tag changes and
// what follows it in the map window. `ctrl` is the toolkit's Ctrl state at the click.
void view_item_click(int tag, bool ctrl);
// "2=1 3=1 ... 17=0 " (each part and a blank).
std::string view_parts_report();

}  // namespace vz
