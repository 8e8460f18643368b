// The flash bands drawn on the map window and above the main window's status bar, and the
// Default after an update on the device list: the adapters the wiring plugs, standing on
// their own so that they can be tried on real windows and a simulated network.
#pragma once

#include <QPointer>
#include <string>

#include "app/shell/status_bar.h"
#include "base/messages/messages_list.h"
#include "firmware/fw_flash_bands.h"
#include "firmware/fw_post_update_defaults_links.h"
#include "firmware/window/fw_wizard_links.h"
#include "map/window/flash_bands.h"

class QFont;
class QMainWindow;

namespace vz {

class Tvodudoduz_graph_form;
class trobots_list;
class trobot_vodudoduz_parameters;
class check_window;

// The band text of the current state that fits one line of the width in the font.
std::string flash_band_fitted(const QFont& font, int width);

// The firmware window's message panel: the bands' colours, the caption banner and the
// band text fitted to three lines of the panel.
fw_msg_look flash_msg_look(const QFont& form_font, int form_width);

// The bands on a map window, the strip on a main window. Without windows given, the
// program's main window and the map window in it, looked up when first needed.
class flash_bands_on_windows final : public fw_band_surfaces, private flash_band_source {
 public:
  explicit flash_bands_on_windows(Tvodudoduz_graph_form* form = nullptr, QMainWindow* main = nullptr);
  bool map_window_exists() override;
  void show_bands(const fw_band_look& look) override;
  void hide_bands() override;
  void show_strip(const fw_band_look& look) override;
  void hide_strip() override;
  map_flash_bands* bands() const { return bands_; }
  tflash_strip* strip() const { return strip_; }

 private:
  std::string fitted_text(const QFont& font, int width) override { return flash_band_fitted(font, width); }
  void acknowledge() override;
  Tvodudoduz_graph_form* form();
  QMainWindow* main_window();
  QPointer<Tvodudoduz_graph_form> form_;
  QPointer<QMainWindow> main_;
  QPointer<map_flash_bands> bands_;
  QPointer<tflash_strip> strip_;
};

// The device list as the Default apply sees it; messages into the map window's lists.
// The Default action itself is the owner's: the program runs the parameter panel's.
class defaults_on_devices : public post_update_default_links {
 public:
  // Without a list the program's.
  explicit defaults_on_devices(check_window& window, trobots_list* list = nullptr);
  pud_device device(const std::string& cpu_id) override;
  bool device0_at_default() override;
  void default_action(const std::string& cpu_id) override;
  void reread_radio(const std::string& cpu_id) override;
  void message(const std::string& text, uint32_t colour) override;
  void trace(const std::string& text) override;

 protected:
  virtual void run_default(trobot_vodudoduz_parameters& device) = 0;

 private:
  trobots_list* list() const;
  trobot_vodudoduz_parameters* find(const std::string& cpu_id) const;
  check_window& window_;
  trobots_list* list_;
  tmessages_list_item left_, info_;
};

}  // namespace vz
