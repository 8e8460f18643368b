// A device record's network-settings object: device files moved one transfer at a time
// from the polling tick through the record's file-read and file-write requests, reads
// before writes. Robots and network modems keep their Wi-Fi and UDP settings as two small
// files of "key=value" lines (file 0 Wi-Fi, file 1 UDP), read into the record's Wi-Fi/UDP
// rows and written back from them; a hubrex or tarnex modem also keeps the super-map's
// two streams (file 4 the maps, file 5 the modems), reached through `supermap_files_link`.
// Each outcome is told in one message slot of the map window kept for these messages.
// GUI thread only (the polling tick and the request completions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
struct tdevice_rows;

constexpr uint16_t kWifiFileId = 0;
constexpr uint16_t kUdpFileId = 1;
constexpr uint16_t kSupermapMapsFileId = 4;
constexpr uint16_t kSupermapModemsFileId = 5;
constexpr size_t kSupermapFilePartBytes = 100;
// A network file line travels in one item: longer lines are cut.
constexpr size_t kNetworkLineMax = 120;
// A failed read of the network files is tried again after this long.
constexpr double kNetworkRereadSeconds = 15;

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

// Where the network settings tell their outcomes: one slot of the map window's messages
// list, so a newer outcome replaces the one shown. Colour 0x00BBGGRR.
class network_messages_link {
 public:
  virtual ~network_messages_link() = default;
  virtual void post(const std::string& text, int seconds, uint32_t colour) = 0;
};

class network_messages_stand_in : public network_messages_link, public stand_in {
 public:
  network_messages_stand_in() : stand_in("devices -> map window: the network settings' message slot") {}
  void post(const std::string&, int, uint32_t) override {}
};
network_messages_link*& network_messages();

class tnetwork_device_settings {
 public:
  explicit tnetwork_device_settings(trobot_vodudoduz_parameters& device) : device_(device) {}

  // Asks for files 0 and 1, and for a tarnex modem also the two super-map files.
  void request_read();
  // Asks for files 0 and 1 to be written from the rows.
  void request_write();
  // Raises the maps-file read unless the record's file read is under way; true while it is
  // (or while the record has no read request yet).
  bool request_supermap_read();
  // One step: while neither of the record's file requests is under way, the first raised
  // read starts (its flag lowered), else the first raised write. A super-map file is written only while device 0 is a hubrex
  // or tarnex modem, else its flag just drops. With nothing started, the static address
  // rows follow the "Static IP" row and a due re-read of files 0 and 1 is asked for.
  void tick();
  // A file read or write of the record ended (every file id passes here).
  void on_read_done(uint16_t file_id, const std::vector<filet_item>& parts, int reported, bool ok);
  void on_write_done(uint16_t file_id, bool ok);

  bool read_wifi = false, read_udp = false, read_maps = false, read_modems = false;
  bool write_wifi = false, write_udp = false, write_maps = false, write_modems = false;
  double reread_time = 0;          // mono seconds when files 0 and 1 are asked for again; 0 none
  std::vector<std::string> lines;  // the lines of the last network file read
  std::vector<uint8_t> received;   // the data of the last super-map file read

 private:
  void lower_all();
  void post(const std::string& text, bool ok);
  bool start_read();
  bool start_write();

  trobot_vodudoduz_parameters& device_;
};

// ---- Network files ----
// The lines of file 0 or 1 from the rows, "key=value" in the file's order (8 and 3 lines).
std::vector<std::string> network_file_lines(const tdevice_rows& rows, uint16_t file_id);
// One item per line carrying the line count, the line cut to 120 characters, header bytes 0.
std::vector<filet_item> network_file_items(uint16_t file_id, const std::vector<std::string>& lines);
// The lines a read brought, one per item; false when an item echoes another file.
bool network_file_lines_of(uint16_t file_id, const std::vector<filet_item>& parts, int reported,
                           std::vector<std::string>& out);
// Sets the rows the lines name (keys without regard to case, blanks around key and value
// dropped, unknown keys skipped) and marks each row set as not modified; file 0 without a
// "wifi_connect" line switches Wi-Fi off. A line whose integer value is no whole number
// ends the apply there (the rows set before it keep their values): false, with its key.
bool apply_network_lines(tdevice_rows& rows, uint16_t file_id, const std::vector<std::string>& lines,
                         std::string* bad_key = nullptr);

// ---- Super-map files ----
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
