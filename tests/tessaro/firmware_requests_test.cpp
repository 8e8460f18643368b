// Firmware blocks with their sum echo, the commit, flash dumps and device file parts,
// through the exports against devsim's firmware target.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "network_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/requests/firmware_requests.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/firmware_target.h"

using namespace testsupport;
using devsim::firmware_target;

namespace {

// Answers reads of one register (confirmed twice when relayed) and notes the library's
// time-out profile at the moment each request arrives.
class profile_spy : public devsim::register_behaviour {
 public:
  profile_spy(uint16_t reg, tessaro::tcomm_port_item* port) : reg_(reg), port_(port) {}
  std::optional<std::vector<uint8_t>> read(devsim::sim_device&, const devsim::request_info& rq) override {
    if (rq.reg != reg_) return std::nullopt;
    std::lock_guard<std::mutex> g(lock_);
    // The lock guards the list between read, which the simulated network calls for an arriving
    // request, and take, which the test calls.
    seen_.push_back(port_->timeout_profile);
    return std::vector<uint8_t>(128, 0);
  }
  bool confirmed_when_relayed(uint16_t reg) const override { return reg == reg_; }
  std::vector<uint8_t> take() {
    std::lock_guard<std::mutex> g(lock_);
    // The exchange hands over the list and leaves an empty one, so a case sees just the profiles
    // noted since the last take.
    return std::exchange(seen_, {});
  }

 private:
  uint16_t reg_;
  tessaro::tcomm_port_item* port_;
  std::mutex lock_;
  std::vector<uint8_t> seen_;
};

}  // namespace

class firmware_requests : public network_requests {
 protected:
  firmware_target& target() { return *sim.net.behaviour<firmware_target>(); }
};

TEST_F(firmware_requests, a_written_image_is_stored_block_by_block_and_committed_by_the_start_command) {
  uint8_t ok = 0;
  // The flash address is set before the blocks, which then carry offsets; the image below is read
  // back by those offsets, 0 and 32.
  mb_write_flash_adr(255, 0x08000000, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(target().flash_address(255), 0x08000000u);
  const std::vector<uint8_t> first = counting(32, 0), second = counting(32, 0x80);
  // 31 is the index of the last byte, so 32 bytes are sent. Check word 241 has the echoed sum
  // compared with the sum of the block.
  mb_fw_write_buf32(255, 241, 0, first.data(), 31, &ok);
  ASSERT_EQ(ok, 1);
  mb_fw_write_buf32(255, 241, 32, second.data(), 31, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(get_num_cs_errors(), 0);
  EXPECT_EQ(target().image_bytes(255, firmware_target::image::main, 0, 64), joined_bytes(first, second));
  // Storing blocks commits nothing; the count rises with the start command below.
  EXPECT_EQ(target().commits(255, firmware_target::image::main), 0);
  mb_start_fw_update(255, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(target().commits(255, firmware_target::image::main), 1);
  EXPECT_EQ(target().commits(255, firmware_target::image::sbc), 0);

  // The embedded computer's image and a file image go to their own targets.
  mb_fw_write_buf32_sbc(255, 0x40, first.data(), 31, &ok);
  ASSERT_EQ(ok, 1);
  mb_fw_write_buf32_file(255, 0, 0x10, second.data(), 31, 5, &ok);
  ASSERT_EQ(ok, 1);
  mb_start_fw_update_file(255, &ok);
  EXPECT_EQ(target().image_bytes(255, firmware_target::image::sbc, 0x40, 32), first);
  // The array offers 32 bytes but the size argument 5 limits the file block: 0x80 to 0x84 are
  // stored and the sixth byte still reads 0xFF.
  EXPECT_EQ(target().image_bytes(255, firmware_target::image::file, 0x10, 6),
            (std::vector<uint8_t>{0x80, 0x81, 0x82, 0x83, 0x84, 0xFF}));
  EXPECT_EQ(target().commits(255, firmware_target::image::file), 1);
}

TEST_F(firmware_requests, a_wrong_sum_echo_fails_every_try_with_its_own_code_when_the_check_word_asks) {
  const std::vector<uint8_t> block(32, 0x11);
  uint8_t ok = 1;
  mb_write_flash_adr(255, 0, &ok);
  target().wrong_sum_echo = true;

  // Check word 240 does not look at the echo.
  mb_fw_write_buf32(255, 240, 0, block.data(), 31, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(get_num_cs_errors(), 0);

  const size_t before = sim.net.request_count();
  const auto start = std::chrono::steady_clock::now();
  mb_fw_write_buf32(255, 241, 0, block.data(), 31, &ok);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(sim.net.request_count() - before, 8u);
  // One error per rejected echo, not one per block.
  EXPECT_EQ(get_num_cs_errors(), 8);
  EXPECT_EQ(tessaro::last_export_outcome().code, tessaro::kTxFirmwareSum);
  // At least 4960 ms: a wrong echo does not cut the try short.
  EXPECT_GE(took, std::chrono::milliseconds(8 * 620));  // each rejected echo is waited out

  // A new flash address starts the count again.
  target().wrong_sum_echo = false;
  mb_write_flash_adr(255, 0, &ok);
  EXPECT_EQ(get_num_cs_errors(), 0);
}

TEST_F(firmware_requests, the_block_sum_is_the_data_bytes_modulo_256) {
  uint8_t ok = 0;
  const std::vector<uint8_t> ff(32, 0xFF);
  mb_fw_write_buf32(255, 0, 0x100, ff.data(), 31, &ok);
  // 32 times 255 is 8160, or 0x1FE0, of which the low byte E0 is kept.
  EXPECT_EQ(get_fw_checksum_16(), 0x00E0);
  mb_fw_write_buf32_file(255, 0, 0, ff.data(), 31, 0, &ok);
  // A size of 0 leaves no data to add, though the array holds 32 bytes.
  EXPECT_EQ(get_fw_checksum_16(), 0);
  // Bytes past the caller's array are sent (and summed) as 0.
  mb_fw_write_buf32_sbc(255, 0, ff.data(), 1, &ok);
  // The last index 1 gives two bytes of 0xFF, 510 or 0x1FE, and the zeros that fill the rest add
  // nothing.
  EXPECT_EQ(get_fw_checksum_16(), 0x00FE);
  EXPECT_EQ(target().image_bytes(255, firmware_target::image::sbc, 0, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0}));

  // A file block whose frame length would not fit its byte is refused.
  const std::vector<uint8_t> big(243, 1);
  // Starts at 1 so that the refusal has to write the 0. A size of 243 is refused without a frame,
  // 242 is the largest that passes.
  ok = 1;
  EXPECT_TRUE(frames_of([&] { mb_fw_write_buf32_file(255, 0, 0, big.data(), 242, 243, &ok); }).empty());
  EXPECT_EQ(ok, 0);
  mb_fw_write_buf32_file(255, 0, 0, big.data(), 242, 242, &ok);
  EXPECT_EQ(ok, 1);
}

TEST_F(firmware_requests, blocks_run_under_the_firmware_profiles_which_stay_set) {
  struct profile_case {
    int32_t offset;
    uint8_t profile;
  };
  const std::vector<uint8_t> block(32, 1);
  // The blocks at 0x40000 and at 0 run under the long profile, the one 32 bytes further on under
  // the medium. Going back to offset 0 at the end shows that the medium profile does not stick to
  // later blocks.
  for (const auto& c : {profile_case{0x40000, tessaro::kProfileFirmwareLong},
                        profile_case{0x40020, tessaro::kProfileFirmwareMedium},
                        profile_case{0, tessaro::kProfileFirmwareLong}}) {
    SCOPED_TRACE(c.offset);
    uint8_t ok = 0;
    mb_fw_write_buf32(255, 0, c.offset, block.data(), 31, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(port->timeout_profile, c.profile);
  }
  // The blocks leave their profile on the port, so the standard one is put back by hand.
  com_timeouts_std();
}

TEST_F(firmware_requests, a_flash_dump_is_moved_in_blocks_of_128_bytes) {
  std::vector<uint8_t> flash(300);
  for (size_t i = 0; i < flash.size(); ++i) flash[i] = uint8_t(i * 7);
  target().set_dump_bytes(255, 0x1000, flash);
  // Ten bytes longer than the dump and filled with 0xEE, so that a write past the 300th byte
  // shows.
  std::vector<uint8_t> buffer(310, 0xEE);
  uint8_t ok = 0;
  const auto frames = frames_of([&] { ::flash_dump_read_request(255, 0x1000, 300, buffer.data(), &ok); });
  EXPECT_EQ(ok, 1);
  // Offsets 0x1000, 0x1080 and 0x1100 travel low byte first in frame bytes 4 and 5.
  EXPECT_EQ(frames, (std::vector<std::vector<uint8_t>>{read_frame(255, 0xFA10, 0x00, 0x10),
                                                       read_frame(255, 0xFA10, 0x80, 0x10),
                                                       read_frame(255, 0xFA10, 0x00, 0x11)}));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 300), flash);
  EXPECT_EQ(buffer[300], 0xEE);  // 128 + 128 + 44 bytes, not a byte more

  const std::vector<uint8_t> data = counting(130, 1);
  const auto writes = frames_of([&] { ::flash_dump_write_request(255, 0x2000, 130, data.data(), &ok); });
  EXPECT_EQ(ok, 1);
  ASSERT_EQ(writes.size(), 2u);
  // The second block starts at 0x2080 and holds the last two bytes, after a count of 2 spread over
  // four bytes, low byte first.
  EXPECT_EQ(writes[1], write_frame(255, 0xFA10, 0x80, 0x20, {2, 0, 0, 0, 129, 130}));
  EXPECT_EQ(target().dump_bytes(255, 0x2000, 130), data);
  EXPECT_EQ(port->timeout_profile, tessaro::kProfileStandard);

  // A block that fails all its tries ends the transfer.
  sim.net.inject(devsim::fault::silence, 3);
  // The three silences use up the tries of the first block.
  frames_of([&] { ::flash_dump_read_request(255, 0x1000, 300, buffer.data(), &ok); });
  EXPECT_EQ(ok, 0);
}

TEST_F(firmware_requests, a_flash_dump_that_reaches_past_the_16_bit_offsets_is_refused) {
  // Such a range would wrap onto the flash at offset 0 and still report success.
  struct range_case {
    uint32_t offset;
    uint32_t length;
    bool allowed;
  };
  // A range passes when offset plus length is at most 0x10000: 0xFF80 + 0x80 just fits, 0xFFC0 +
  // 0x80 ends 0x40 too far. 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a plain 32-bit sum would let
  // it through.
  const range_case cases[] = {
      {0xFF80, 0x80, true}, {0xFFC0, 0x80, false}, {0x10000, 1, false},
      {0, 0x10001, false},  {0xFFFFFFFFu, 2, false}, {0, 0x10000, true},
  };
  std::vector<uint8_t> buffer(0x10001);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    // Neither 0 nor 1, so the call has to write its verdict.
    uint8_t ok = 0xAA;
    auto read = frames_of([&] { ::flash_dump_read_request(255, c.offset, c.length, buffer.data(), &ok); });
    EXPECT_EQ(ok, c.allowed ? 1 : 0);
    EXPECT_EQ(read.empty(), !c.allowed);
    ok = 0xAA;
    auto write = frames_of([&] { ::flash_dump_write_request(255, c.offset, c.length, buffer.data(), &ok); });
    EXPECT_EQ(ok, c.allowed ? 1 : 0);
    EXPECT_EQ(write.empty(), !c.allowed);
  }
  uint8_t ok = 0xAA;
  EXPECT_TRUE(frames_of([&] { ::flash_dump_read_request(255, 0x100, 0, buffer.data(), &ok); }).empty());
  EXPECT_EQ(ok, 0xAA);  // nothing to move: no request and no verdict
}

TEST_F(firmware_requests, a_file_code_names_its_register_and_parts_travel_in_frame_bytes_4_and_5) {
  struct code_case {
    uint16_t code;
    uint16_t reg;
  };
  // The register is the code minus 0x1000 in 16 bits: 0x1003 gives 0x0003, and 0x0010 wraps to
  // 0xF010.
  for (const auto& c : {code_case{0x1003, 0x0003}, code_case{0x0010, 0xF010}, code_case{0x0FFF, 0xFFFF}}) {
    SCOPED_TRACE(c.code);
    filet_item item{};
    item.file_code = c.code, item.part = 0x0102;
    uint8_t ok = 0;
    const auto frames = frames_of([&] { mb_read_filet_item_ext(255, &item, &ok, 1); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0], read_frame(255, c.reg, 0x02, 0x01));
  }

  // A part written is read back as it was sent.
  filet_item out{};
  out.file_code = 0x0020, out.part = 3, out.parts = 5, out.length = 4;
  out.header[1] = 0x77;
  std::memcpy(out.data, "abcd", 4);
  uint8_t ok = 0;
  mb_write_filet_item(kRelayed, &out, 1, &ok);
  ASSERT_EQ(ok, 1);
  mb_write_filet_item(kRelayed, &out, 0, &ok);  // the alternative function code, also confirmed twice
  ASSERT_EQ(ok, 1);
  filet_item in{};
  in.file_code = 0x0020, in.part = 3;
  mb_read_filet_item_ext(kRelayed, &in, &ok, 10);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(+in.parts, 5);
  EXPECT_EQ(+in.length, 4);
  EXPECT_EQ(+in.header[1], 0x77);
  EXPECT_EQ(0, std::memcmp(in.data, "abcd", 4));

  // Longer than the part's 120 data bytes: refused rather than sending bytes from outside it.
  out.length = 121;
  const auto refused = frames_of([&] { mb_write_filet_item(kRelayed, &out, 1, &ok); });
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(refused.empty());
}

TEST_F(firmware_requests, relayed_file_reads_of_four_tries_or_more_wait_with_the_slow_profile) {
  auto spy = std::make_shared<profile_spy>(0x0500, port);
  sim.net.add_behaviour(spy);
  struct tries_case {
    uint8_t address;
    uint8_t tries;
    uint8_t profile;
  };
  // Both conditions are needed: ten tries at the unit on the port and three tries at a relayed
  // device stay with the standard profile.
  const tries_case cases[] = {
      {255, 10, tessaro::kProfileStandard},
      {kRelayed, 10, tessaro::kProfileSlowAnswer},
      {kRelayed, 3, tessaro::kProfileStandard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.address) * 100 + c.tries);
    filet_item item{};
    item.file_code = 0x1500;  // register 0x0500
    uint8_t ok = 0;
    mb_read_filet_item_ext(c.address, &item, &ok, c.tries);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(spy->take(), std::vector<uint8_t>{c.profile});
    // The slow profile covers the read alone, unlike the firmware profiles, which stay set.
    EXPECT_EQ(port->timeout_profile, tessaro::kProfileStandard);
  }
}

TEST_F(firmware_requests, broadcast_commands_report_the_transaction_outcome) {
  const std::vector<uint8_t> data = counting(128);
  int32_t code = -1, detail = -1;
  // Three exceptions, one for each try, so none of the tries succeeds; their code 4 becomes the
  // detail.
  sim.net.inject(devsim::fault::exception, 3, 4);
  const auto frames = frames_of([&] { mb_write_multi_fw_command(255, data.data(), 127, &code, &detail); });
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(code, tessaro::kTxException);
  EXPECT_EQ(detail, 4);
  // The faults are used up by now, so this one succeeds and overwrites both results with 0.
  mb_write_multi_fw_command2(255, data.data(), 127, &code, &detail);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(detail, 0);
}
