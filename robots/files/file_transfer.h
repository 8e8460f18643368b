// A device file moved through the record's file-transfer requests: the write sends one item
// per line, the read asks for every item the device reports; their completions reach the
// record's user payload handler, which takes a read into its file.
#pragma once

#include <string>

#include "robots/files/device_files.h"

namespace vz {

class trobot_vodudoduz_parameters;

// Starts the write of the file's lines. False with the reason when the record's write
// request is still busy or the lines do not fit items; nothing is sent then.
bool start_file_write(trobot_vodudoduz_parameters& device, const tdevice_file& file, std::string& error);
// Starts the read of a file (3 tries per item). False while the read request is busy.
bool start_file_read(trobot_vodudoduz_parameters& device, device_file_id id);

}  // namespace vz
