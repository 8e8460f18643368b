#include "firmware/links/firmware_update_view_on_fw_wizard.h"

#include "base/settings/global_params.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_flash_bands.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_start.h"
#include "firmware/window/fw_band_text.h"
#include "firmware/window/fw_update_form.h"
#include "firmware/window/fw_wizard_for_program.h"

namespace vz {

bool firmware_update_view_on_fw_wizard::busy() { return fw_update_busy(); }
void firmware_update_view_on_fw_wizard::com_timeouts_check() { fw_com_timeouts_check(); }
void firmware_update_view_on_fw_wizard::flash_tick() { flash_indicator().refresh(); }
std::string firmware_update_view_on_fw_wizard::flash_band_text(const QFont& font, int width) {
  // The status bar carries the band only while the bands stand: a verdict or an earlier
  // run's notice left in it for good would hide the port's state for the whole run.
  if (!flash_indicator().bands_visible()) return {};
  return flash_band_fitted(font, width);
}
std::string firmware_update_view_on_fw_wizard::flash_banner_text() { return fw_flash_banner_text(); }
void firmware_update_view_on_fw_wizard::set_flash_band_legacy(bool on) { gparams().flash_band_legacy = on; }
void firmware_update_view_on_fw_wizard::flash_journal(const std::string& tag, const std::string& text) {
  flash_indicator().fail_log(tag, text);
}
void firmware_update_view_on_fw_wizard::open_for_selected(QWidget*) {
  trobots_list* list = robots_list();
  fw_open_wizard_for(list ? list->selected_device() : nullptr);
}
bool firmware_update_view_on_fw_wizard::window_shown() {
  return fw_update_form() && fw_update_form()->isVisible();
}
QWidget* firmware_update_view_on_fw_wizard::window() { return fw_update_form(); }

}  // namespace vz
