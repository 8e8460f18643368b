// What the battery test needs of the rest of the program: the device list (wake the
// group, tell the modem the test, name a unit by its CPU id), the clock, today's date stamp
// and the tests' run folder for its pictures. battery_list_devices serves it from the
// program's device list; the stand-in answers as a program without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>


namespace vz {

class trobots_list;

class battery_test_devices {
 public:
  virtual ~battery_test_devices() = default;
  virtual bool list_exists() = 0;
  // The group's devices are used and woken; every other active device has its routed
  // settings written again, so the modem stops treating it as under test. Polling
  // pauses for 3 s meanwhile.
  virtual void prepare_group(int32_t first, int32_t last) = 0;
  // Writes the modem's router block, which carries the test's byte. The completed write
  // reaches the window through the bench link; a refused one is retried with the next
  // commit of device 0's changes.
  virtual void write_modem_settings() = 0;
  // The short CPU-id text of the device record at the radio address; none without one.
  virtual std::optional<std::string> cpu_text(uint8_t address) = 0;
  // The program's clock, date stamp and run folder unless a test gives its own.
  virtual double now();                 // local day-based date-time
  virtual std::string today_stamp();    // 2024_03_05
  virtual std::string picture_folder(); // with its trailing separator
};

class battery_list_devices : public battery_test_devices {
 public:
  explicit battery_list_devices(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override;
  void prepare_group(int32_t first, int32_t last) override;
  void write_modem_settings() override;
  std::optional<std::string> cpu_text(uint8_t address) override;

 private:
  trobots_list* list() const;
  trobots_list* list_;
};

}  // namespace vz
