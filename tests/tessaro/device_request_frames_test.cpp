// Every settings, dump, inertial and movement request down to the bytes of its frame:
// register, mode byte, byte 5, data length and data, with the request data buffer full
// of another request's bytes beforehand, and devsim taking each of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/requests/movement_requests.h"
#include "wire/crc16.h"

using namespace tessaro;

namespace {

using bytes = std::vector<uint8_t>;

// Takes head by value, so the append works on a private copy and the result can be passed straight
// into another cat, as the records with zero gaps in the middle do.
bytes cat(bytes head, const bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}
bytes zeros(size_t n) { return bytes(n, 0); }

// One call and the requests it must open with. The loop compares as many requests as frames lists,
// so a call that goes on to fetch further pages needs only its first ones here.
struct frame_case {
  std::string what;
  std::function<void()> call;
  std::vector<bytes> frames;  // the first requests of the call, without their CRC
};

}  // namespace

// Builds one record per request, prepares devsim to answer, then runs a table of calls one after
// another against the same simulated network. Fields get distinct, partly out-of-range values, so
// that a swapped, shifted, unscaled or unmasked field changes the frame.
TEST_F(device_requests, each_request_sends_the_frame_its_record_describes) {
  uint8_t ok = 0;
  // Shared target of the raw reads. The largest limit passed with it is 1023, so all of them fit.
  uint8_t buffer[1024] = {};

  // Each item goes out as its number followed by its value, low byte first. Values wider than
  // their slot are cut: item1 0xABCD1234 leaves as 34 12 and item7 0x99563412 as 12 34 56. Items 4
  // and 11 are set here but are missing from the expected 32 bytes, because the flags are clear.
  radio_parameters_regs radio{};
  radio.item0_address = 0x21, radio.item1 = 0xABCD1234, radio.item2 = 2, radio.item3 = 3;
  radio.item4 = 4, radio.item5 = 5, radio.item6 = 6, radio.item7 = 0x99563412, radio.item8 = 0x0908;
  radio.item9 = 9, radio.item10 = 10, radio.item11 = 11, radio.item12 = 12, radio.item13 = 13;
  radio.item14 = 14, radio.item15 = 15, radio.block = 1;
  // Here only items 0 and 16 travel: 0, 7, then 16 and the three bytes 1, 2, 3 of 0x030201, six
  // data bytes in all. The block number 2 becomes byte 5 of the frame.
  radio_parameters_regs address_only{};
  address_only.item0_address = 7, address_only.item16 = 0x030201, address_only.block = 2;
  radio_scan_freq scan{};
  // The signed step takes one byte, so -2 becomes 0xFE; the five bytes of fields are padded with
  // zeros to 16.
  scan.command = 3, scan.step = -2, scan.value = 0x0102, scan.option = 9;

  ultrasound_parameters us_read{};
  us_read.device_type = 30, us_read.settings_version = 1;
  ultrasound_parameters us_write{};  // all flags clear: the inverted ones go out as 1
  us_write.device_type = 30, us_write.word0 = 0x1234, us_write.channels[0] = 7, us_write.channels[1] = 8;
  us_write.byte31 = 0x31;
  // The first two values are sent in hundredths and the last two in tenths, each as 16 bits: 12.34
  // gives 1234 (D2 04), 0.5 gives 50, and 6553.5 gives 65535, the largest value that fits.
  uwb_parameters uwb{12.34f, 0.5f, 100.25f, 6553.5f};  // 1002.5 rounds to the even 1002
  ultrasound_ampl_selfcal_cmd selfcal{};
  // Command 30 sends its own word, EF BE. The two argument fields are filled as well to show that
  // they stay out of this form: zeros stand after the word.
  selfcal.command = 30, selfcal.cmd5_30_word = 0xBEEF, selfcal.argument = 0x1111, selfcal.argument_byte = 0x22;
  ir_parameters ir{};
  // Several fields are normalised on the way out: enabled 5 becomes 1, value6 and value8 are sent
  // in thousandths (1235 and 1), byte12 keeps the low byte of 0x1FF, and bits_13 keeps its low
  // three bits, so 0xFF becomes 7.
  ir.word0 = 0x0201, ir.byte2 = 3, ir.byte3 = 4, ir.enabled = 5, ir.byte5 = 6, ir.value6 = 1.2345f;
  ir.value8 = 0.001f, ir.byte10 = 0x0A, ir.byte11 = 0x0B, ir.byte12 = 0x1FF, ir.bits_13 = 0xFF;

  ultrasound_rcv_request rcv{};
  rcv.mode = 3, rcv.channel = 2, rcv.receiver = 4, rcv.start_flag_a = 1, rcv.options = 2;
  ultrasound_rcv_data dump{};
  // A frame carries 16 samples, so 17 is the smallest count that needs a second one. Sample 16,
  // which is -16 or F0 FF, travels alone there, followed by 30 zero bytes. Both frames start with
  // the total count 17 and differ in their index, 0 and then 1.
  int16_t waveform[17];
  for (int i = 0; i < 17; ++i) waveform[i] = int16_t(-i);
  rovik_usb_oscill oscill{};
  float value = 0;

  imu_parameters imu{};
  imu.main0 = 1, imu.main_words[0] = -2, imu.main_words[1] = 3, imu.main_words[2] = 4;
  // From here on the hex digits of each value spell its decimal offset in the data: 0x19 sits at
  // byte 19 and 0x30 at byte 30. A field written to the wrong place is thus easy to read off a
  // failed comparison.
  imu.main_floats[0] = 1.0f, imu.main19 = 0x19, imu.main20 = 0x20, imu.main21 = 0x21;
  for (int i = 0; i < 5; ++i) imu.main22_26[i] = uint8_t(0x22 + i);
  imu.main27 = 0x27, imu.main28 = 0x28, imu.main29 = 0x29, imu.main30 = 0x30;
  imu_via_modem via{};
  const bytes filter = counting(83, 0);
  debug_regs debug{};
  // The read case receives into this record, so the write case further down fills one of its own
  // and does not depend on what came back.
  debug.floats[0] = 1.0f, debug.words[7] = 0x12345;
  gyroscope_data gyro{};
  // Both are handed over by pointer and sent as 16 bits, low byte first: -300 is 0xFED4 and leaves
  // as D4 FE.
  const int16_t angle = -300, correction = 0x0102;

  movement_parameters movement{};
  movement.byte0 = 1, movement.word1 = 0x0302, movement.byte3 = 4, movement.byte4 = 5, movement.byte5 = 6;
  // value7 is sent in tenths, 12.3 as 123 or 7B 00, at bytes 7 and 8; byte 6 before it is expected
  // to be zero.
  movement.value7 = 12.3f, movement.words[0] = -1, movement.words[1] = 2, movement.words[2] = 3;
  movement.byte15 = 0x0F;
  control_parameters control{};  // inverted flags clear: bits 0, 1, 3, 4, 5 go out set
  // The three bit fields share byte 3: 5 | 2 << 3 | 3 << 6 is 0x05 + 0x10 + 0xC0 = 0xD5.
  control.byte1 = 0x11, control.bits_3_0to2 = 5, control.bits_3_3to5 = 2, control.bits_3_6to7 = 3;
  control.bytes9_14[5] = 0x99;
  selfcontrol_parameters selfcontrol{};
  // Three scalings meet in this record: byte1 is sent in tenths (2.5 as 25), byte2 in hundredths
  // (0.07 as 7), and float5 as its four raw bytes, 00 00 00 40 for 2.0.
  selfcontrol.form = 0, selfcontrol.bit1 = 1, selfcontrol.byte1 = 2.5f, selfcontrol.u.robot.byte2 = 0.07f;
  selfcontrol.byte3 = 8, selfcontrol.byte4 = 9, selfcontrol.float5 = 2.0f;
  move_control move{};
  move.command = 3, move.byte1 = 1, move.byte2 = 2, move.word3 = -2, move.byte5 = 5;
  move.word6 = 0x0706, move.word8 = 0x0908;
  for (int i = 0; i < 6; ++i) move.bytes10_15[i] = uint8_t(0x10 + i);
  // The second byte is the data length, not data. The request sends 10, then the 7 from the first
  // byte, then 18 bytes from index 2 on, 0xC0 to 0xD1, which makes 20. The rest of the block must
  // stay out of the frame.
  uint8_t robot_block[34] = {7, 20};
  for (int i = 2; i < 34; ++i) robot_block[i] = uint8_t(0xC0 + i - 2);
  // For a read, the first byte selects the block and turns up as byte 5 of the request.
  uint8_t robot_read[34] = {4};
  // The third member is sent as a flag: 9 goes out as 1.
  motors_ctrl2 motors{0x0201, 0x0403, 9, 0};
  const bytes q58 = counting(16);
  robot_position position{};
  // The coordinates and the angle take 14 bytes, so raw[17] lands on byte 31, the last of the 32,
  // and proves that the raw part is copied to its end.
  position.x = 0x04030201, position.y = 5, position.z = 6, position.angle = -1, position.raw[17] = 0xAA;
  robotq58_power power{};
  robotq58_encoders encoders{};
  robotq58_lidars lidars{};
  robotq58_location location{};
  robotq58_raw_imu raw_imu{};
  const bytes status = counting(128);

  // Captures and registers that answer at once, so that no request waits for a time-out.
  auto& beacon = dev(kBeacon).registers();
  // The page number sits in bits 4 to 7 of the register, so page 1 of the first dump is 0x031D.
  // The shift binds tighter than the |, which is why no parentheses are needed.
  for (uint16_t p = 0; p < 9; ++p) {
    beacon.set_dump_page(uint16_t(0x030D | p << 4), counting(34));
    beacon.set_dump_page(uint16_t(0x2400 | p << 4), counting(34));
    beacon.set_dump_page(uint16_t(0x2505 | p << 4), counting(130));
    beacon.set_dump_page(uint16_t(0x230A | p << 4), counting(130));
  }
  // This is the debug register block; its 48 bytes equal the data length of the debug write below.
  dev(kBeacon).set_register(0x0801, zeros(48));
  // The settings versions match the cases below: the beacon is read with version 1, and the other
  // unit is written with a record whose version is left at 0. The version shows up as byte 5.
  beacon.set_ultrasound_version(1);
  dev(kRovik).registers().set_ultrasound_version(0);

  // Each frame reads: address, 0x03 for a read or 0x10 for a write, register with its low byte
  // first, mode byte, byte 5, and for writes the data length and the data. The lambdas capture by
  // reference, so the records above must outlive the loop and are used as they stand when a case
  // runs.
  const frame_case cases[] = {
      {"radio block read", [&] { mb_read_radio_parameters_regs(kBeacon, buffer, 63, &ok, 2); },
       {{kBeacon, 0x03, 0x02, 0x01, 1, 2}}},
      {"radio items, every flag clear: 32 bytes",
       [&] { mb_write_radio_parameters_regs(255, &radio, &ok); },
       {{255, 0x10, 0x01, 0x01, 1, 1, 32, 0, 0x21, 1, 0x34, 0x12, 2, 2, 3, 3, 5, 5, 6, 6, 7, 0x12, 0x34, 0x56, 8,
         0x08, 0x09, 9, 9, 10, 10, 12, 12, 13, 13, 14, 14, 15, 15}}},
      {"radio address only", [&] { mb_write_radio_address_only(kBeacon, &address_only, &ok); },
       {{kBeacon, 0x10, 0x01, 0x01, 1, 2, 6, 0, 7, 16, 1, 2, 3}}},
      {"radio chip address", [&] { mb_set_cc1101_address(255, 0x42, &ok); },
       {cat({255, 0x10, 0x00, 0x12, 1, 0, 8, 0x42}, zeros(7))}},
      {"frequency scan", [&] { mb_write_radio_scan_freq(255, &scan, &ok); },
       {cat({255, 0x10, 0x0A, 0x50, 0, 0, 16, 3, 0xFE, 0x02, 0x01, 9}, zeros(11))}},
      {"ultrasound settings read, version 1", [&] { mb_read_ultrasound_parameters(kBeacon, &us_read, &ok); },
       {{kBeacon, 0x03, 0x01, 0x03, 1, 1}}},
      {"ultrasound settings write, version 0", [&] { mb_write_ultrasound_parameters(kRovik, &us_write, &ok); },
       {cat(cat({kRovik, 0x10, 0x01, 0x03, 1, 0, 32, 0x34, 0x12, 0, 0, 0x02, 0x04, 0, 0, 0, 0, 0x20}, zeros(18)),
            {7, 8, 0x31})}},
      {"UWB read", [&] {
         // The call names kBeacon, yet the frame is addressed to 255; the UWB write behaves the
         // same way. Both use register 0x0301, the one of the ultrasound settings.
         uwb_parameters r{};
         mb_read_uwb_parameters(kBeacon, &r, &ok);
       },
       {{255, 0x03, 0x01, 0x03, 1, 0}}},
      {"UWB write", [&] { mb_write_uwb_parameters(kBeacon, &uwb, &ok); },
       {cat({255, 0x10, 0x01, 0x03, 1, 0, 32, 0xD2, 0x04, 0x32, 0x00, 0xEA, 0x03, 0xFF, 0xFF}, zeros(24))}},
      {"ultrasound results", [&] {
         // The local record only receives the answer. Its content is not compared, since the
         // expected bytes describe the request alone.
         ultrasound_results r{};
         mb_read_ultrasound_results(kBeacon, &r, &ok);
       },
       {{kBeacon, 0x03, 0x02, 0x03, 0, 0}}},
      {"self-calibration state", [&] {
         ultrasound_ampl_selfcal_state r{};
         mb_read_ultrasound_ampl_selfcal_state(kBeacon, &r, &ok);
       },
       {{kBeacon, 0x03, 0x03, 0x12, 1, 0}}},
      {"self-calibration command 30", [&] { mb_write_ultrasound_ampl_selfcal_cmd(kBeacon, &selfcal, &ok); },
       {cat({kBeacon, 0x10, 0x03, 0x12, 1, 0, 10, 30, 0xEF, 0xBE}, zeros(7))}},
      {"infrared state", [&] {
         ir_state r{};
         mb_read_ir_state(kBeacon, &r, &ok);
       },
       {{kBeacon, 0x03, 0x01, 0x02, 0, 0}}},
      {"infrared parameters read", [&] {
         ir_parameters r{};
         mb_read_ir_parameters(kBeacon, &r, &ok);
       },
       {{kBeacon, 0x03, 0x02, 0x02, 1, 0}}},
      {"infrared parameters write", [&] { mb_write_ir_parameters(kBeacon, &ir, &ok); },
       {{kBeacon, 0x10, 0x02, 0x02, 1, 0, 16, 0x01, 0x02, 3, 4, 1, 6, 0xD3, 0x04, 0x01, 0x00, 0x0A, 0x0B, 0xFF,
         0x07, 0, 0}}},
      {"receiver dump: start, then page 0 of receiver code 4",
       [&] { mb_read_ultrasound_rcv_data(kBeacon, &rcv, buffer, 255, &dump, &ok); },
       {{kBeacon, 0x03, 0xFD, 0x03, 2, 5}, {kBeacon, 0x03, 0x0D, 0x03, 2, 2}}},
      {"self-receive dump", [&] { mb_read_ultrasound_selfrcv_data(kBeacon, buffer, 1023, &dump, &ok, 6, 1, 0xFF, 0); },
       {{kBeacon, 0x03, 0x0A, 0x23, 1, 0xFF}}},
      {"listener dump", [&] { mb_read_ultrasound_listener_data(kBeacon, buffer, 1023, &dump, &ok, 9); },
       {{kBeacon, 0x03, 0x05, 0x25, 1, 9}}},
      {"auto-gain test: start at the unit, then the device's page 0",
       [&] { mb_read_ultrasound_autogain_rcv_data(kBeacon, kRovik, 0x1234, buffer, 255, &dump, &ok); },
       {cat({255, 0x10, 0x00, 0x24, 0, 0, 8, kRovik, 0x34, 0x12, kBeacon}, zeros(4)),
        {kBeacon, 0x03, 0x00, 0x24, 2, 0}}},
      {"transmit waveform of 17 samples",
       [&] { mb_write_ultrasound_tx_dump(kBeacon, 17, waveform, 16, &ok); },
       {cat({kBeacon, 0x10, 0x20, 0x03, 1, 0, 40, 17, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 0xFC, 0xFF, 0xFB, 0xFF, 0xFA, 0xFF, 0xF9, 0xFF, 0xF8, 0xFF,
             0xF7, 0xFF, 0xF6, 0xFF, 0xF5, 0xFF, 0xF4, 0xFF, 0xF3, 0xFF, 0xF2, 0xFF, 0xF1, 0xFF}),
        cat({kBeacon, 0x10, 0x20, 0x03, 1, 0, 40, 17, 0, 1, 0, 0, 0, 0, 0, 0xF0, 0xFF}, zeros(30))}},
      {"oscilloscope", [&] { mb_read_rovik_usb_oscill(kRovik, &oscill, &value, &ok); },
       {{kRovik, 0x03, 0x10, 0x43, 0, 0}}},
      {"inertial main block read", [&] {
         imu_parameters r{};
         mb_read_imu_parameters(kBeacon, &r, &ok);
       },
       {{kBeacon, 0x03, 0x20, 0x13, 1, 0}}},
      {"inertial main block write: read-back bytes 21 and 27, zeros from 31",
       [&] { mb_write_imu_parameters(kBeacon, &imu, &ok); },
       {cat({kBeacon, 0x10, 0x20, 0x13, 1, 0, 40, 1, 0xFE, 0xFF, 3, 0, 4, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0,
             0, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30},
            zeros(9))}},
      {"inertial data through the modem", [&] { mb_read_imu_via_modem(255, &via, &ok); },
       {{255, 0x03, 0x21, 0x13, 0, 0}}},
      {"position filter read", [&] { mb_read_ekf_parameters(kBeacon, buffer, &ok); },
       {{kBeacon, 0x03, 0x10, 0x06, 1, 0}}},
      {"position filter write", [&] { mb_write_ekf_parameters(kBeacon, filter.data(), &ok); },
       {cat({kBeacon, 0x10, 0x10, 0x06, 1, 0, 83}, filter)}},
      {"gyroscope data", [&] { mb_read_gyroscope_data(kBeacon, &gyro, &ok); },
       {{kBeacon, 0x03, 0x06, 0x08, 0, 0}}},
      {"debug registers read", [&] { mb_read_bebug_regs(kBeacon, &debug, &ok); },
       {{kBeacon, 0x03, 0x01, 0x08, 0, 0}}},
      {"debug registers write", [&] {
         debug_regs d{};
         d.floats[0] = 1.0f, d.words[7] = 0x12345;
         mb_write_debug_regs(kBeacon, &d, &ok);
       },
       {cat(cat({kBeacon, 0x10, 0x01, 0x08, 1, 0, 48, 0, 0, 0x80, 0x3F}, zeros(42)), {0x45, 0x23})}},
      {"compass calibration", [&] { mb_start_compass_calibration(kBeacon, 7, &ok); },
       {{kBeacon, 0x10, 0x01, 0x05, 1, 0, 4, 1, 0, 0, 0}}},
      {"compass relative rotation", [&] { mb_start_compass_rel_rotation(kBeacon, &angle, &ok); },
       {cat({kBeacon, 0x10, 0x02, 0x05, 1, 0, 8, 0xD4, 0xFE}, zeros(6))}},
      {"compass correction", [&] { mb_start_compass_correction(kBeacon, &correction, &ok); },
       {cat({kBeacon, 0x10, 0x03, 0x05, 1, 0, 8, 0x02, 0x01}, zeros(6))}},
      {"gyroscope calibration", [&] { mb_start_gyroscope_calibration(kBeacon, 2, &ok); },
       {{kBeacon, 0x10, 0x10, 0x05, 1, 0, 4, 2, 0, 0, 0}}},
      {"movement parameters read", [&] {
         movement_parameters r{};
         mb_read_movement_parameters(kRobot, &r, &ok);
       },
       {{kRobot, 0x03, 0x01, 0x06, 1, 0}}},
      {"movement parameters write", [&] { mb_write_movement_parameters(kRobot, &movement, &ok); },
       {{kRobot, 0x10, 0x01, 0x06, 1, 0, 16, 1, 0x02, 0x03, 4, 5, 6, 0, 0x7B, 0x00, 0xFF, 0xFF, 2, 0, 3, 0, 0x0F}}},
      {"control parameters read, 16-byte form first", [&] {
         // Byte 5 is 1 in the 16-byte form. Just this first request is listed, so whatever the
         // call might ask afterwards is not compared.
         control_parameters r{};
         mb_read_control_parameters(kRobot, &r, &ok);
       },
       {{kRobot, 0x03, 0x01, 0x12, 1, 1}}},
      {"control parameters write", [&] { mb_write_control_parameters(kRobot, &control, &ok); },
       {{kRobot, 0x10, 0x01, 0x12, 1, 1, 16, 0x3B, 0x11, 0, 0xD5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0}}},
      {"self-control read", [&] {
         // The 10 passed to the call does not appear in the request, whose byte 5 is 0.
         selfcontrol_parameters r{};
         mb_read_selfcontrol_parameters(kRobot, &r, 10, &ok);
       },
       {{kRobot, 0x03, 0x02, 0x12, 1, 0}}},
      {"self-control write, robot form", [&] { mb_write_selfcontrol_parameters(kRobot, &selfcontrol, &ok); },
       {cat({kRobot, 0x10, 0x02, 0x12, 1, 0, 16, 3, 25, 7, 8, 9, 0, 0, 0, 0x40}, zeros(7))}},
      {"movement command", [&] { mb_write_move_control(kRobot, &move, &ok); },
       {{kRobot, 0x10, 0x00, 0x10, 1, 0, 16, 3, 1, 2, 0xFE, 0xFF, 5, 0x06, 0x07, 0x08, 0x09, 0x10, 0x11, 0x12, 0x13,
         0x14, 0x15}}},
      {"robot parameter block of 20 bytes", [&] { mb_write_robot_parameters(kRobot, robot_block, &ok); },
       {cat({kRobot, 0x10, 0x00, 0x10, 1, 0, 20, 10, 7}, counting(18, 0xC0))}},
      {"robot parameter block read", [&] { mb_read_robot_parameters(kRobot, robot_read, &ok); },
       {{kRobot, 0x03, 0x00, 0x10, 1, 4}}},
      {"motor directions 0, 5, 0", [&] { mb_correct_motors_direction(kRobot, 0, 5, 0, &ok); },
       {cat({kRobot, 0x10, 0x02, 0x10, 1, 0, 8, 2}, zeros(7))}},
      {"direct motor control", [&] { mb_write_motors_ctrl2(kRobot, &motors, &ok); },
       {cat({kRobot, 0x10, 0x03, 0x10, 1, 0, 32, 0x01, 0x02, 0x03, 0x04, 1}, zeros(27))}},
      {"stop of a movement program", [&] { mb_stop_movement_program(kRobot, &ok); },
       {{kRobot, 0x10, 0x03, 0x04, 1, 0, 4, 0, 0, 0, 0}}},
      {"q58 motors", [&] { mb_write_robotq58_motors_ctrl(kRobot, q58.data(), &ok); },
       {cat({kRobot, 0x10, 0x00, 0x0A, 2, 0, 16}, q58)}},
      {"q58 power", [&] { robotq58_power_request(kRobot, &power, &ok); }, {{kRobot, 0x03, 0x01, 0x0A, 2, 0}}},
      {"q58 encoders", [&] { robotq58_encoders_request(kRobot, &encoders, &ok); },
       {{kRobot, 0x03, 0x02, 0x0A, 2, 0}}},
      {"q58 lidars", [&] { robotq58_lidars_request(kRobot, &lidars, &ok); }, {{kRobot, 0x03, 0x03, 0x0A, 2, 0}}},
      {"q58 location", [&] { robotq58_location_request(kRobot, &location, &ok); },
       {{kRobot, 0x03, 0x04, 0x0A, 2, 0}}},
      {"q58 raw inertial data", [&] { robotq58_raw_imu_request(kRobot, &raw_imu, &ok); },
       {{kRobot, 0x03, 0x05, 0x0A, 2, 0}}},
      {"robot position", [&] { robot_position_write_request(kRobot, &position, &ok); },
       {cat(cat({kRobot, 0x10, 0x10, 0x0A, 2, 0, 32, 1, 2, 3, 4, 5, 0, 0, 0, 6, 0, 0, 0, 0xFF, 0xFF}, zeros(17)),
            {0xAA})}},
      {"robot status read", [&] { robot_status_request(kRobot, buffer, &ok); }, {{kRobot, 0x03, 0x11, 0x0A, 0, 0}}},
      {"robot status write", [&] { robot_status_write_request(kRobot, status.data(), &ok); },
       {cat({kRobot, 0x10, 0x11, 0x0A, 2, 0, 128}, status)}},
      {"robot telemetry", [&] { robot_telemetry_request(kRobot, buffer, &ok); },
       {{kRobot, 0x03, 0x0F, 0x0A, 0, 0}}},
  };
  // Cases run in table order on one simulated network, so what a write stores in a device is still
  // there for the cases after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Unused data bytes are expected as zeros, so a request that forgets to clear its padding
    // shows 0xEE in the comparison.
    fill_request_buffers(0xEE);  // leftovers of some earlier request
    const size_t before = sim.net.request_count();
    // Cleared for each case, so that a success left by the previous call cannot pass for this one.
    ok = 0;
    c.call();
    EXPECT_EQ(ok, 1);  // devsim took each of them
    const auto seen = since(before);
    // Guards the indexing below. A failed ASSERT leaves the whole test, so the remaining cases do
    // not run, whereas a failed EXPECT goes on to the next check.
    ASSERT_GE(seen.size(), c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const bytes& frame = seen[i].frame;
      // Without at least two bytes, end() - 2 below would point before the start of the frame.
      ASSERT_GE(frame.size(), 2u);
      // The sum runs over the frame including its own two CRC bytes; it comes out as 0 when they
      // match the rest.
      EXPECT_EQ(crc16(frame.data(), frame.size()), 0) << i;
      EXPECT_EQ(bytes(frame.begin(), frame.end() - 2), c.frames[i]) << "request " << i;
    }
  }
}
