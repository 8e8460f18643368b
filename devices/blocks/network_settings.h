// A device record's network-settings object: device files moved one transfer at a time
// from the polling tick through the record's file-read and file-write requests, reads
// before writes. What it moves here are the two super-map files of a hubrex or tarnex
// modem (file 4 the maps stream, file 5 the modems stream); the super-map itself is the
// map's, reached through `supermap_files_link`.
#pragma once

#include <cstdint>
#include <vector>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

constexpr uint16_t kSupermapMapsFileId = 4;
constexpr uint16_t kSupermapModemsFileId = 5;
constexpr size_t kSupermapFilePartBytes = 100;

// What the file transfers need of the super-map: the bytes to write as a file, the bytes
// a read brought, and the main modem's super-map flags from its state data.
class supermap_files_link {
 public:
  virtual ~supermap_files_link() = default;
  virtual std::vector<uint8_t> stream(uint16_t file_id) = 0;
  virtual void stream_read(uint16_t file_id, const std::vector<uint8_t>& bytes) = 0;
  virtual void state_flags(uint8_t flags) = 0;
};

class supermap_files_stand_in : public supermap_files_link, public stand_in {
 public:
  supermap_files_stand_in() : stand_in("devices -> super-map: its files and state flags") {}
  std::vector<uint8_t> stream(uint16_t) override { return {}; }
  void stream_read(uint16_t, const std::vector<uint8_t>&) override {}
  void state_flags(uint8_t) override {}
};
supermap_files_link*& supermap_files();

class tnetwork_device_settings {
 public:
  explicit tnetwork_device_settings(trobot_vodudoduz_parameters& device) : device_(device) {}

  // Raises the maps-file read unless the record's file read is under way; true while it is.
  bool request_supermap_read();
  // One step: the first raised read whose request is idle starts (its flag lowered), else
  // the first raised write. A super-map file is written only while device 0 is a hubrex
  // or tarnex modem, else its flag just drops.
  void tick();
  // A file read or write of the record ended (every file id passes here).
  void on_read_done(uint16_t file_id, const std::vector<filet_item>& parts, int reported, bool ok);

  bool read_maps = false, read_modems = false;
  bool write_maps = false, write_modems = false;
  std::vector<uint8_t> received;  // the data of the last super-map file read

 private:
  void lower_all() { read_maps = read_modems = write_maps = write_modems = false; }

  trobot_vodudoduz_parameters& device_;
};

// The parts of a super-map file: 100 bytes each (the last shorter), every part carrying
// the part count, header bytes 0.
std::vector<filet_item> supermap_file_parts(uint16_t file_id, const std::vector<uint8_t>& bytes);
// The file's bytes from the parts a read brought, in order; false when a part carries the
// echo of another file (it does not belong to this one).
bool join_file_parts(uint16_t file_id, const std::vector<filet_item>& parts, int reported, std::vector<uint8_t>& out);

// Misc command 44 to the device: the sub-command, then up to 50 data bytes (nothing is
// sent with more).
bool send_supermap_command(trobot_vodudoduz_parameters& device, uint8_t sub_command, const uint8_t* data,
                           size_t length);

}  // namespace vz
