/*
 * Connects the bench model to the live device list, in both directions. Towards the robots, it
 * collects what is known of the selected one, sends the bench-test command and sets the ultrasound
 * inputs and outputs for an oscilloscope stage. Back from them, kubrel_to_robot_bench converts
 * payload records to the bench's types and passes them on only while the window is shown and the
 * sender is the robot under test. Devices are looked up again on each call, by address or
 * selection, so a device that has left the list gives an empty answer and not a stale pointer.
 */
#include "bench/robot/robot_bench_devices.h"

#include <array>

#include "base/device_helpers/device_type_helpers.h"
#include "bench/robot/robot_bench.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/identity_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/control_requests.h"
#include "robots/payload/kubrel/kubrel_payload.h"

namespace vz {

namespace {

// The bench-test command: command 30 with the test code and a 1 beside it, mode byte 255.
constexpr uint8_t kBenchTestCommand = 30, kBenchTestMode = 255;
constexpr int32_t kReceiverOmni = 5;
// The sensor slots of the record: group 1 sensors 1..5, group 2 sensors 1..5, channels 1..4.
constexpr size_t kGroup1 = 1, kGroup2 = 6, kChannels = 11;

// Sets found even for a null row: the caller vouches for the device, and has_data alone tells
// whether its CPU id has been read. A component without an id row therefore comes out as found
// without data.
robot_id_row id_row_of(const tvodudoduz_parameters_cpu_id* row) {
  robot_id_row r;
  r.found = true;
  if (row && !row->no_data) {
    r.has_data = true;
    r.number = row->cpu_id_number();
  }
  return r;
}

// The first CPU-id row under a robot's component group (made by the payload handler).
const tvodudoduz_parameters_cpu_id* component_id(const tvodudoduz_parameters_group* group) {
  // A robot without this component group gives null, which id_row_of accepts. Empty slots are
  // skipped too, because dynamic_cast of a null pointer gives null.
  if (!group) return nullptr;
  for (const auto& slot : group->children)
    if (auto* row = dynamic_cast<const tvodudoduz_parameters_cpu_id*>(slot.row)) return row;
  return nullptr;
}

std::string cpu_text_of(const trobot_vodudoduz_parameters& d) { return uid_short_hex(d.cpu_id.data()); }

// The payload handler of a robot lives on the rovik at the robot's address.
tkubrel2_payload* kubrel2_at(trobots_list* l, int32_t address) {
  trobot_vodudoduz_parameters* d = l ? l->device_by_address(address) : nullptr;
  return d ? dynamic_cast<tkubrel2_payload*>(d->user_payload.get()) : nullptr;
}

// One device's ultrasound settings for a stage. Sensors are on unless a stage turns them off; an
// optional left empty keeps the value the device already has.
struct us_setup {
  std::array<uint8_t, 5> group1{1, 1, 1, 1, 1};
  std::array<uint8_t, 5> group2{1, 1, 1, 1, 1};
  std::optional<int32_t> amplifier;
  std::optional<int32_t> filter_index;
  std::optional<int32_t> frequency;
};

// Changes the record and its rows first and calls write_ultrasound_params last, since that call is
// given only the device and must find the new values there. Slots 1 to 14 are overwritten: 1-5 and
// 6-10 from the two groups, 11-14 with only the first channel on. Slot 0 is left alone.
void apply(trobot_vodudoduz_parameters& d, const us_setup& s) {
  for (size_t i = 0; i < 5; ++i) {
    d.us_sensor[kGroup1 + i] = s.group1[i];
    d.us_sensor[kGroup2 + i] = s.group2[i];
  }
  const std::array<uint8_t, 4> channels{1, 0, 0, 0};
  for (size_t i = 0; i < 4; ++i) d.us_sensor[kChannels + i] = channels[i];
  d.us_sensor_mode = kReceiverOmni;
  if (s.amplifier && d.rows.receiver_amplifier) d.rows.receiver_amplifier->set_value(*s.amplifier);
  // The setup holds a list index while the row takes a code, hence the conversion.
  if (s.filter_index && d.rows.filter_selection)
    d.rows.filter_selection->set_value(usound_freq_index_to_code(*s.filter_index));
  if (s.frequency && d.rows.ultrasound_frequency) d.rows.ultrasound_frequency->set_value(*s.frequency);
  write_ultrasound_params(d);
}

}  // namespace

trobots_list* bench_robot_devices::list() const { return list_ ? list_ : robots_list(); }

// Fills the facts in steps and returns early, so a robot that is asleep still reports
// selected_is_robot, with awake false and the rest at defaults.
robot_facts bench_robot_devices::selected() {
  robot_facts f;
  trobots_list* l = list();
  if (!l || !l->selected_is_robot()) return f;
  f.selected_is_robot = true;
  auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(l->selected_device());
  if (!robot || !robot->is_awake()) return f;
  f.awake = true;
  const tdevice_rows& r = robot->rows;
  // Until the id row has data, the text is made from the id bytes in the device record.
  f.cpu_text = r.cpu_id && !r.cpu_id->no_data ? r.cpu_id->cpu_id_text() : cpu_text_of(*robot);
  f.address = robot->radio_address;
  tkubrel2_payload* payload = kubrel2_at(l, robot->radio_address);
  f.model = payload ? 1 : 0;
  f.fault_flags = robot->component_missing_bits;
  f.main_computer = id_row_of(component_id(r.main_computer));
  f.odometry = id_row_of(component_id(r.odometry));
  f.lidars = id_row_of(component_id(r.lidars));
  // Follows an address kept in one of the robot's rows to the device there. Found stays false if
  // the row or the device is missing; a listed device with an unread id gives found without data.
  const auto rovik = [&](const tvodudoduz_parameter_int* address_row) {
    robot_id_row out;
    if (!address_row) return out;
    trobot_vodudoduz_parameters* d = l->device_by_address(address_row->value());
    if (!d) return out;
    return id_row_of(d->rows.cpu_id);
  };
  f.master_rovik = rovik(r.address_of_rovik_on_robot);
  f.slave_rovik = rovik(r.imu_sensor);
  // Left empty when the robot itself is device 0, so its id is not shown a second time as another
  // device's.
  if (trobot_vodudoduz_parameters* d0 = l->device0(); d0 && d0 != robot) f.device0_text = cpu_text_of(*d0);
  if (payload) {
    f.kubrel2_payload = true;
    // The status record carries the battery and the 5 V bus, the extended record the CPU
    // supply; a robot that has sent neither shows them as not measured.
    f.battery_volts = payload->supply_voltage;
    f.bus_volts = payload->bus_voltage;
    f.cpu_volts = payload->cpu_voltage;
  }
  return f;
}

void bench_robot_devices::select(int32_t address) {
  trobots_list* l = list();
  if (!l) return;
  if (trobot_vodudoduz_parameters_robot* r = l->robot_by_address(address)) l->set_selected_device(r);
}

// The lookup by address must lead back to device 0. If another record with the same address is
// found instead, the answer is false; address 0 never counts.
bool bench_robot_devices::on_usb(int32_t address) {
  trobots_list* l = list();
  return l && l->device0() && l->device0()->radio_address == address && address != 0 &&
         l->device_by_address(address) == l->device0();
}

std::optional<int32_t> bench_robot_devices::first_beacon_address() {
  trobots_list* l = list();
  // The buffer's first entry is read only after the collection reports at least one address.
  if (!l || l->collect_active_addresses(false) <= 0) return std::nullopt;
  trobot_vodudoduz_parameters* d = l->device_by_address(l->address_buffer[0]);
  if (!d || !d->rows.device_address) return std::nullopt;
  return d->rows.device_address->value();
}

std::optional<std::string> bench_robot_devices::cpu_text_at(int32_t address) {
  trobots_list* l = list();
  if (!l || address < 0) return std::nullopt;
  trobot_vodudoduz_parameters* d = l->find_device_by_address(address);
  if (!d) return std::nullopt;
  return cpu_text_of(*d);
}

// The test code travels in the direction field: the motors test is command 30, direction 2, speed
// 1, byte16 255. True means only that the request was started; results arrive later through
// kubrel_to_robot_bench.
bool bench_robot_devices::send_test_command(int32_t address, uint8_t code) {
  trobots_list* l = list();
  if (!l || !netgate::link_ready()) return false;
  trobot_vodudoduz_parameters* d = l->device_by_address(address);
  if (!d) return false;
  movement_control_command c{};
  c.command = kBenchTestCommand;
  c.direction = code;
  c.speed = 1;
  c.byte16 = kBenchTestMode;
  return d->request<trobot_async_write_movement_control>().start(c, false, 0, {}, nullptr);
}

void bench_robot_devices::reset_lidar_statuses(int32_t address) {
  trobots_list* l = list();
  if (tkubrel2_payload* p = kubrel2_at(l, address)) {
    // Overwrites the statuses of an earlier test so that they cannot be taken for new ones.
    // clear_lidar_marker keeps them and drops only the running mark.
    p->bench_states.fill(255);
    p->bench_running = false;
  }
}

void bench_robot_devices::clear_lidar_marker(int32_t address) {
  trobots_list* l = list();
  if (tkubrel2_payload* p = kubrel2_at(l, address)) p->bench_running = false;
}

int32_t bench_robot_devices::stage_device(int32_t stage, int32_t robot_address) {
  trobots_list* l = list();
  if (!l) return -1;
  trobot_vodudoduz_parameters* d = l->device_by_address(robot_address);
  if (!d) return -1;
  // Only stage 2 looks at the paired rovik; it gives -1 when the pair is not in the list.
  if (stage != 2) return robot_address;
  if (!d->rows.address_of_paired_rovik) return -1;
  const int32_t paired = d->rows.address_of_paired_rovik->value();
  return l->device_by_address(paired) ? paired : -1;
}

// Applies the stage's own setup to the device from stage_device and, for stages 4 to 8, a second
// one to the paired rovik. Returns the amplifier value set on the first, or nothing if it was not
// set or the stage is unknown.
std::optional<int32_t> bench_robot_devices::set_up_stage(int32_t stage, int32_t robot_address) {
  trobots_list* l = list();
  if (!l) return std::nullopt;
  const int32_t at = stage_device(stage, robot_address);
  trobot_vodudoduz_parameters* d = at >= 0 ? l->device_by_address(at) : nullptr;
  trobot_vodudoduz_parameters* robot_device = l->device_by_address(robot_address);
  trobot_vodudoduz_parameters* paired = nullptr;
  if (robot_device && robot_device->rows.address_of_paired_rovik)
    paired = l->device_by_address(robot_device->rows.address_of_paired_rovik->value());
  us_setup own;
  std::optional<us_setup> other;
  switch (stage) {
    case 1:
    case 2:
      own.amplifier = 110;
      own.filter_index = 0;
      break;
    case 6:
    case 7:
    case 8:
      own.amplifier = 50;
      own.filter_index = 9;
      // The paired rovik has its ten group sensors off here, and its frequency is set to 19000.
      other = us_setup{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, std::nullopt, std::nullopt, 19000};
      break;
    case 4:
    case 5: {
      own.amplifier = 30;
      own.filter_index = 0;
      // Stage 4 turns on the first sensor of both groups at 28000, stage 5 the second at 45000.
      const std::array<uint8_t, 5> flags =
          stage == 4 ? std::array<uint8_t, 5>{1, 0, 0, 0, 0} : std::array<uint8_t, 5>{0, 1, 0, 0, 0};
      other = us_setup{flags, flags, std::nullopt, std::nullopt, stage == 4 ? 28000 : 45000};
      break;
    }
    default: return std::nullopt;
  }
  std::optional<int32_t> amplifier;
  // A device of another generation gets no settings and leaves the result empty; the paired step
  // below still runs.
  if (d && device_type_is_new_gen(d->type_code, d->variant)) {
    apply(*d, own);
    amplifier = own.amplifier;
  }
  if (other && paired) {
    // The oscilloscope listens to the paired device's address for the stage.
    if (paired->rows.device_address) robot_bench_links().windows->set_reference_address(paired->rows.device_address->value());
    apply(*paired, *other);
  }
  return amplifier;
}

// ---- The Kubrel-2 handler's records ----

bool kubrel_to_robot_bench::visible() {
  trobot_bench* b = bench_();
  return b && b->window_shown();
}

// The gate for records tied to an address: on null the callers drop the record.
trobot_bench* kubrel_to_robot_bench::target(int32_t address) {
  trobot_bench* b = bench_();
  // Another robot's test records say nothing of the robot under test.
  if (!b || !b->window_shown() || !b->robot_present || b->robot.address != address) return nullptr;
  return b;
}

void kubrel_to_robot_bench::sensor_states(int32_t address, const std::array<uint8_t, 12>& states) {
  if (trobot_bench* b = target(address)) b->add_lidar_record(states.data(), int32_t(states.size()));
}

void kubrel_to_robot_bench::power_sample(int32_t address, const std::array<float, 3>& gyro,
                                         const std::array<int16_t, 3>& accel) {
  // The bench takes acceleration first, the record brings gyro first, so the two are swapped here.
  if (trobot_bench* b = target(address)) b->add_imu_sample(accel[0], accel[1], accel[2], gyro[0], gyro[1], gyro[2]);
}

void kubrel_to_robot_bench::live_values(int32_t address, const std::array<uint16_t, 3>& values) {
  // The values are signed but arrive as unsigned words: 65526 becomes -10. Their order is minimum,
  // maximum, average.
  if (trobot_bench* b = target(address))
    b->set_motor_currents(int16_t(values[0]), int16_t(values[1]), int16_t(values[2]));
}

void kubrel_to_robot_bench::test_step(int32_t address, uint8_t step, const std::array<uint32_t, 6>& v,
                                      const std::array<uint8_t, 12>& states, uint8_t progress) {
  if (trobot_bench* b = target(address))
    b->add_motors_record(step, int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]), int32_t(v[4]),
                         int32_t(v[5]), states.data(), int32_t(states.size()), progress);
}

void kubrel_to_robot_bench::test_text(int32_t address, uint8_t rssi, const std::string& name) {
  // The signal level is a signed byte: 206 becomes -50, which is the bench's default minimum.
  if (trobot_bench* b = target(address)) b->set_wifi_scan(int8_t(rssi), name);
}

void kubrel_to_robot_bench::refresh() {
  if (trobot_bench* b = bench_(); b && b->window_shown()) b->fill_identity_rows();
}

// The set is created on the first call and shared by all callers.
robot_bench_link_set& robot_bench_links() {
  static robot_bench_link_set links;
  return links;
}

// Assigns defaults into the same object, so references already taken stay valid but see the
// cleared links.
void reset_robot_bench_links() { robot_bench_links() = robot_bench_link_set{}; }

}  // namespace vz
