/*
 * Checks when the "update all" box is offered for a device, and with which caption, hint and
 * reason. A table pairs a target with the device on USB, the relay flag and the box's present
 * check, and each row is passed to fw_group_update_availability(). The device on USB is refused as
 * a target, beacons are judged by type and variant, and hubrexes are let in by the relay flag.
 */
#include "firmware/fw_group_update.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"

namespace {

using namespace vz;

// The type and variant together decide the generation: type 36 is newer with variant 1 and older
// with variant 0.
std::unique_ptr<trobot_vodudoduz_parameters> make_device(uint8_t type, uint8_t variant, int32_t address) {
  auto d = std::make_unique<trobot_vodudoduz_parameters>(address);
  d->type_code = type;
  d->variant = variant;
  return d;
}

// The captions and the hint are written out here, so a change of wording shows up as a failed
// test.
const std::string kBeacons = "Update all similar beacons";
const std::string kHubrexes = "Update all hubrexes";
const std::string kGroupHint = " - flashes every device of the same kind, one after another, with this same file.";

TEST(fw_group_update, who_gets_the_update_all_box) {
  strings_init();
  auto modem = make_device(48, 0, 0);           // the main modem on USB
  auto old_modem = make_device(24, 0, 0);       // a hw2.7 modem on USB
  auto beacon_on_usb = make_device(56, 0, 0);   // a newer beacon bound to the port itself
  auto new_beacon = make_device(56, 0, 5);
  auto tisk_tx_2 = make_device(36, 1, 6);       // newer by its variant
  auto old_beacon = make_device(30, 0, 7);
  auto tisk_tx = make_device(36, 0, 8);
  auto hubrex = make_device(46, 0, 9);
  // The name comes from device_display_name(), so the test fixes the sentence around it and not
  // how a device is named.
  const std::string usb_text = "unavailable for " + device_display_name(beacon_on_usb.get()) +
                               ": this is the device bound to the USB port - there is no group of similar devices "
                               "behind it to update.";
  const auto beacons_only = [](const trobot_vodudoduz_parameters& d) {
    return "unavailable for " + device_display_name(&d) +
           ": group update exists for BEACONS only. This is a modem-class device, and modem-class devices are updated "
           "one at a time, on purpose.";
  };
  const std::string hw27_text =
      "unavailable: the modem on USB is a hw2.3/2.7 model, which cannot drive a group firmware update.";

  // checked is the box before the call and checked_after the box the answer asks for; an empty
  // reason goes with an offered box.
  struct group_case {
    const char* what;
    const trobot_vodudoduz_parameters* target;
    const trobot_vodudoduz_parameters* device0;
    bool relay, checked;
    bool offered, checked_after;
    std::string caption, reason;
  };
  // An offered box keeps its check as it was, on or off, and a refused one loses it. Where two
  // reasons apply, the order shows: an older beacon behind a hw2.7 modem gets the generation text,
  // not the modem's. A hubrex in relay is offered even behind that modem.
  const std::vector<group_case> cases = {
      {"a newer beacon behind the modem keeps its check", new_beacon.get(), modem.get(), false, true, true, true,
       kBeacons, ""},
      {"newer by variant", tisk_tx_2.get(), modem.get(), false, false, true, false, kBeacons, ""},
      {"the unit on USB even when a newer beacon", beacon_on_usb.get(), beacon_on_usb.get(), false, true, false, false,
       kBeacons, usb_text},
      {"an older beacon follows the generation, not the role", old_beacon.get(), modem.get(), false, true, false,
       false, kBeacons, beacons_only(*old_beacon)},
      {"an older tisk tx", tisk_tx.get(), modem.get(), false, false, false, false, kBeacons, beacons_only(*tisk_tx)},
      {"a hw2.7 modem on USB cannot drive it", new_beacon.get(), old_modem.get(), false, true, false, false, kBeacons,
       hw27_text},
      {"a hw2.7 modem leaves the generation text", old_beacon.get(), old_modem.get(), false, true, false, false,
       kBeacons, beacons_only(*old_beacon)},
      {"a hubrex without relay is modem-class", hubrex.get(), modem.get(), false, true, false, false, kBeacons,
       beacons_only(*hubrex)},
      {"a hubrex through the main modem", hubrex.get(), modem.get(), true, true, true, true, kHubrexes, ""},
      {"a hubrex in relay even with a hw2.7 modem", hubrex.get(), old_modem.get(), true, false, true, false, kHubrexes,
       ""},
      {"relay alone changes nothing for beacons", old_beacon.get(), modem.get(), true, true, false, false, kBeacons,
       beacons_only(*old_beacon)},
  };
  for (const group_case& c : cases) {
    SCOPED_TRACE(c.what);
    const fw_group_update_answer a = fw_group_update_availability({c.target, c.device0, c.relay, c.checked});
    EXPECT_TRUE(a.evaluated);
    EXPECT_EQ(a.offered, c.offered);
    EXPECT_EQ(a.checked, c.checked_after);
    EXPECT_EQ(a.caption, c.caption);
    EXPECT_EQ(a.reason, c.reason);
    // A refused box keeps its caption with a suffix, as in "Update all similar beacons - n/a
    // here", and the full reason moves to the hint.
    EXPECT_EQ(a.box_caption, c.reason.empty() ? c.caption : c.caption + " - n/a here");
    EXPECT_EQ(a.hint, c.reason.empty() ? c.caption + kGroupHint : c.caption + " - " + c.reason);
    EXPECT_EQ(a.apply_default_hint, "After a successful update, write this device's DEFAULT settings back into it.");
  }

  // No target: nothing is decided, the box stays as it is.
  const fw_group_update_answer none = fw_group_update_availability({nullptr, modem.get(), true, true});
  EXPECT_FALSE(none.evaluated);
  EXPECT_FALSE(none.offered);
  EXPECT_EQ(none.box_caption, "");
}

}  // namespace
