// What the port units tell the program: the duplicated-addresses line stays in the map
// window's messages, red, until an empty text withdraws it at once; the main port counts as
// latched exactly while the operator has bound it by hand.
#include "automation/links/port_units_notices_on_usb_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/commands/usb_ports.h"
#include "base/util/colors.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"

using namespace vz;

namespace {

struct shown_message {
  std::string text;
  int seconds;
  uint32_t colour;
};

class message_list : public map_view_stand_in {
 public:
  void info_message(const std::string& text, int seconds, uint32_t colour) override {
    shown.push_back({text, seconds, colour});
  }
  std::vector<shown_message> shown;
};

TEST(port_units_notices_on_usb_ports, the_duplicates_line_stays_until_an_empty_text_withdraws_it) {
  message_list messages;
  map_view_link* saved = device_links().map_view;
  device_links().map_view = &messages;
  port_units_notices_on_usb_ports notices;
  notices.duplicates_message("Duplicated addresses: 12");
  notices.duplicates_message("");
  device_links().map_view = saved;

  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "Duplicated addresses: 12");
  EXPECT_GT(messages.shown[0].seconds, 365 * 86400) << "shown for as long as the program runs";
  EXPECT_EQ(messages.shown[0].colour, kColourRed);
  EXPECT_EQ(messages.shown[1].text, "");
  EXPECT_EQ(messages.shown[1].seconds, 0) << "withdrawn at once";
}

TEST(port_units_notices_on_usb_ports, the_main_port_is_latched_while_the_operator_has_bound_it) {
  port_units_notices_on_usb_ports notices;
  const bool saved = port_bound_by_operator();
  for (bool bound : {true, false}) {
    port_bound_by_operator() = bound;
    EXPECT_EQ(notices.main_port_latched(), bound);
  }
  port_bound_by_operator() = saved;
}

}  // namespace
