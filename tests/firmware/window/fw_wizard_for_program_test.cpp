// What the main window's firmware link answers for the wizard: the legacy flash band
// choice is kept in the settings, and no wizard shows before the registry made one. The
// write's window link reaches the wizard once it is made, the writes in rounds included.
#include "firmware/window/fw_wizard_for_program.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <functional>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "firmware/links/firmware_update_view_on_fw_wizard.h"
#include "firmware/window/fw_update_form.h"
#include "support/qt_app.h"

namespace vz {
namespace {

TEST(fw_wizard_for_program, the_legacy_band_choice_is_kept_and_no_wizard_shows_before_it_is_made) {
  testsupport::qt_app();
  set_global_params_defaults();
  firmware_update_view_on_fw_wizard view;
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

// The wizard as the program makes it, telling which strip repaints it was asked for.
class painting_form : public Tfw_update_form {
 public:
  void paint_block_strip(int32_t strip) override {
    painted.push_back(strip);
    Tfw_update_form::paint_block_strip(strip);
  }
  void repaint_window() override {
    ++repaints;
    Tfw_update_form::repaint_window();
  }
  std::vector<int32_t> painted;
  int repaints = 0;
};

TEST(fw_wizard_for_program, the_writes_in_rounds_reach_the_wizard_through_the_window_link) {
  testsupport::qt_app();
  strings_init();
  painting_form form;
  form.resize(1057, 469);
  form.show();
  form.fw_update_enter_stage(fw_stage_done);
  fw_window_of_wizard link;
  ASSERT_TRUE(link.exists());

  struct step {
    const char* name;
    std::function<void()> call;
    std::function<bool()> seen;
  } steps[] = {
      {"the strips of rounds 0 .. 2 show, the single bar hides", [&] { link.show_round_strips(2); },
       [&] {
         return form.strips[2]->isVisibleTo(&form) && !form.strips[3]->isVisibleTo(&form) &&
                !form.fw_update_progress->isVisibleTo(&form);
       }},
      {"the group box is disabled", [&] { link.set_update_all_enabled(false); },
       [&] { return !form.update_all_checkbox->isEnabled(); }},
      {"and enabled again", [&] { link.set_update_all_enabled(true); },
       [&] { return form.update_all_checkbox->isEnabled(); }},
      {"one strip repaints", [&] { link.paint_block_strip(2); },
       [&] { return form.painted == std::vector<int32_t>{2}; }},
      {"the error list shows the failed blocks", [&] { link.show_error_blocks("Block 3 failed"); },
       [&] { return form.err_memo->toPlainText().toStdString() == "Block 3 failed"; }},
      {"the whole window repaints", [&] { link.repaint_window(); }, [&] { return form.repaints == 1; }},
  };
  for (const step& s : steps) {
    s.call();
    EXPECT_TRUE(s.seen()) << s.name;
  }
}

}  // namespace
}  // namespace vz
