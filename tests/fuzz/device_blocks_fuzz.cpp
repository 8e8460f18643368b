// A device's answers decoded into its rows: the state data (both layouts), the version
// and identity, the IMU block with its fusion blocks, the gyroscope samples, the debug registers and the
// ultrasound, control and EKF blocks. The first byte picks the answer, the rest is its
// record (short input is zero-filled). Whatever the bytes, decoding stays in bounds, the
// rows hold finite numbers, and a parameter block that went through the rows comes back
// the same the second time (a field read from one place and written to another would
// not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/strings/string_table.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/state_answer.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/robots_list.h"

namespace {

template <class R>
R record_of(const uint8_t* data, size_t size) {
  R r{};
  std::memcpy(&r, data, size < sizeof(R) ? size : sizeof(R));
  return r;
}

template <class R>
std::vector<uint8_t> bytes_of(const R& r) {
  std::vector<uint8_t> b(sizeof(R));
  std::memcpy(b.data(), &r, sizeof(R));
  return b;
}

void finite_or_abort(double v) {
  if (!std::isfinite(v)) std::abort();
}

vz::trobots_list& devices() {
  static vz::trobots_list* list = [] {
    if (vz::string_entry_count() == 0) vz::build_string_table();
    return new vz::trobots_list;
  }();
  return *list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  ++data, --size;
  vz::trobot_vodudoduz_parameters& d = *devices().device(1 + selector % 8);
  vz::trobot_vodudoduz_parameters& e = *devices().device(100 + selector % 8);
  d.type_code = selector & 0x80 ? 48 : 57;  // a modem or a lumetor-4 mobile beacon
  d.variant = 2;
  switch (selector % 9) {
    case 0:
    case 1: {
      const auto layout = selector % 9 == 0 ? vz::state_layout::robot : vz::state_layout::short_telemetry;
      vz::apply_state_answer(d, record_of<robot_state_data>(data, size), layout);
      finite_or_abort(d.rows.supply_voltage->value());
      finite_or_abort(d.rows.supply_current->value());
      finite_or_abort(d.rows.compass_x->value());
      break;
    }
    case 2: {
      vz::apply_version_answer(d, record_of<versions_and_id>(data, size));
      if (vz::uid_short_hex(d.cpu_id.data()).size() != 6) std::abort();
      if (vz::revision_letter(d).size() > 1) std::abort();
      break;
    }
    case 3: {
      // The IMU answer: the 639-byte record as the library fills it (a 640th byte and
      // beyond are ignored).
      auto r = record_of<imu_parameters>(data, size);
      vz::imu_record_to_rows(r, d.rows, d.imu_word84);
      imu_parameters first{};
      vz::imu_rows_to_record(d.rows, first, 0, true, d.imu_word84);
      first.second_done = 1;
      vz::imu_record_to_rows(first, e.rows, e.imu_word84);
      imu_parameters second{};
      vz::imu_rows_to_record(e.rows, second, 0, true, e.imu_word84);
      first.second_done = 0;
      if (bytes_of(first) != bytes_of(second)) std::abort();
      // The fusion blocks: the rows keep each raw value as the device sent it, so storing
      // them over the same image gives the image back.
      vz::fparam_rows_complete(d.fusion_params);
      for (int32_t b = vz::kFparamFirstBlock; b <= vz::kFparamLastBlock; ++b) {
        const uint8_t* in = b == 2 ? r.extra_a : b == 3 ? r.extra_b : r.tables[b - 4].data;
        vz::fparam_rows_load_block(d.fusion_params, b, in);
        uint8_t out[vz::kFparamBlockSize];
        std::memcpy(out, in, sizeof out);
        vz::fparam_rows_store_block(d.fusion_params, b, out);
        if (std::memcmp(out, in, sizeof out) != 0) std::abort();
      }
      break;
    }
    case 4: {
      const auto o = vz::gyro_orientation_of(record_of<gyroscope_data>(data, size));
      for (double v : o.v) finite_or_abort(v);
      break;
    }
    case 5: {
      vz::debug_record_to_rows(record_of<debug_regs>(data, size), d.rows);
      break;
    }
    case 6: {
      const vz::ultrasound_layout l{.new_family = bool(selector & 0x40), .tdma = bool(selector & 0x20)};
      vz::ultrasound_sensors s;
      vz::ultrasound_record_to_rows(record_of<ultrasound_parameters>(data, size), l, d.rows, s);
      const auto first = vz::ultrasound_rows_to_record(d.rows, l, s);
      vz::ultrasound_sensors t;
      vz::ultrasound_record_to_rows(first, l, e.rows, t);
      if (bytes_of(first) != bytes_of(vz::ultrasound_rows_to_record(e.rows, l, t))) std::abort();
      break;
    }
    case 7: {
      const vz::control_layout l{.modem = bool(selector & 0x80), .plain_modem = bool(selector & 0x80)};
      uint8_t channel = 0;
      vz::control_record_to_rows(record_of<control_parameters>(data, size), l, d.rows, channel);
      const auto first = vz::control_rows_to_record(d.rows, l, channel);
      vz::control_record_to_rows(first, l, e.rows, channel);
      if (bytes_of(first) != bytes_of(vz::control_rows_to_record(e.rows, l, channel))) std::abort();
      break;
    }
    case 8: {
      vz::ekf_record_to_rows(record_of<vz::ekf_block>(data, size), d.rows);
      const auto first = vz::ekf_rows_to_record(d.rows);
      vz::ekf_record_to_rows(first, e.rows);
      if (bytes_of(first) != bytes_of(vz::ekf_rows_to_record(e.rows))) std::abort();
      break;
    }
  }
  return 0;
}
