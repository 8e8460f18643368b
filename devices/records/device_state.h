// The device state line and the device button: the state code of a record, its texts and
// the short suffix its caption carries, the settings-default marker, and how a button is
// painted (face, text colour, the shortened caption, the red frames). The bar widgets
// draw what these decide; the decisions stay testable without a display.
#pragma once

#include <cstdint>
#include <string>

#include "base/util/colors.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;
struct tbar_button;

enum device_state_code : int32_t {
  kStateNormal = 0,
  kStateSleeping = 1,
  kStateWakingUp = 2,
  kStateBootloader = 3,
  kStateWritingSettings = 4,
  kStateRadioUpdate = 5,
  kStateReadingSettings = 6,
  kStateConnecting = 7,
  kStateReadPaused = 8,
  kStateNoAnswer = 9,
  kStateRhuHearsNothing = 10,
  kStateRhuPaused = 11,
  kStateRhuStandingBy = 12,
};

std::string device_state_text(int32_t code, const trobot_vodudoduz_parameters* d);
std::string device_state_suffix(int32_t code);
// From the status byte devices stream: 0 undetermined, 1 default, 2 not default.
int32_t settings_default_code_from_status(uint8_t status);
std::string settings_default_marker(const trobot_vodudoduz_parameters* d);
std::string settings_default_text(const trobot_vodudoduz_parameters* d);

constexpr color_t kButtonPlainFace = 0xFCF7F4;
constexpr color_t kRedMarker = 0x0000FF;
constexpr color_t kOrangeMarker = 0xA4C6FF;
constexpr color_t kBlinkFace = 0xC000C0;

// The tint of an awake device's button by its kind; strong for the selected device.
color_t button_face_tint(const trobot_vodudoduz_parameters* d, bool rovik_kind, bool other_kind, bool strong);
// The face of the selected device's button: a light, saturated colour of the same hue.
color_t selected_button_colour(color_t colour);
// Black or white, whichever reads on the face.
color_t text_colour_for(color_t face);
// The selection frame's colour by the setting sel_frame_color.
color_t selection_frame_colour();

// What the painter draws on a button. A 70-pixel button is only resized to 66 x 18 (its
// first paint after the bar placed it) and painted on the next.
struct device_button_look {
  bool resized_only = false;
  color_t face = 0;
  color_t text_colour = 0;
  std::string text;
  bool bold = false;
  int32_t text_x = 0;       // from the text width the caller measured
  bool red_frames = false;  // two 1-pixel red frames, inset by 1 and 2
};
// text_width measures a caption in the painter's font (pixels).
using text_measure = int32_t (*)(const std::string& text);
device_button_look device_button_paint(const trobot_vodudoduz_parameters& d, tbar_button& button,
                                       text_measure text_width);
// With Ctrl held, the buttons of the devices a Ctrl+click acts on are drawn bold.
bool is_ctrl_target(const trobot_vodudoduz_parameters& d);

}  // namespace vz
