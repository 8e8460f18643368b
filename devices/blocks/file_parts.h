// The parts of the files the map sends to a device besides plain byte images: a recorded
// log for the device to play (one part per record) and the list of mobile beacons (one
// part per text line). A part carries at most 120 data bytes; a record or a line that does
// not fit is never cut or spread silently: the whole file is refused with the reason, so
// the device never receives a list or a log other than the one chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

constexpr uint16_t kLogToPlayFile = 134;
constexpr uint16_t kMobileBeaconsFile = 6;
constexpr size_t kLogRecordBytes = 262;

// The log's records (262 bytes each, byte 5 the payload length L): part k carries the
// first L + 6 bytes of record k, flag 1. False with the reason when a record would need
// more than 120 bytes or the bytes do not divide into whole records.
bool log_file_parts(const std::vector<uint8_t>& records, std::vector<filet_item>& parts, std::string& error);

// The text split into lines (CR LF, LF or CR), each line one part, flag 0. False with the
// reason when a line is longer than 120 characters.
bool line_file_parts(const std::string& text, std::vector<filet_item>& parts, std::string& error);

}  // namespace vz
