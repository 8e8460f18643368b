// Identification, state and parameter block reads and writes of one device. Each class
// is one library call; its answered record is kept on the device record.
#pragma once

#include <cstdint>

#include "devices/requests/record_request.h"
#include "tessaro.h"

namespace vz {

using ekf_block = raw_block<83>;
using ext2_routed_block = raw_block<128>;

// ---- Identification and state ----

// The version and identity read. A good answer gives the record the unit's identity
// (versions, type, hardware code and variant, CPU id); when the unit on the port
// answered, the library learns that its version is known.
class trobot_async_getversion : public record_request<versions_and_id> {
 public:
  explicit trobot_async_getversion(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}
  const request_traits& traits() const override;

  // The network's coordinates pack, read with the version of a unit behind a modem.
  devices_coordinates_pack pack{};
  uint8_t pack_ok = 0;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  bool pack_wanted_ = false;   // the run under way reads the pack with the version
  uint8_t pack_options_ = 0;
};

class trobot_async_read_bootloader_status : public record_request<bootloader_status> {
 public:
  explicit trobot_async_read_bootloader_status(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::port_unit) {}
  // The selector picks the status register read.
  bool start_selector(uint8_t selector);

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_read_state_data : public record_request<robot_state_data> {
 public:
  explicit trobot_async_read_state_data(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}
  const request_traits& traits() const override;
  bool start_mode(uint8_t request_mode);

  uint8_t mode = 0;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { mode_sent_ = mode; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  uint8_t mode_sent_ = 0;  // the mode of the run under way
};

class trobot_async_read_state_ext_data : public record_request<robot_state_ext_data> {
 public:
  explicit trobot_async_read_state_ext_data(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}
  const request_traits& traits() const override;
  bool start_pages(uint8_t request_mode, uint8_t pages);

  uint8_t mode = 0;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override { mode_sent_ = mode; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  uint8_t mode_sent_ = 0;  // the mode of the run under way
};

// ---- Ultrasound or UWB parameters ----

class trobot_async_ultrasound_parameters_read : public record_request<ultrasound_parameters> {
 public:
  explicit trobot_async_ultrasound_parameters_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}
  const request_traits& traits() const override;
  bool start_mode(bool uwb);

  bool uwb_mode = false;
  uwb_parameters uwb_record{};  // the UWB answer, written by the call

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  bool uwb_sent_ = false;  // the mode of the run under way
};

class trobot_async_ultrasound_parameters_write : public record_request<ultrasound_parameters> {
 public:
  explicit trobot_async_ultrasound_parameters_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake, true) {}
  const request_traits& traits() const override;
  bool start_ultrasound(const ultrasound_parameters& r);
  bool start_uwb(const uwb_parameters& r);

  bool uwb_mode = false;
  uwb_parameters uwb_record{};

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;

 private:
  // What the run under way sends in UWB mode.
  bool uwb_sent_ = false;
  uwb_parameters uwb_record_sent_{};
};

// ---- EKF parameters ----

class trobot_async_ekf_parameters_read : public record_request<ekf_block> {
 public:
  explicit trobot_async_ekf_parameters_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_ekf_parameters_write : public record_request<ekf_block> {
 public:
  explicit trobot_async_ekf_parameters_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake, true) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

// ---- Control parameters ----

class trobot_async_control_params_read : public record_request<control_parameters> {
 public:
  explicit trobot_async_control_params_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::awake) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

// Also reads the routed devices list, awake or not: the control block decides how the
// modem routes the device.
class trobot_async_control_params_write : public record_request<control_parameters> {
 public:
  explicit trobot_async_control_params_write(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::awake, true) {}
  const request_traits& traits() const override;

  routed_list_follow_up routed;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  bool prepare(exchange_job& job) override;
  void answered() override;
};

// ---- IMU parameters ----

class trobot_async_imu_params_read : public record_request<imu_parameters> {
 public:
  explicit trobot_async_imu_params_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_imu_params_write : public record_request<imu_parameters> {
 public:
  explicit trobot_async_imu_params_write(trobot_vodudoduz_parameters* d)
      : record_request(d, true, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

// ---- Router parameters ----

// The modem's second router block exists on all but HW v2.7 modems, from firmware 7401.
bool router_extension(const trobot_vodudoduz_parameters& device);

class trobot_async_router_params_read : public record_request<router_params> {
 public:
  explicit trobot_async_router_params_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  void prepare_call() override;
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;  // the rows of device 0 take the answer
};

// Writes the first block, the second block, or both when both were started before
// the run. Both report into one ok byte: the outcome is that of the last write made,
// and a run with nothing to write fails.
class trobot_async_router_params_write : public trobot_async_any_modbus_item {
 public:
  explicit trobot_async_router_params_write(trobot_vodudoduz_parameters* d) : trobot_async_any_modbus_item(d, true) {}
  const request_traits& traits() const override;
  bool start_first(const router_params& block);
  bool start_second(const router_params& block);

  router_params first{};
  router_params second{};
  bool first_pending = false;
  bool second_pending = false;
  bool first_written = false;
  bool second_involved = false;
  // A change asked for while this request waited or ran: once it is done, the first block
  // is packed anew and written (write_router_params), a tarnex's too when that ask allowed it.
  bool write_again = false;
  bool write_again_tarnex = false;

 protected:
  bool prepare(exchange_job& job) override;
  void answer() override;
};

// ---- Routed-device extension blocks ----

class trobot_async_routed_device_ext_params_read : public record_request<ext_routed_device_params> {
 public:
  explicit trobot_async_routed_device_ext_params_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {
    uncounted = true;
  }
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_routed_device_ext_params_write : public record_request<ext_routed_device_params> {
 public:
  explicit trobot_async_routed_device_ext_params_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_routed_device_ext2_params_read : public record_request<ext2_routed_block> {
 public:
  explicit trobot_async_routed_device_ext2_params_read(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {
    uncounted = true;
  }
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

class trobot_async_routed_device_ext2_params_write : public record_request<ext2_routed_block> {
 public:
  explicit trobot_async_routed_device_ext2_params_write(trobot_vodudoduz_parameters* d)
      : record_request(d, false, request_reach::always) {}
  const request_traits& traits() const override;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override;
  void answered() override;
};

}  // namespace vz
