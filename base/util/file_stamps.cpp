#include "base/util/file_stamps.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/util/text_format.h"

namespace vz {

namespace {

std::string date_part(const calendar_time& c) {
  return date_stamp(uint16_t(c.year), uint16_t(c.month), uint16_t(c.day));
}

std::string minutes_part(const calendar_time& c) {
  return date_part(c) + "__" + int_to_str_pad2(c.hour) + int_to_str_pad2(c.minute);
}

std::string seconds_part(const calendar_time& c) { return minutes_part(c) + int_to_str_pad2(c.second); }

}  // namespace

std::string date_stamp(uint16_t year, uint16_t month, uint16_t day) {
  // Always four digits for the year, so that a stamp reads back whatever its year.
  return int_to_str_pad4(year) + "_" + int_to_str_pad2(month) + "_" + int_to_str_pad2(day);
}

// Each stamp decodes its moment once, so its fields all belong to the same instant.
std::string file_stamp_minutes_at(double d) { return minutes_part(decode_date_time(d)); }
std::string file_stamp_seconds_at(double d) { return seconds_part(decode_date_time(d)); }

std::string file_stamp_ms(double d) {
  calendar_time c = decode_date_time(d);
  return seconds_part(c) + "_" + int_to_str_pad3(c.ms);
}

std::string file_stamp_date() { return date_part(decode_date_time(now_local_days())); }
std::string file_stamp_minutes() { return file_stamp_minutes_at(now_local_days()); }
std::string file_stamp_seconds() { return file_stamp_seconds_at(now_local_days()); }

std::string add_ext_if_missing(const std::string& name, const std::string& ext) {
  return name.find('.') != std::string::npos ? name : name + ext;
}

void clear_read_only(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) chmod(name.c_str(), st.st_mode | S_IWUSR);
}

void delete_file_forced(const std::string& name) {
  clear_read_only(name);
  ::unlink(name.c_str());
}

}  // namespace vz
