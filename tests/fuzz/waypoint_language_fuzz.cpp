// The waypoint language's reader over any text: every line ends as an item, a skip, the
// "Run forever" mark or a refusal with its reason, never in a throw or a read past the
// text; what reads as an item writes back as text that reads as the same kind again, and
// after that one round the text stays as it is (a pause button beyond 8 writes as 0 once).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "robots/motion/waypoint_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the robot window's two motors-command boxes.
  const vz::waypoint_read_options options{(data[0] & 1) != 0, (data[0] & 2) != 0};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  const vz::waypoint_program_reading p = vz::read_waypoint_program(lines, data[0], options);
  if (!p.ok && (p.failed_line < 1 || size_t(p.failed_line) > lines.size() || p.reason.empty())) std::abort();
  for (size_t i = 0; i < p.items.size(); ++i) {
    const vz::tmove_program_item& item = p.items[i];
    if (item.byte16 != data[0]) std::abort();
    const std::string written =
        item.kind == vz::kMovePoint ? vz::waypoint_point_text(item, int32_t(i)) : vz::waypoint_item_text(item);
    if (written.empty()) continue;  // the closing run-forever item
    const vz::waypoint_line_reading again = vz::read_waypoint_line(written, options);
    if (again.kind != vz::waypoint_line_kind::item || again.item.kind != item.kind) std::abort();
    const std::string rewritten = item.kind == vz::kMovePoint ? vz::waypoint_point_text(again.item, int32_t(i))
                                                              : vz::waypoint_item_text(again.item);
    const vz::waypoint_line_reading third = vz::read_waypoint_line(rewritten, options);
    const std::string settled = item.kind == vz::kMovePoint ? vz::waypoint_point_text(third.item, int32_t(i))
                                                            : vz::waypoint_item_text(third.item);
    if (third.kind != vz::waypoint_line_kind::item || settled != rewritten) std::abort();
  }
  return 0;
}
