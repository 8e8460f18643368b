// What the main window's firmware link answers for the wizard: the legacy flash band
// choice is kept in the settings, and no wizard shows before the registry made one.
#include "firmware/window/fw_wizard_for_program.h"

#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "firmware/window/fw_update_form.h"
#include "support/qt_app.h"

namespace vz {
namespace {

TEST(fw_wizard_for_program, the_legacy_band_choice_is_kept_and_no_wizard_shows_before_it_is_made) {
  testsupport::qt_app();
  set_global_params_defaults();
  firmware_view_for_shell view;
  view.set_flash_band_legacy(true);
  EXPECT_TRUE(gparams().flash_band_legacy);
  view.set_flash_band_legacy(false);
  EXPECT_FALSE(gparams().flash_band_legacy);

  if (fw_update_form()) GTEST_SKIP() << "a wizard was made by an earlier test";
  EXPECT_FALSE(view.window_shown());
  EXPECT_EQ(view.window(), nullptr);
  fw_window_of_wizard link;
  EXPECT_FALSE(link.exists());
  view.open_for_selected(nullptr);  // nothing to open, nothing breaks
}

}  // namespace
}  // namespace vz
