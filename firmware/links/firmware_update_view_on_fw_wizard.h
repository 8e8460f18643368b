// The firmware update wizard as the main window's firmware link reaches it: the write's
// busy state and port time-outs, the flash indicator's tick, journal and band texts, and
// the wizard for the selected device (nothing before the wizard is made).
#pragma once

#include <QFont>

#include <string>

#include "app/shell/main_window_links.h"

namespace vz {

class firmware_update_view_on_fw_wizard final : public firmware_update_view {
 public:
  bool busy() override;
  void com_timeouts_check() override;
  void flash_tick() override;
  // The banner goes to the status bar fitted to its width.
  std::string flash_band_text(const QFont& font, int width) override;
  std::string flash_banner_text() override;
  // The setting is kept for the next start.
  void set_flash_band_legacy(bool on) override;
  void flash_journal(const std::string& tag, const std::string& text) override;
  void open_for_selected(QWidget*) override;
  bool window_shown() override;
  QWidget* window() override;
};

}  // namespace vz
