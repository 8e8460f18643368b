// The firmware update's flash indicator in the program: its messages go to the map
// window's lists, the main window's periodic refresh runs its tick (the first one reports
// an update that a crash cut short), and the main window's flash journal is its failure
// log. The firmware window, the write job and the band texts stay with the shell's
// firmware link until their parts are wired.
#include <QCoreApplication>
#include <QWidget>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "base/messages/messages_list.h"
#include "base/settings/global_params.h"
#include "base/state/stand_ins.h"
#include "devices/checks/check_links.h"
#include "firmware/fw_flash_indicator.h"
#include "program/wiring/firmware_view_relay.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

constexpr int32_t kFlashSlotKind = 3000;  // clear of the system check's and the live data's kinds
constexpr int32_t kFlashNoteSlotKind = 3001;

// The flash slot in the map window's messages list, the note slot in its information list.
class flash_display_on_map final : public fw_flash_display {
 public:
  void show_flash(const std::string& text, double seconds, uint32_t colour) override {
    map_window_checks().left().post_message(&flash_, text, seconds, colour);
  }
  void clear_flash() override { map_window_checks().left().clear_message(&flash_); }
  void show_note(const std::string& text, double seconds, uint32_t colour) override {
    map_window_checks().info().post_message(&note_, text, seconds, colour);
  }
  void clear_note() override { map_window_checks().info().clear_message(&note_); }
  void repaint_now() override {
    if (QWidget* w = main_form()) w->repaint();
    QCoreApplication::processEvents();
  }

 private:
  tmessages_list_item flash_{kFlashSlotKind, 0, false};
  tmessages_list_item note_{kFlashNoteSlotKind, 0, false};
};

// The shell's firmware link with the indicator's share answered here; the rest goes to
// the link that was plugged before.
class firmware_view_with_indicator final : public firmware_view_relay {
 public:
  using firmware_view_relay::firmware_view_relay;
  void flash_tick() override {
    flash_indicator().refresh();
    rest_.flash_tick();
  }
  void set_flash_band_legacy(bool on) override {
    gparams().flash_band_legacy = on;
    rest_.set_flash_band_legacy(on);
  }
  void flash_journal(const std::string& tag, const std::string& text) override {
    flash_indicator().fail_log(tag, text);
  }
};
}  // namespace

void wire_firmware() {
  static flash_display_on_map display;
  flash_links().display = &display;
  main_window_links& links = window_links();
  firmware_update_view* rest = links.firmware;
  static firmware_view_with_indicator view(*rest);
  links.firmware = &view;
  note_if_stand_in(rest);
  note_flash_stand_ins();
}

}  // namespace vz
