// The device state line and the device button: the state code, the caption's suffix
// replacing the settings marker, the wake-up count on the caption, and the painter's
// decisions.
#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "devices/records/device_state.h"
#include "devices/request_fixture.h"

using namespace vz;

class device_state : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    if (string_entry_count() == 0) build_string_table();
    saved_ = gparams();
  }
  void TearDown() override {
    gparams() = saved_;
    request_test::TearDown();
  }
  // A beacon that answered and is fully identified.
  trobot_vodudoduz_parameters* identified(int address) {
    auto* d = awake(address, 30);
    d->firmware_major = 7;
    d->firmware_minor = 5;
    d->set_init_confirmed(true);
    d->mark_identification_read();
    d->button->enabled = true;
    return d;
  }
  global_params saved_;
};

TEST_F(device_state, state_texts_and_suffixes) {
  struct text_case {
    int32_t code;
    const char* suffix;
    const char* text_starts;
  };
  const text_case cases[] = {
      {kStateSleeping, "s", "state: sleeping"},
      {kStateWakingUp, "-up", "state: waking up"},
      {kStateBootloader, "-bl", "state: BOOTLOADER"},
      {kStateWritingSettings, "-wr", "state: writing settings to the device"},
      {kStateRadioUpdate, "-ru", "state: radio settings update in progress"},
      {kStateReadingSettings, "", "state: reading the device settings"},
      {kStateConnecting, "", "state: connecting - no confirmed init"},
      {kStateNoAnswer, "", "state: NO ANSWER - radio settings not read"},
      {kStateNormal, "", ""},
      {kStateRhuHearsNothing, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(device_state_suffix(c.code), c.suffix);
    EXPECT_EQ(device_state_text(c.code, nullptr).rfind(c.text_starts, 0), 0u);
  }
  EXPECT_EQ(settings_default_code_from_status(0x7F), 0);
  EXPECT_EQ(settings_default_code_from_status(0x80), 1);
  EXPECT_EQ(settings_default_code_from_status(0x83), 2);
}

// A device whose settings are default and that starts writing shows "<name>-wr": the
// state suffix replaces the "-d" marker.
TEST_F(device_state, the_state_suffix_replaces_the_settings_marker) {
  list.device0()->type_code = 48;  // a modem runs the network
  auto* d = identified(5);
  d->set_settings_default_state(1);
  d->update_button();
  const std::string name = d->display_name;
  EXPECT_EQ(d->button->caption, name + "-d");
  d->ultrasound_write_pending = true;
  EXPECT_EQ(d->state_code(), kStateWritingSettings);
  d->update_button();
  EXPECT_EQ(d->button->caption, name + "-wr");
  EXPECT_NE(d->button->hint.find("state: writing settings to the device"), std::string::npos);
  EXPECT_NE(d->button->hint.find("settings: default"), std::string::npos);
}

// An inactive device with a running wake-up of 47 ticks shows "-up 4".
TEST_F(device_state, a_waking_device_counts_its_seconds_on_the_caption) {
  trobot_vodudoduz_parameters* d = list.device(6);
  d->wake_countdown = 47;
  d->update_button();
  EXPECT_EQ(d->state_code(), kStateWakingUp);
  EXPECT_EQ(d->button->caption, d->display_name + "-up 4");
  device_button_look look = device_button_paint(*d, *d->button, nullptr);
  EXPECT_FALSE(look.resized_only);
  d->wake_countdown = 57;  // odd whole seconds: the face blinks in the frame colour
  gparams().sel_frame_color = 3;
  look = device_button_paint(*d, *d->button, nullptr);
  EXPECT_EQ(look.face, color_ensure_contrast(selection_frame_colour(), 0, 4.5));
}

TEST_F(device_state, with_no_reconnect_time_the_answer_is_overdue_exactly_when_the_modem_lost_it) {
  gparams().startup_read_first = true;
  auto* d = identified(7);
  list.reconnect_time = 0;
  d->radio_block.mark_unanswered();
  EXPECT_FALSE(d->is_answer_overdue());
  d->modem_lost_mark = true;
  EXPECT_TRUE(d->is_answer_overdue());
  EXPECT_EQ(d->state_code(), kStateNoAnswer);
  EXPECT_EQ(device_state_text(kStateNoAnswer, d).rfind("state: LOST - the modem itself reports", 0), 0u);
}

// While the modem on the main port leaves its requests unanswered, every active device
// behind it (the modem itself too) is shown as not answering, in the no-answer colours and
// never in its own; an inactive one stays as it is. Once the modem answers, each is itself again.
TEST_F(device_state, a_silent_modem_greys_every_device_it_reaches_until_it_answers) {
  auto* beacon = identified(7);
  trobot_vodudoduz_parameters* modem = list.device0();
  modem->active = true;
  trobot_vodudoduz_parameters* inactive = list.device(9);
  beacon->update_button();
  ASSERT_EQ(beacon->state_code(), kStateNormal);
  const color_t own_face = beacon->button->face;

  list.set_main_unit_silent(true);
  for (trobot_vodudoduz_parameters* d : {beacon, modem}) {
    EXPECT_EQ(d->state_code(), kStateNoAnswer) << d->radio_address;
    EXPECT_EQ(device_state_text(kStateNoAnswer, d),
              "state: NO ANSWER - the modem does not answer on its port; no device can be reached until it answers");
  }
  for (int phase = 0; phase < 2; ++phase) {
    list.blink_counter = phase;
    beacon->update_button();
    EXPECT_EQ(beacon->button->face, phase == 0 ? 0xC8C8C8u : 0x2020D0u) << phase;
    EXPECT_NE(beacon->button->hint.find("the modem does not answer on its port"), std::string::npos);
  }
  EXPECT_NE(inactive->state_code(), kStateNoAnswer);

  list.set_main_unit_silent(false);
  EXPECT_EQ(beacon->state_code(), kStateNormal);
  list.blink_counter = 0;
  beacon->update_button();
  EXPECT_EQ(beacon->button->face, own_face);
}

TEST_F(device_state, a_70_pixel_button_is_resized_on_its_first_paint_and_painted_on_the_next) {
  auto* d = identified(8);
  d->button->width = 70;
  d->button->place(10, 10);
  EXPECT_TRUE(device_button_paint(*d, *d->button, nullptr).resized_only);
  EXPECT_EQ(d->button->width, 66);
  EXPECT_EQ(d->button->height, 18);
  EXPECT_EQ(d->button->left, 12);
  EXPECT_FALSE(device_button_paint(*d, *d->button, nullptr).resized_only);
}

TEST_F(device_state, the_selected_colour_keeps_the_hue_light_enough_for_black_text) {
  EXPECT_EQ(selected_button_colour(0x808080), 0xD7D7D7u);
  for (color_t c : {color_t(0x0000FF), color_t(0x00FF00), color_t(0xFF0000), color_t(0x123456)}) {
    SCOPED_TRACE(c);
    const color_t s = selected_button_colour(c);
    EXPECT_GE((299 * red_of(s) + 587 * green_of(s) + 114 * blue_of(s)) / 1000, 150);
  }
  // A face of pure red with black text is lightened until it reads.
  EXPECT_GE(color_contrast_ratio(color_ensure_contrast(0x0000FF, 0, 4.5), 0), 4.5);
}

TEST_F(device_state, an_inactive_device_0_paints_as_a_grey_device_slot) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->active = false;
  d0->button->caption = "  ";
  const device_button_look look = device_button_paint(*d0, *d0->button, nullptr);
  EXPECT_EQ(look.text, "Device");
  EXPECT_EQ(look.text_colour, 0xFFFFFFu);
}
