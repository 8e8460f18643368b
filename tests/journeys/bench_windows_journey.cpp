// The production test windows reached through the program's own menus against
// devsim: the automatic gain window from the Tools menu runs its search through the modem
// to devsim's two beacons and mobile beacon and writes the gains it found into the beacons.
#include <QLabel>
#include <QPushButton>

#include "bench/autogain/window/auto_gain_form.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "journeys/journey.h"

TEST(journey, the_automatic_gain_search_finds_and_saves_each_beacons_gain) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && d.device_ready(4) && d.device_ready(7); }, 30000))
        << "devsim's beacons 3, 4 and mobile beacon 7 come up";
    // The menu item is an administrator's (Ctrl with the advanced mode's switch).
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    QAction* item = d.menu_item("Automatic gain settings");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(d.click_menu_item(item));
    vz::Tauto_gain_form* form = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (form = d.shown_window<vz::Tauto_gain_form>()) != nullptr; }, 15000));
    d.click(form->start_button, form->start_button->rect().center());
    ASSERT_TRUE(form->search().running) << "two beacons and a mobile beacon to measure";
    ASSERT_TRUE(d.wait_until([&] { return form->search().complete; }, 120000))
        << form->progress_label->text().toStdString();
    for (size_t b = 0; b < 2; ++b) EXPECT_EQ(form->search().results[b][0].status, vz::kAutoGainFound) << b;

    const std::string before = d.devsim_writes();
    d.click(form->save_button, form->save_button->rect().center());
    ASSERT_TRUE(d.wait_until([&] { return form->search().saved; }, 30000))
        << form->label_status->text().toStdString();
    const std::string writes = d.devsim_writes();
    for (int address : {3, 4}) {
      const uint16_t word = uint16_t(form->search().results[size_t(address - 3)][0].gain | 0x8000);
      char expected[32];
      std::snprintf(expected, sizeof expected, " %d:1203:1E%02X%02X", address, word & 0xFF, word >> 8);
      EXPECT_NE(writes.find(expected), std::string::npos) << expected << " in " << writes;
    }
    vz::set_interface_mode_value(0);
    vz::apply_interface_mode(0);
  });
  EXPECT_EQ(rc, 0);
}
