// The limiting zones' window and their transfer with the modem, made once for the whole
// run: the map menu opens the window, the zone list's schedule uploads through the
// transfer, and device 0's polling reads the modem's zones back through it.
#pragma once

#include <cstdint>

namespace vz {

// Makes the window and its transfer once and gives the zone list the window.
void make_zones_window();
// The map menu's zones item: the editor, once the window is made.
void open_zones_editor();
// The device popup's "Upload zones": the window that sends the ticked zones to that device.
void open_zones_upload(int32_t address);
// Device 0's polling step that reads the modem's zones back (true: the read is under way).
bool read_modem_zones();

}  // namespace vz
