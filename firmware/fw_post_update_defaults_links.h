// What the Default apply after an update needs of the rest of the program: the device that
// carries a CPU id, the parameter panel's Default action, the map window's message lists
// and the defaults trace file. The stand-in knows no device, so nothing is ever applied.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// The device carrying a CPU id, as the apply sees it.
struct pud_device {
  bool present = false;  // the device list holds a device with that CPU id
  bool active = false, sleeping = false;
  bool reads_pending = false;  // its identification reads are still pending
  bool misc_queued = false;    // its cached misc-command request is in the queue
  std::string cpu_id;          // its own short CPU-id text
  std::string display_name;
  bool device0 = false, beacon = false, modem = false, rovik = false, rhu = false;
  std::string class_name;
  int32_t type_code = 0, usecase = 0;
  int32_t settings_default_state = 0;  // 0 unknown or asleep, 1 the settings are the Default, 2 not
};

class post_update_default_links {
 public:
  // The active device with the CPU id, else any device with it, else none (present false).
  virtual pud_device device(const std::string& cpu_id) = 0;
  // Device 0 exists and reports default settings.
  virtual bool device0_at_default() = 0;
  // The parameter panel's Default action for the device with that CPU id.
  virtual void default_action(const std::string& cpu_id) = 0;
  // The device's radio register block is read again.
  virtual void reread_radio(const std::string& cpu_id) = 0;
  // A message of 30 s: red ones (0x0000FF) to the left list, the others to the
  // information list. Colours are 0x00BBGGRR.
  virtual void message(const std::string& text, uint32_t colour) = 0;
  // A line of the defaults trace file.
  virtual void trace(const std::string& text) = 0;

 protected:
  ~post_update_default_links() = default;
};

post_update_default_links*& post_update_default_link();
void reset_post_update_default_link();

}  // namespace vz
