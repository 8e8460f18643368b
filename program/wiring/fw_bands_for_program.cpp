/*
 * Turns the state of a firmware write into what the windows show, and gives the code that runs the
 * Default after an update its access to devices. The free functions fit the band text to a font
 * and width and build the message panel's look from the flash indicator. One class draws the bands
 * on the map window and the strip in the main window's status bar, finding the windows and
 * creating the widgets when first needed. The other looks devices up by CPU id on each call,
 * copies their state into a plain record, and posts messages to one of two lists by colour.
 */
#include "program/wiring/fw_bands_for_program.h"

#include <QFontMetrics>
#include <QMainWindow>
#include <QStatusBar>
#include <typeinfo>

#include "app/shell/main_window.h"
#include "app/shell/status_bar.h"
#include "base/util/type_name.h"
#include "devices/checks/check_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "devices/requests/command_requests.h"
#include "firmware/fw_flash_indicator.h"
#include "map/window/map_window.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr double kDefaultMessageSeconds = 30;
constexpr uint32_t kRedMessage = 0x0000FF;  // 0x00BBGGRR
constexpr int32_t kDefaultLeftSlotKind = 3002;  // next to the flash indicator's slots
constexpr int32_t kDefaultInfoSlotKind = 3003;

// Lets the fitting code measure text through an interface, with the font's metrics taken once at
// construction.
class font_measure final : public fw_text_measure {
 public:
  explicit font_measure(const QFont& font) : metrics_(font) {}
  int text_width(const std::string& text) const override {
    return metrics_.horizontalAdvance(QString::fromStdString(text));
  }

 private:
  QFontMetrics metrics_;
};

// Expects red in the high byte: 0xFF8000 becomes QColor(255, 128, 0). A value in the message
// order, 0x00BBGGRR, would come out with red and blue swapped.
QColor rgb(uint32_t c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)); }

}  // namespace

std::string flash_band_fitted(const QFont& font, int width) {
  const font_measure measure(font);
  return fw_flash_band_fit(&measure, width, 1);
}

fw_msg_look flash_msg_look(const QFont& form_font, int form_width) {
  fw_msg_look look;
  fw_flash_indicator& indicator = flash_indicator();
  const int32_t state = indicator.state();
  look.banner = fw_flash_banner_text();
  // When idle, only the banner is filled in and the colours and fitted text keep their defaults.
  if (state == fw_flash_idle) return look;
  bool recovery = false;
  try {
    recovery = fw_band_facts_now().recovery_not_role;
  } catch (const std::exception&) {
    // The texts' own update journals it; the panel keeps the role colours.
  }
  // The panel takes 0x00BBGGRR, the bands give 0x00RRGGBB.
  const auto bgr = [](uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  const fw_band_colours colours = fw_band_colours_for(state, recovery);
  // The swap exchanges the outer bytes and keeps green: 0xFF8000 becomes 0x0080FF.
  look.background = bgr(colours.background);
  look.text_colour = bgr(colours.text);
  const font_measure measure(form_font);
  look.form = fw_flash_band_fit(&measure, form_width, 3);
  return look;
}

// ---- the bands ----

flash_bands_on_windows::flash_bands_on_windows(Tvodudoduz_graph_form* form, QMainWindow* main)
    : form_(form), main_(main) {}

// A null result is not final: the next call asks for the main window again.
QMainWindow* flash_bands_on_windows::main_window() {
  if (!main_) main_ = main_form();
  return main_;
}

// The first match is kept, so the walk over all the main window's descendants is repeated only
// while no map window has been found.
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
  // The bands are created at the first show, so hiding them earlier has nothing to act on. The
  // strip below works the same way.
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

void flash_bands_on_windows::acknowledge() { flash_indicator().acknowledge(); }

// ---- the Default after an update ----

defaults_on_devices::defaults_on_devices(check_window& window, trobots_list* list)
    : window_(window), list_(list), left_(kDefaultLeftSlotKind, 0, false), info_(kDefaultInfoSlotKind, 0, false) {}

// A list given at construction wins; otherwise the program's list is fetched at each call and may
// be null.
trobots_list* defaults_on_devices::list() const { return list_ ? list_ : robots_list(); }

// An empty id matches nothing. The lookup by name comes first, and the latest device of that name
// is only the fallback.
trobot_vodudoduz_parameters* defaults_on_devices::find(const std::string& cpu_id) const {
  trobots_list* l = list();
  if (!l || cpu_id.empty()) return nullptr;
  if (trobot_vodudoduz_parameters* d = l->find_device_by_name(cpu_id, true)) return d;
  return l->find_latest_device_by_name(cpu_id);
}

// With no matching device the record is returned untouched, so callers must check present before
// the other fields.
pud_device defaults_on_devices::device(const std::string& cpu_id) {
  pud_device out;
  trobot_vodudoduz_parameters* d = find(cpu_id);
  if (!d) return out;
  out.present = true;
  out.active = d->active;
  out.sleeping = d->sleeping;
  out.reads_pending = d->identification_reads_pending();
  const auto* misc = d->find_request<trobot_async_write_misc_commands>();
  // A device that has no such request counts as having nothing queued.
  out.misc_queued = misc && misc->is_queued();
  out.cpu_id = d->rows.cpu_id ? d->rows.cpu_id->cpu_id_text() : std::string();
  out.display_name = display_name_of(*d);
  out.device0 = d->is_device0();
  out.beacon = device_type_is_beacon(d->type_code) != 0;
  out.modem = device_type_is_modem(d->type_code) != 0;
  out.rovik = device_type_is_rovik(d->type_code) != 0;
  out.rhu = dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(d) != nullptr;
  // typeid on the dereferenced pointer names the object's actual class, not the base class the
  // pointer is declared with.
  out.class_name = short_type_name(typeid(*d));
  out.type_code = int32_t(d->type_code);
  out.usecase = d->variant;
  out.settings_default_state = d->settings_default_state();
  return out;
}

bool defaults_on_devices::device0_at_default() {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d0 = l ? l->device_by_address(0) : nullptr;
  // Only state 1 counts as being at default; a missing list or device 0 gives false.
  return d0 && d0->settings_default_state() == 1;
}

void defaults_on_devices::default_action(const std::string& cpu_id) {
  if (trobot_vodudoduz_parameters* d = find(cpu_id)) run_default(*d);
}

void defaults_on_devices::reread_radio(const std::string& cpu_id) {
  trobots_list* l = list();
  // Unlike find(), this does not fall back to the latest device, so a device known only that way
  // is not marked for reading.
  if (trobot_vodudoduz_parameters* d = l ? l->find_device_by_name(cpu_id, true) : nullptr)
    d->radio_block.mark_unanswered();
}

void defaults_on_devices::message(const std::string& text, uint32_t colour) {
  // The colour picks the list by exact match: 0x0000FF goes to the left list and any other value,
  // even another shade of red, to the info list. Each list has its own slot object.
  if (colour == kRedMessage) {
    window_.left().post_message(&left_, text, kDefaultMessageSeconds, colour);
  } else {
    window_.info().post_message(&info_, text, kDefaultMessageSeconds, colour);
  }
}

void defaults_on_devices::trace(const std::string& text) { def_trace(text); }

}  // namespace vz
