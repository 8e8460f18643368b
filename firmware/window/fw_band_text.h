// The flash band's texts fitted to the room a window gives them: one line of a width in a
// font, and the firmware window's message panel with its colours and banner.
#pragma once

#include <string>

#include "firmware/window/fw_wizard_links.h"

class QFont;

namespace vz {

// The band text of the current state that fits one line of the width in the font.
std::string flash_band_fitted(const QFont& font, int width);

// The firmware window's message panel: the bands' colours, the caption banner and the
// band text fitted to three lines of the panel.
fw_msg_look flash_msg_look(const QFont& form_font, int form_width);

}  // namespace vz
