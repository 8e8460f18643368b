/*
 * Fits the flash band's wording to a window by measuring texts in that window's own font, for a
 * single line or for the three-line message panel; the panel's colours come from the band table
 * for the indicator's present state.
 */
#include "firmware/window/fw_band_text.h"

#include <QFontMetrics>

#include "firmware/fw_flash_bands.h"
#include "firmware/fw_flash_indicator.h"

namespace vz {

namespace {

class font_measure final : public fw_text_measure {
 public:
  explicit font_measure(const QFont& font) : metrics_(font) {}
  int text_width(const std::string& text) const override {
    return metrics_.horizontalAdvance(QString::fromStdString(text));
  }

 private:
  QFontMetrics metrics_;
};

}  // namespace

std::string flash_band_fitted(const QFont& font, int width) {
  const font_measure measure(font);
  return fw_flash_band_fit(&measure, width, 1);
}

fw_msg_look flash_msg_look(const QFont& form_font, int form_width) {
  fw_msg_look look;
  fw_flash_indicator& indicator = flash_indicator();
  const int32_t state = indicator.state();
  look.banner = fw_flash_banner_text();
  // Idle returns the banner alone; the colours and the form text keep their defaults.
  if (state == fw_flash_idle) return look;
  bool recovery = false;
  try {
    recovery = fw_band_facts_now().recovery_not_role;
  } catch (const std::exception&) {
    // The texts' own update journals it; the panel keeps the role colours.
  }
  // The panel takes 0x00BBGGRR, the bands give 0x00RRGGBB.
  const auto bgr = [](uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  const fw_band_colours colours = fw_band_colours_for(state, recovery);
  // The swap turns 0x00112233 into 0x00332211.
  look.background = bgr(colours.background);
  look.text_colour = bgr(colours.text);
  // The measurer lives on the stack, so it serves only for the length of this call.
  const font_measure measure(form_font);
  look.form = fw_flash_band_fit(&measure, form_width, 3);
  return look;
}

}  // namespace vz
