// The JSON items that the HTTP and MQTT outputs send, one object per datum with a single
// key naming its kind, and the batch envelope around them. Members keep the order given
// here; receivers of the batches rely on their names.
#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <string>

#include "live/outputs/output_records.h"

namespace vz {

using json_item = nlohmann::ordered_json;

json_item rovik_position_json(int address, uint64_t stamp, uint8_t realtime, float x, float y, float z,
                              position_flags flags, float angle, uint8_t has_velocity, int16_t vx, int16_t vy,
                              int16_t vz);
json_item beacon_position_json(int address, float x, float y, float z);
json_item imu_json(int address, uint64_t stamp, uint8_t realtime, const imu_sample& s);
json_item raw_distances_json(const raw_distances_sample& d);
json_item telemetry_json(const telemetry_sample& t);
json_item quality_json(uint16_t word);

// "{ \"Korvane_data\": [" ... "] }" around the items' texts.
extern const char* const kBatchOpen;
extern const char* const kBatchClose;
// Spaces appended until the length is a multiple of 8 (the HTTP body).
std::string pad_to_eight(std::string text);

// The HTTP destination: the setting as it stands when it holds "//" anywhere, else with
// "http://" in front.
std::string rest_destination_url(const std::string& rest_server);

// Whether an edited destination is the same as the stored one. Only the host part (up to
// the first '/', ':' or '?' after an optional scheme) and the scheme are compared without
// regard to case; a path, query, port or topic must match exactly, since servers and
// brokers tell them apart by case.
bool same_destination_url(const std::string& a, const std::string& b);
bool same_host_name(const std::string& a, const std::string& b);

}  // namespace vz
