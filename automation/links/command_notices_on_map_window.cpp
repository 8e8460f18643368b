/*
 * Routes notices to the map window's left or right message list, with one stored item per slot.
 */
#include "automation/links/command_notices_on_map_window.h"

#include "map/window/map_window.h"

namespace vz {

void command_notices_on_map_window::post_notice(notice_slot slot, const std::string& text, double seconds, uint32_t colour) {
  // The slot number picks the item, whose address tells the list which message is meant.
  if (Tvodudoduz_graph_form* form = form_())
    form->messages_left().post_message(&slots_[size_t(slot)], text, seconds, colour);
}

void command_notices_on_map_window::show_notice(bool on, notice_slot slot, const std::string& text, double seconds,
                                  uint32_t colour) {
  if (Tvodudoduz_graph_form* form = form_()) {
    // Only these two slots go right; post_notice uses the left list for every slot.
    const bool right = slot == notice_slot::firmware_older_right || slot == notice_slot::rhu_fusion_paused;
    tmessages_list& list = right ? form->messages_right() : form->messages_left();
    list.show_message(on, &slots_[size_t(slot)], text, seconds, colour);
  }
}

}  // namespace vz
