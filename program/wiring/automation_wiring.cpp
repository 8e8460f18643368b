// The command-file interface in the program: every journal line of the device code (and of
// the areas that journal through it) goes to the event journal; the command-file unit starts
// with the wiring and ends when the message loop quits, its last journal lines written.
#include <QCoreApplication>

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>

#include "app/panel/parameter_panel.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/view_menu.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/commands/command_families.h"
#include "automation/commands/flash_status.h"
#include "automation/journal/events_journal.h"
#include "devices/links/device_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class journal_for_devices final : public automation_link {
 public:
  void journal_write(const std::string& text) override { events_journal_write(text); }
  // Heard only when a command file asked for it; no command of this build does.
  void router_timings_done(bool, uint8_t, const std::string&) override {}
};

// The parameter panel's "Upload via radio" box; null before the panel exists.
QCheckBox* upload_via_radio_check() {
  Tmainform* form = main_form();
  auto* panel = form ? form->findChild<Tvodudoduz_symb_form*>() : nullptr;
  if (!panel) return nullptr;
  for (QCheckBox* box : panel->findChildren<QCheckBox*>())
    if (box->text() == "Upload via radio") return box;
  return nullptr;
}

}  // namespace

void wire_automation() {
  static journal_for_devices journal;
  device_links().automation = &journal;
  add_command_families(command_handlers());
  // The boot window's setting shows in the Firmware menu's check mark.
  set_activate_bootloader_mark_hook([](bool on) {
    if (Tmainform* form = main_form())
      if (tmain_menu* menu = form->mainmenu())
        if (QAction* item = menu->item("activate_bootloader_item")) item->setChecked(on);
  });
  // A forced "Upload via radio" changes the box without its handler, which would save it.
  set_upload_via_radio_box({[] { return upload_via_radio_check() != nullptr; },
                            [] { return upload_via_radio_check()->isChecked(); },
                            [](bool on) {
                              QCheckBox* box = upload_via_radio_check();
                              const QSignalBlocker quiet(box);
                              box->setChecked(on);
                            }});
  set_boot_note_source([] { return main_form() != nullptr; }, [] { return view_parts_report(); });
  command_file_unit_init();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { command_file_unit_finish(); });
}

}  // namespace vz
