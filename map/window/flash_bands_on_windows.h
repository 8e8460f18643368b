// The flash bands drawn on the map window and the strip above the main window's status bar,
// as the firmware update's band surfaces.
#pragma once

#include <QPointer>
#include <string>

#include "app/shell/status_bar.h"
#include "firmware/fw_flash_bands.h"
#include "map/window/flash_bands.h"

class QFont;
class QMainWindow;

namespace vz {

class Tvodudoduz_graph_form;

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
  std::string fitted_text(const QFont& font, int width) override;
  void acknowledge() override;
  Tvodudoduz_graph_form* form();
  QMainWindow* main_window();
  QPointer<Tvodudoduz_graph_form> form_;
  QPointer<QMainWindow> main_;
  QPointer<map_flash_bands> bands_;
  QPointer<tflash_strip> strip_;
};

}  // namespace vz
