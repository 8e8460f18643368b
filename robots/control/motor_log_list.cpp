#include "robots/control/motor_log_list.h"

#include <algorithm>
#include <cstdio>

#include "base/util/text_format.h"

namespace vz {

namespace {

std::string step_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

std::string header_line(const std::string& newest_time_text) {
  return pad_left("Time of event", int(std::min<size_t>(newest_time_text.size(), 255))) + pad_left("dT,s", 9) +
         pad_left("Action", 11) + pad_left("PL,%", 6) + pad_left("PR,%", 6) + pad_left("Ang", 6) + pad_left("Err", 6);
}

}  // namespace

motor_log_snapshot snapshot_of(const tmotors_log& log) { return {log.items(), log.last_value()}; }

void write_motor_log_lines(std::vector<std::string>& lines, const motor_log_snapshot& log) {
  if (lines.size() != size_t(kMotorLogLines)) lines.assign(kMotorLogLines, std::string());
  const std::vector<tmotors_log_item>& items = log.items;
  const size_t shown = std::min(items.size(), size_t(kMotorLogLines - 1));
  // The step of a sample is measured to the next newer sample: text lines carry no robot
  // time, and a step to one of them would come out as a large negative number.
  const tmotors_log_item* newer_sample = nullptr;
  bool newest_sample = true;
  for (size_t line = 1; line <= shown; ++line) {
    const tmotors_log_item& item = items[items.size() - line];
    if (item.is_text) {
      lines[line] = item.text;
      continue;
    }
    std::string step;
    if (newest_sample) {
      if (log.last_value != 0) step = step_text(log.last_value);
    } else if (newer_sample) {
      step = step_text((double(newer_sample->device_time) - double(item.device_time)) / 1000.0);
    }
    lines[line] = motors_log_sample_line(item, step);
    newer_sample = &item;
    newest_sample = false;
  }
  if (!items.empty() && !items.back().is_text) lines[0] = header_line(items.back().text);
}

}  // namespace vz
