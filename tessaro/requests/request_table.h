// The table of request templates: one entry per device register that the library
// reads or writes, built once at load time by mb_init.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro/transport/request_template.h"

namespace tessaro {

// Builds (or rebuilds) every entry from the four builders.
void mb_init();

// The entry of a register. length picks between entries of the same register that
// differ in length; 0 takes the first. An export may change its entry's mode byte,
// byte 5 or lengths before a transaction; every user of the entry sets what it needs.
request_template& read_entry(uint16_t reg, uint8_t length = 0);
request_template& write_entry(uint16_t reg, uint8_t length = 0);
request_template& raw_read_entry();
request_template& raw_write_entry();

// Read entries whose register each request sets.
enum class placeholder_read { signal_dump, auto_gain_dump, routed_list, routed_list_long };
request_template& placeholder_entry(placeholder_read which);

// Every entry, in table order (for checks over the whole table).
size_t template_count();
const request_template& template_at(size_t index);

}  // namespace tessaro
