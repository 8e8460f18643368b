/*
 * Binds the beacon picture editor to the device list and the map view, both fetched through
 * function pointers at each use and allowed to be null. The editor's one setting serves as the
 * working copy in both directions: at reading, a device file is loaded into it and then copied to
 * the store under the device's address; at opening, the store's setting is copied into it before
 * the window opens. Either call can therefore replace what the editor held.
 */
#include "map/tools/rovik_pictures_on_devices.h"

#include "app/widgets/file_dialogs.h"
#include "base/util/data_folders.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/engine/repaint_request.h"
#include "map/tools/rovik_image_form.h"
#include "map/view/map_view.h"

namespace vz {

class rovik_pictures_on_devices::editor_links final : public rovik_image_form_links {
 public:
  editor_links(trobots_list* (*list)(), trobot_map_view* (*view)()) : list_(list), view_(view) {}
  std::string icons_folder() override { return rovik_icons_folder(); }
  std::optional<std::string> choose_picture(const std::string& folder) override {
    const QString name =
        open_file_name(nullptr, "Open image file", QString::fromStdString(folder),
                       "All formats (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.mif);;Image files (png, jpg, "
                       "bmp, tiff) (*.png *.jpg "
                       "*.jpeg *.bmp *.tif *.tiff);;Saved icon files (*.mif) (*.mif);;*.* (*)");
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  }
  bool device_exists(int32_t address) override {
    trobots_list* list = list_();
    return list && list->device_by_address(address);
  }
  uint32_t map_background() override {
    trobot_map_view* view = view_();
    // Without a view a light grey stands in. The alpha byte is forced to 0xFF, so that grey comes
    // out as the opaque pixel 0xFFE0E0E0.
    const color_t c = view ? view->links().window->background_colour() : 0xE0E0E0;
    return 0xFF000000u | uint32_t(red_of(c)) << 16 | uint32_t(green_of(c)) << 8 | blue_of(c);
  }
  void redraw_map() override { request_map_repaint(); }

 private:
  trobots_list* (*list_)();
  trobot_map_view* (*view_)();
};

rovik_pictures_on_devices::rovik_pictures_on_devices(trobots_list* (*list)(), trobot_map_view* (*view)())
    : list_(list), view_(view), links_(std::make_unique<editor_links>(list, view)) {}

rovik_pictures_on_devices::~rovik_pictures_on_devices() = default;

Trovik_image_form& rovik_pictures_on_devices::editor() {
  if (!editor_) editor_ = new Trovik_image_form(store_, *links_);
  return *editor_;
}

void rovik_pictures_on_devices::read_device_pictures() {
  trobots_list* list = list_();
  if (!list) return;
  list->for_each_device([this](trobot_vodudoduz_parameters& d) {
    if (!d.is_radio_device()) return;
    const int32_t address = d.request_address();
    // ensure runs only after a successful read, so a device without a usable file does not receive
    // the setting left in the editor by the device before it.
    if (editor().read_device_icon_file(address)) assign_image_context(&editor().image_context(), &store_.ensure(address));
  });
}

void rovik_pictures_on_devices::open_editor_for(int32_t address) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  if (!d) return;
  int32_t paired = kNoPairAddress;
  // Both rows are tested before they are read, since a record may lack them.
  if (d->rows.pairing_mode && d->rows.pairing_mode->value() == 1 && d->rows.address_of_paired_rovik) {
    const int32_t p = int32_t(d->rows.address_of_paired_rovik->value());
    if (list->device_by_address(p)) paired = p;
  }
  assign_image_context(store_.picture_of(address), &editor().image_context());
  editor().open_for_devices(address, paired);
}

}  // namespace vz
