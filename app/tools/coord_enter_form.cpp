/*
 * Takes three coordinates in metres and sends them to a beacon or, as a waypoint, to the map.
 * prepare stores the address, fills the fields and shows the buttons that fit the mode, so it has
 * to run before the click handlers. Each handler acts, sets done_flag and closes the dialog, while
 * Cancel leaves done_flag false. Device writes go through links.devices as a packed block and are
 * logged; frozen submaps, heights and waypoints go through links.map.
 */
#include "app/tools/coord_enter_form.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "base/logs/actions_log.h"
#include "app/widgets/caption_updater.h"
#include "app/tools/input_box_form.h"
#include "base/util/bytes.h"
#include "app/widgets/edit_wrappers.h"
#include "base/util/text_format.h"
#include "app/tools/window_instance.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr uint8_t kManualMode = 2;
constexpr uint8_t kAutoMode = 10;
constexpr double kFrozenMessageSeconds = 5;
constexpr tcolor kFrozenColour = 0x1158B8;  // RGB (184, 88, 17)

// The value is narrowed to float, then rounded with halves to even: 0.0625 m is 62.5 mm and
// becomes 62. Negative results keep their two's complement bits. The result must fit an int32,
// about 2147 km either way.
uint32_t to_mm(double metres) { return uint32_t(int32_t(std::nearbyint(float(metres) * 1000.0))); }

std::string position_text(double x, double y, double z) {
  return float_to_text(float(x), 3, false) + "," + float_to_text(float(y), 3, false) + "," +
         float_to_text(float(z), 3, false);
}

}  // namespace

location_block make_location_block(double x, double y, double z, uint8_t mode) {
  // Zero initialisation supplies bytes 13 to 24, which nothing below writes.
  location_block b{};
  put_u32_le(b.data(), 0, to_mm(x));
  put_u32_le(b.data(), 4, to_mm(y));
  put_u32_le(b.data(), 8, to_mm(z));
  b[12] = 255;
  b[25] = mode;
  return b;
}

Tcoord_enter_form::Tcoord_enter_form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  x_edit = new QLineEdit(this);
  y_edit = new QLineEdit(this);
  z_edit = new QLineEdit(this);
  form->addRow("X, m", x_edit);
  form->addRow("Y, m", y_edit);
  form->addRow("Z, m", z_edit);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  ok_button = new QPushButton("Set manual", this);
  auto_button = new QPushButton("Auto", this);
  ok_button_wp = new QPushButton("OK", this);
  cancel_button = new QPushButton("Cancel", this);
  for (auto* b : {ok_button, auto_button, ok_button_wp, cancel_button}) {
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could click one
    // and close the dialog early.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  bind_caption(cancel_button, s_gen_cancel_h);

  x_wrap = std::make_unique<tfloatedit_wrap>(x_edit, false, y_edit, s_nil, -1000000.0f, 1000000.0f, 0.0f, 3);
  y_wrap = std::make_unique<tfloatedit_wrap>(y_edit, false, z_edit, s_nil, -1000000.0f, 1000000.0f, 0.0f, 3);
  // The chain of next controls ends at a button; prepare redirects this last step to the button it
  // shows.
  z_wrap = std::make_unique<tfloatedit_wrap>(z_edit, false, ok_button, s_nil, -1000000.0f, 1000000.0f, 0.0f, 3);

  connect(ok_button, &QPushButton::clicked, this, [this] { set_manual_click(); });
  connect(auto_button, &QPushButton::clicked, this, [this] { auto_click(); });
  connect(ok_button_wp, &QPushButton::clicked, this, [this] { waypoint_ok_click(); });
  connect(cancel_button, &QPushButton::clicked, this, [this] { reject(); });
}

// Defaulted here because the header only forward-declares tfloatedit_wrap, and unique_ptr cannot
// delete an incomplete type.
Tcoord_enter_form::~Tcoord_enter_form() = default;

void Tcoord_enter_form::place_at(int64_t packed_point) {
  form_set_pos(this, packed_point);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const int screen_height = screen->geometry().height();
  // Keeps 100 pixels free below the dialog: on a 1080-pixel screen a 200-pixel dialog at y 850
  // moves up to 780.
  if (screen_height < y() + height() + 100) move(x(), screen_height - height() - 100);
}

void Tcoord_enter_form::prepare(int32_t a, double x, double y, double z, int32_t m) {
  address = a;
  mode = m;
  x_wrap->set_value(x);
  y_wrap->set_value(y);
  z_wrap->set_value(z);
  done_flag = false;
  const bool beacon = m == 0;
  setWindowTitle(beacon ? QString::fromStdString(ml_string(s_cef_caption) + std::to_string(a))
                        : QString("Enter waypoint coordinates"));
  ok_button->setVisible(beacon);
  auto_button->setVisible(beacon);
  ok_button_wp->setVisible(!beacon);
  z_wrap->set_next_control(beacon ? ok_button : ok_button_wp);
}

void Tcoord_enter_form::open(int32_t a, double x, double y, double z, int32_t m) {
  prepare(a, x, y, z, m);
  x_edit->setFocus();
  exec();
}

void Tcoord_enter_form::log_position(int32_t a, const std::string& text) {
  if (links.log_position_setup) links.log_position_setup(a, text);
  else log_action_position_setup(a, text);
}

// The checks run in order, and the first failure returns before anything is written. The frozen
// check comes ahead of the awake check, so a sleeping beacon in a frozen submap still gets the
// message.
bool Tcoord_enter_form::apply(int32_t a, double x, double y, double z, bool use_z, bool check_frozen) {
  if (check_frozen) {
    const std::vector<int32_t> frozen = links.map->frozen_submaps_with(a);
    if (!frozen.empty()) {
      std::string list;
      for (int32_t s : frozen) list += (list.empty() ? "" : ",") + std::to_string(s);
      links.map->post_message("Can't set manual location. Beacon " + std::to_string(a) + " is in frozen " +
                                  (frozen.size() == 1 ? "submap " : "submaps ") + list +
                                  ". Unfreeze for manual location.",
                              kFrozenMessageSeconds, kFrozenColour);
      return false;
    }
  }
  if (!links.devices->present_awake(a)) return false;
  // Without use_z the caller's z is replaced by the height of the beacon's map item, and that
  // height is then written, logged and passed to the assistant.
  if (!use_z) {
    const auto height = links.map->beacon_height(a);
    if (!height) return false;
    z = *height;
  }
  links.devices->write_location(a, make_location_block(x, y, z, kManualMode));
  log_position(a, position_text(x, y, z));
  if (links.map->map_build_visible()) links.map->map_build_set_beacon_height(a, z);
  return true;
}

void Tcoord_enter_form::set_manual_click() {
  if (links.devices->list_exists()) apply(address, x_wrap->value(), y_wrap->value(), z_wrap->value(), true, true);
  // apply's result is not consulted: done_flag tells that the button was pressed, not that a
  // location was written.
  done_flag = true;
  accept();
}

void Tcoord_enter_form::auto_click() {
  if (links.devices->list_exists() && links.devices->present_awake(address)) {
    // The entered coordinates travel with the automatic mode byte too, and the " auto" suffix
    // tells this log row from a manual one.
    links.devices->write_location(address,
                                  make_location_block(x_wrap->value(), y_wrap->value(), z_wrap->value(), kAutoMode));
    log_position(address, position_text(x_wrap->value(), y_wrap->value(), z_wrap->value()) + " auto");
  }
  done_flag = true;
  accept();
}

void Tcoord_enter_form::waypoint_ok_click() {
  links.map->apply_waypoint(x_wrap->value(), y_wrap->value(), z_wrap->value());
  done_flag = true;
  accept();
}

Tcoord_enter_form* coord_enter_form() { return window_instance<Tcoord_enter_form>::get(); }
void create_coord_enter_form() { window_instance<Tcoord_enter_form>::create(); }

void open_coordinates_of_device(Tcoord_enter_form* form, trobots_list* list, int32_t address, double x, double y,
                                double z, int screen_x, int screen_y) {
  // The range test precedes the lookup, and a null list yields a null device, so both cases end at
  // the return below.
  const trobot_vodudoduz_parameters* d = list && address >= 0 && address <= 255 ? list->device(address) : nullptr;
  if (!form || !d) return;
  form->place_at(pack_point(screen_x, screen_y));
  form->open(d->request_address(), x, y, z, 0);
}

}  // namespace vz
