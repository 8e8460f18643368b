/*
 * Builds the closing text in one pass per fact: each walk over the device list fills its own
 * string, and the strings are joined under fixed prefixes at the end. A line whose string stays
 * empty is still printed with its prefix, so a test can tell "nothing to report" from a missing
 * report. The two message lists go through a shared helper.
 */
#include "devices/checks/closing_report.h"

#include <cstdio>

#include "devices/params/specialised_rows.h"
#include "devices/records/device_state.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

std::string messages_line(const char* side, const tmessages_list& l) {
  std::string messages;
  // The separator goes in front of an item once something has been written, so one visible item
  // gives no bar and two give "a | b".
  for (const tmessages_list_item* s : l.visible()) messages += (messages.empty() ? "" : " | ") + s->text;
  return std::string("vodudoduz test messages ") + side + ": " + messages + "\n";
}

}  // namespace

std::string closing_report(trobots_list& list, check_window& window) {
  std::string devices;
  list.for_each_device([&](const trobot_vodudoduz_parameters& d) {
    if (!d.active) return;
    devices += " " + std::to_string(d.radio_address) + ":" + std::to_string(d.type_code) + ":" +
               std::to_string(d.firmware_major) + "." + std::to_string(d.firmware_minor) + ":" +
               (d.identification_reads_pending() || !d.version_known ? "reading" : "tree") + ":" +
               std::to_string(d.state_answer_count);
  });
  std::string states;
  list.for_each_device([&](const trobot_vodudoduz_parameters& d) {
    // An inactive record is taken as normal without asking for its state, so it drops out on the
    // next line.
    const int32_t code = d.active ? d.state_code() : kStateNormal;
    if (code == kStateNormal) return;
    states += std::string(states.empty() ? " " : " | ") + std::to_string(d.radio_address) + ":" +
              device_state_text(code, &d);
  });
  // A button hidden because its device sits on another page of a narrow bar still counts
  // once the device's type is known.
  std::string buttons;
  list.for_each_device([&](const trobot_vodudoduz_parameters& d) {
    if (!d.button || (!d.button->visible && d.type_code == 0)) return;
    // Six hex digits and the terminator need seven bytes; the mask keeps higher bits from adding
    // digits that would be cut off.
    char face[8];
    std::snprintf(face, sizeof face, "%06X", unsigned(d.button->face & 0xFFFFFF));
    buttons += " " + std::to_string(d.radio_address) + ":" + d.button->caption + ":" + face +
               (d.button->enabled ? "" : ":off");
  });
  std::string coordinates;
  list.for_each_device([&](const trobot_vodudoduz_parameters& d) {
    const tvodudoduz_parameter_coordinates_m2* row = d.rows.coordinates;
    // A missing row or one without data is left out, so a printed 0:0 is a real position.
    if (!d.active || !row || row->no_data) return;
    coordinates += " " + std::to_string(d.radio_address) + ":" + std::to_string(row->x_mm) + ":" +
                   std::to_string(row->y_mm);
  });
  return "vodudoduz test devices:" + devices + "\n" + "vodudoduz test states:" + states + "\n" +
         "vodudoduz test buttons:" + buttons + "\n" + "vodudoduz test coordinates:" + coordinates + "\n" +
         messages_line("left", window.left()) + messages_line("right", window.right());
}

}  // namespace vz
