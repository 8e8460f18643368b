/*
 * Turns a recorded log or a text list into numbered file parts, one part for a record or line.
 * Both builders check a length before make_part copies it, and set_counts runs last because the
 * total is known only then. A refusal leaves the part list empty and the reason in error; empty
 * input succeeds with no parts.
 */
#include "devices/blocks/file_parts.h"

#include <cstring>

namespace vz {

namespace {

constexpr size_t kPartData = sizeof(filet_item{}.data);

// The caller must have checked that length fits the data array, since the copy has no limit of its
// own.
filet_item make_part(uint16_t file, size_t index, const uint8_t* data, size_t length, uint8_t flag) {
  filet_item part{};
  part.file_code = file;
  part.part = uint16_t(index);
  part.length = uint8_t(length);
  part.header[0] = flag;
  std::memcpy(part.data, data, length);
  return part;
}

void set_counts(std::vector<filet_item>& parts) {
  for (filet_item& p : parts) p.parts = uint16_t(parts.size());
}

}  // namespace

bool log_file_parts(const std::vector<uint8_t>& records, std::vector<filet_item>& parts, std::string& error) {
  parts.clear();
  if (records.size() % kLogRecordBytes != 0) {
    error = "The log does not hold whole records";
    return false;
  }
  const size_t count = records.size() / kLogRecordBytes;
  // Part numbers and counts are 16-bit, so a larger file would wrap around.
  if (count > 0xFFFF) {
    error = "The log holds more records than a device file can take";
    return false;
  }
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* record = records.data() + k * kLogRecordBytes;
    // The 6 leading bytes travel with the payload: a length byte of 114 gives 120 and fits, 115
    // gives 121 and is refused.
    const size_t length = size_t(record[5]) + 6;
    if (length > kPartData) {
      parts.clear();
      error = "Log record " + std::to_string(k + 1) + " needs " + std::to_string(length) +
              " bytes, more than one part takes (120); the log was not sent";
      return false;
    }
    parts.push_back(make_part(kLogToPlayFile, k, record, length, 1));
  }
  set_counts(parts);
  return true;
}

bool line_file_parts(const std::string& text, std::vector<filet_item>& parts, std::string& error) {
  parts.clear();
  size_t at = 0, line = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - at;
    ++line;
    if (length > kPartData) {
      parts.clear();
      error = "Line " + std::to_string(line) + " of the list has " + std::to_string(length) +
              " characters, more than one part takes (120); the list was not sent";
      return false;
    }
    if (parts.size() >= 0xFFFF) {
      parts.clear();
      error = "The list holds more lines than a device file can take";
      return false;
    }
    parts.push_back(make_part(kMobileBeaconsFile, parts.size(), reinterpret_cast<const uint8_t*>(text.data() + at),
                              length, 0));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    // CR LF counts as one break, but LF LF as two, so an empty line becomes a part of length 0.
    // The text "a", CR LF, LF, "b" gives three parts. A break at the very end adds no further
    // part.
    if (at < text.size() && text[at] == '\n' && (at == end || text[end] == '\r')) ++at;
  }
  set_counts(parts);
  return true;
}

}  // namespace vz
