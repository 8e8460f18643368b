// The command-file interface in the program: every journal line of the device code (and of
// the areas that journal through it) goes to the event journal; the command-file unit starts
// with the wiring and ends when the message loop quits, its last journal lines written.
#include <QCoreApplication>

#include "app/shell/main_window.h"
#include "app/shell/view_menu.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/commands/channel_sweep.h"
#include "automation/commands/command_families.h"
#include "automation/commands/radio_channel.h"
#include "automation/journal/events_journal.h"
#include "devices/links/device_links.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class journal_for_devices final : public automation_link {
 public:
  void journal_write(const std::string& text) override { events_journal_write(text); }
  // Heard only when a command file asked for it; no command of this build does.
  void router_timings_done(bool, uint8_t, const std::string&) override {}
};

class profile_switch_for_commands final : public profile_switch_link {
 public:
  bool arm_profile_switch(int profile_id) override { return request_network_profile_switch(profile_id); }
};

class reregistration_for_commands final : public live_reregistration {
 public:
  void device_reregistered(int32_t address) override { note_reregistration(address); }
};

}  // namespace

void wire_automation() {
  static journal_for_devices journal;
  static profile_switch_for_commands profile_switch;
  static reregistration_for_commands reregistration;
  device_links().automation = &journal;
  profile_switch_target() = &profile_switch;
  live_links().reregistration = &reregistration;
  add_command_families(command_handlers());
  set_boot_note_source([] { return main_form() != nullptr; }, [] { return view_parts_report(); });
  command_file_unit_init();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
    sweep_close();
    command_file_unit_finish();
  });
}

}  // namespace vz
