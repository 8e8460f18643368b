// The main window's firmware link passed on to the one plugged before: each area's wiring
// answers its own share over it and leaves the rest where it was.
#pragma once

#include <QFont>
#include <string>

#include "app/shell/main_window_links.h"

namespace vz {

class firmware_view_relay : public firmware_update_view {
 public:
  explicit firmware_view_relay(firmware_update_view& rest) : rest_(rest) {}
  bool busy() override { return rest_.busy(); }
  void com_timeouts_check() override { rest_.com_timeouts_check(); }
  void flash_tick() override { rest_.flash_tick(); }
  std::string flash_band_text(const QFont& font, int width) override { return rest_.flash_band_text(font, width); }
  std::string flash_banner_text() override { return rest_.flash_banner_text(); }
  void set_flash_band_legacy(bool on) override { rest_.set_flash_band_legacy(on); }
  void flash_journal(const std::string& tag, const std::string& text) override { rest_.flash_journal(tag, text); }
  void open_for_selected(QWidget* main_window) override { rest_.open_for_selected(main_window); }
  bool window_shown() override { return rest_.window_shown(); }
  QWidget* window() override { return rest_.window(); }

 protected:
  firmware_update_view& rest_;
};

}  // namespace vz
