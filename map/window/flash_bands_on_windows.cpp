/*
 * Carries a firmware update's band looks to the map window and the main window, finding the
 * windows and creating the widgets when they are first needed. A show call converts the colours
 * and passes them on, or does nothing when its window cannot be found; a hide call creates
 * nothing. As the bands' source, the class also sends their text requests and clicks back to the
 * firmware code.
 */
#include "map/window/flash_bands_on_windows.h"

#include <QMainWindow>
#include <QStatusBar>

#include "app/shell/main_window.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/window/fw_band_text.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

// Red is in the high byte here, the reverse of the 0x00BBGGRR words used for table cells: 0xFF0000
// is red.
QColor rgb(uint32_t c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)); }

}  // namespace

flash_bands_on_windows::flash_bands_on_windows(Tvodudoduz_graph_form* form, QMainWindow* main)
    : form_(form), main_(main) {}

QMainWindow* flash_bands_on_windows::main_window() {
  if (!main_) main_ = main_form();
  return main_;
}

Tvodudoduz_graph_form* flash_bands_on_windows::form() {
  if (!form_) {
    // The map window has no meta-object of its own: a typed search would stop at any widget.
    if (QMainWindow* main = main_window()) {
      for (QWidget* w : main->findChildren<QWidget*>()) {
        if (auto* f = dynamic_cast<Tvodudoduz_graph_form*>(w)) {
          form_ = f;
          break;
        }
      }
    }
  }
  return form_;
}

bool flash_bands_on_windows::map_window_exists() { return form() != nullptr; }

void flash_bands_on_windows::show_bands(const fw_band_look& look) {
  Tvodudoduz_graph_form* f = form();
  if (!f) return;
  // The bands are a child of the map window, so they go with it and the QPointer turns null; the
  // next call builds new ones on the window then found.
  if (!bands_) bands_ = new map_flash_bands(*f, *this);
  bands_->show({rgb(look.colours.background), rgb(look.colours.text), rgb(look.colours.fill), look.percent});
}

void flash_bands_on_windows::hide_bands() {
  if (bands_) bands_->hide();
}

void flash_bands_on_windows::show_strip(const fw_band_look& look) {
  QMainWindow* main = main_window();
  if (!main) return;
  if (!strip_) strip_ = new tflash_strip(*main, *main->statusBar());
  strip_->show_progress(rgb(look.colours.strip), rgb(look.colours.fill), look.percent);
}

void flash_bands_on_windows::hide_strip() {
  if (strip_) strip_->hide_strip();
}

std::string flash_bands_on_windows::fitted_text(const QFont& font, int width) { return flash_band_fitted(font, width); }

void flash_bands_on_windows::acknowledge() { flash_indicator().acknowledge(); }

}  // namespace vz
