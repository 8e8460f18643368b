// The texts the map's toolbar cells take and show: a number typed into a cell, the hint
// texts as the hint window gathers them, and a press anywhere on the cells. A typed value is
// a whole number exactly when the trimmed text is one (anything else leaves the cell's value
// as it was); a hint keeps at most three lines; a press lands in the cell it names.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/window/map_window_logic.h"
#include "map/window/toolbar_cells.h"

namespace {

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const int value = vz::parse_cell_value(text);
  const std::string t = trimmed(text);
  if (value != -1) {
    // Only digits (after an optional minus) that read back as the value.
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    if (i == t.size()) std::abort();
    for (; i < t.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) std::abort();
    if (std::strtoll(t.c_str(), nullptr, 10) != value) std::abort();
  }

  const std::string hint = vz::reformat_hint_text(text);
  size_t lines = 0;
  for (char c : hint) lines += c == '\n';
  if (lines > 2) std::abort();

  if (size >= 6) {
    const int h = int(uint16_t(data[0] | data[1] << 8)) - 100;
    const int x = int(int8_t(data[2])) * 2 + 120, y = int(uint16_t(data[3] | data[4] << 8)) - 200;
    vz::toolbar_switches s;
    s.view_advanced = data[5] & 1;
    s.all = !(data[5] & 2);
    s.screen = !(data[5] & 4);
    s.handover_active = data[5] & 8;
    const vz::toolbar_layout layout(h, s);
    if (auto c = layout.press_at(x, y))
      if (!layout.visible(*c) || !layout.hit(*c, x, y)) std::abort();
    const int n = data[1] % 8;
    if (auto next = vz::next_dot_size_index(int(int8_t(data[0])), n, data[2] & 1))
      if (*next < 0 || *next >= n) std::abort();
  }
  return 0;
}
