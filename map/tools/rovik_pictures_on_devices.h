// The pictures of mobile beacons on the device records: one store of the devices' picture
// settings, the editor made on first use, the device files read for every radio device,
// and the editor opened for a device and the beacon it is paired with. The device list and
// the map view are looked up at every call: both are made after the pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "map/data/rovik_image.h"

namespace vz {

class trobots_list;
class trobot_map_view;
class Trovik_image_form;

class rovik_pictures_on_devices {
 public:
  rovik_pictures_on_devices(trobots_list* (*list)(), trobot_map_view* (*view)());
  ~rovik_pictures_on_devices();

  rovik_picture_store& store() { return store_; }
  Trovik_image_form& editor();

  // Every radio device's record takes the picture its device file names.
  void read_device_pictures();
  // The editor for the device and, while its pairing is on and the paired beacon is in
  // the list, that beacon; nothing for an address without a record.
  void open_editor_for(int32_t address);

 private:
  class editor_links;
  trobots_list* (*list_)();
  trobot_map_view* (*view_)();
  rovik_picture_store store_;
  std::unique_ptr<editor_links> links_;
  Trovik_image_form* editor_ = nullptr;  // a top-level window, kept for the program's life
};

}  // namespace vz
