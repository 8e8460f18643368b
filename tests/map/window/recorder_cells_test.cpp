/*
 * Drives recorder_cells against a scripted device and checks the messages it returns, the writes
 * it sends and the fills it picks. The cells read one recorder_snapshot held by the fake, and the
 * tests also change it directly. An accepted write only marks that snapshot as pending; the switch
 * keeps its old value until the test calls read_back, so a command, its read-back and the next
 * command or refresh have to follow in that order. The look tests mostly need no device, since the
 * look functions take a snapshot and return the fill or background.
 */
#include "map/window/recorder_cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

// The recorder of one mobile beacon as the device would answer: a write waits for its
// read-back until the test delivers it.
class fake_recorder : public recorder_cells_source {
 public:
  // Shared state of the fake: the setters below change it, the tests set its fields by hand, and
  // snapshot() hands out a copy, so the cells see a change only when they ask again.
  recorder_snapshot s;
  bool listed = true;
  std::string refusal;  // non-empty: every write is refused with it
  // Compared as a whole, because on alone does not tell commands apart: a reset gives {false, -1,
  // 0} and the switch turned off gives {false, -1, -1}.
  struct write {
    bool on;
    int32_t mode, bits;
    bool operator==(const write&) const = default;
  };
  // Accepted writes only, in order; a refused one leaves no entry.
  std::vector<write> writes;
  std::vector<std::string> events;

  fake_recorder() {
    s.address = 12;
    s.state_name = "off";
  }
  recorder_snapshot snapshot(recorder_text_fit*) override { return s; }
  bool in_device_list(int32_t) override { return listed; }
  // A refusal returns before anything is recorded, so neither writes nor write_pending changes and
  // only the reason reaches the caller.
  bool set_fusion_block(int32_t, bool on, int32_t mode, int32_t bits, std::string& why) override {
    if (!refusal.empty()) {
      why = refusal;
      return false;
    }
    writes.push_back({on, mode, bits});
    s.write_pending = true;
    return true;
  }
  void set_state(int32_t, int32_t state) override { s.state = state; }
  void arm_start(int32_t) override { s.start_armed = true; }
  void disarm_start(int32_t) override { s.start_armed = false; }
  // An armed start is due only once OFF has really been read back. Armed over a running record it
  // stays false, as switch_on is still true and the OFF write is pending; read_back(false, true)
  // makes it true.
  bool start_due(int32_t) override { return s.start_armed && s.switch_read && !s.switch_on && !s.write_pending; }
  void time_sync_event(const std::string& e) override { events.push_back(e); }
  // The device's read-back of the last write.
  void read_back(bool on, bool manual) {
    s.write_pending = false;
    s.switch_read = true;
    s.switch_on = on;
    s.manual = manual;
  }
};

// The defaults are the usual display times, 5 s for a success and 4 s for a refusal; a message
// that stays for another time passes its own.
recorder_message ok(const std::string& t, int seconds = 5) { return {t, seconds, 0x008000}; }
recorder_message refused(const std::string& t, int seconds = 4) { return {t, seconds, 0xFF0000}; }

// The start takes two writes, {false, 1, 0} from the press and {true, 1, 0} from a later refresh,
// with start_armed carrying the request between them. The state goes 2, 1, 2.
TEST(RecorderCells, AStartOverAnOldRecordWritesOffFirstAndOnWhenOffIsReadBack) {
  fake_recorder dev;
  dev.read_back(true, false);  // an automatic record is on
  dev.s.state = 2;
  recorder_cells cells(dev);

  EXPECT_EQ(cells.start_stop(),
            ok("Recorder start: rovik 12 - stopping the old record first, the fresh one starts on the read-back"));
  EXPECT_EQ(dev.events, std::vector<std::string>{"new record"});
  ASSERT_EQ(dev.writes.size(), 1u);
  EXPECT_EQ(dev.writes[0], (fake_recorder::write{false, 1, 0}));
  EXPECT_TRUE(dev.s.start_armed);
  EXPECT_EQ(dev.s.state, 1);

  // A second press while OFF is still going out is refused.
  EXPECT_EQ(cells.start_stop(), refused("Recorder start: a write is in progress - wait for the read-back"));
  // The refresh does nothing until OFF is read back, then writes ON + manual once.
  std::optional<recorder_message> m;
  cells.refresh(m);
  EXPECT_FALSE(m);
  dev.read_back(false, true);
  cells.refresh(m);
  EXPECT_EQ(m, ok("Recorder start: rovik 12 - OFF read back, ON + manual written; the countdown starts on the read-back"));
  ASSERT_EQ(dev.writes.size(), 2u);
  EXPECT_EQ(dev.writes[1], (fake_recorder::write{true, 1, 0}));
  EXPECT_FALSE(dev.s.start_armed);
  // The state moves on as soon as ON is written, before the device confirms it.
  EXPECT_EQ(dev.s.state, 2);
  dev.read_back(true, true);
  // m still holds the last message, so finding it empty shows that refresh clears it as well as
  // that the start is not written twice.
  cells.refresh(m);
  EXPECT_FALSE(m);
  EXPECT_EQ(dev.writes.size(), 2u);
}

// One cell walks the record through its whole life: each press with 0 takes the next step from the
// current state, and the press with 1 resets. The read_back after each step clears the pending
// write before the next press.
TEST(RecorderCells, ManualRecordStopsDrainsPausesAndResets) {
  fake_recorder dev;
  dev.read_back(true, true);
  dev.s.state = 2;
  // Shown as ~13 s in the messages below: rounded, not cut.
  dev.s.elapsed_s = 12.6;
  dev.s.held_s = 12.6;
  recorder_cells cells(dev);
  bool detach = false;

  EXPECT_EQ(cells.press(recorder_cell::tall, 0, detach),
            ok("Recorder stop: rovik 12 - STOP written, the record (~13 s) is held: click the cell to send, Reset "
               "to discard"));
  EXPECT_EQ(dev.s.state, 7);
  dev.read_back(true, true);
  EXPECT_EQ(cells.press(recorder_cell::tall, 0, detach),
            ok("Recorder drain: rovik 12 - DRAIN written, ~13 s of record go out (click the cell to pause, "
               "right-click to reset)"));
  // Same on and mode as a start; only bits differs, 2 here against 0 there.
  EXPECT_EQ(dev.writes.back(), (fake_recorder::write{true, 1, 2}));
  dev.read_back(true, true);
  dev.s.rows = 340;
  EXPECT_EQ(cells.press(recorder_cell::tall, 0, detach),
            ok("Recorder pause: rovik 12 - the drain pauses at 340 rows; click again to go on, Reset to discard"));
  EXPECT_EQ(dev.s.state, 8);
  dev.read_back(true, true);
  dev.s.drain_measured = true;
  EXPECT_EQ(cells.press(recorder_cell::tall, 1, detach),
            ok("Recorder reset: rovik 12 - OFF written, the drain dies on arrival (340 rows were out)"));
  // It was false from the start, so the true comes from a press.
  EXPECT_TRUE(detach);
  EXPECT_EQ(dev.writes.back(), (fake_recorder::write{false, -1, 0}));
  EXPECT_EQ(dev.s.state, 1);
}

TEST(RecorderCells, RefusalsChangeNothing) {
  struct {
    const char* name;
    void (*setup)(fake_recorder&);
    std::optional<recorder_message> (recorder_cells::*command)();
    // Empty for a pause without a device, which stays silent where the other four commands refuse.
    std::optional<recorder_message> message;
  } cases[] = {
      {"no device start", [](fake_recorder& d) { d.s.address = -1; }, &recorder_cells::start_stop,
       refused("Recorder start: no rovik seen yet")},
      {"no device pause", [](fake_recorder& d) { d.s.address = -1; }, &recorder_cells::pause, std::nullopt},
      {"no device drain", [](fake_recorder& d) { d.s.address = -1; }, &recorder_cells::drain,
       refused("Recorder drain: no rovik seen yet")},
      {"no device reset", [](fake_recorder& d) { d.s.address = -1; }, &recorder_cells::reset,
       refused("Recorder reset: no rovik seen yet")},
      {"no device switch", [](fake_recorder& d) { d.s.address = -1; }, &recorder_cells::toggle_switch,
       refused("Recorder switch: no rovik seen yet")},
      {"not listed", [](fake_recorder& d) { d.listed = false; }, &recorder_cells::start_stop,
       refused("Recorder start: rovik 12 is not in the device list")},
      {"nothing to drain", [](fake_recorder& d) { d.read_back(false, true), d.s.state = 1; }, &recorder_cells::drain,
       refused("Recorder drain: nothing to send (state off) - Start rec, walk, Stop rec, then click the cell", 5)},
      {"switch busy", [](fake_recorder& d) { d.s.write_pending = true; }, &recorder_cells::toggle_switch,
       refused("Recorder switch: write in progress, wait for the read-back")},
      {"device refuses", [](fake_recorder& d) { d.refusal = "device 12 is not active"; }, &recorder_cells::start_stop,
       refused("Recorder start: device 12 is not active")},
  };
  for (auto& c : cases) {
    fake_recorder dev;
    c.setup(dev);
    // Taken after setup, which may itself change the state, as the "nothing to drain" row does.
    const recorder_snapshot before = dev.s;
    recorder_cells cells(dev);
    EXPECT_EQ((cells.*c.command)(), c.message) << c.name;
    EXPECT_TRUE(dev.writes.empty()) << c.name;
    // Holds also for the last row, where the command gets as far as the write and the device turns
    // it down.
    EXPECT_EQ(dev.s.state, before.state) << c.name;
  }
}

TEST(RecorderCells, SwitchWritesTheOppositeOfTheReadBackAndATimedOutWriteNoLongerBlocks) {
  fake_recorder dev;
  recorder_cells cells(dev);
  // Nothing has been read back yet, and the press then writes ON.
  EXPECT_EQ(cells.toggle_switch(), ok("Recorder switch: writing ON to rovik 12 (the cell shows the read-back)", 4));
  dev.s.write_timed_out = true;
  dev.read_back(true, false);
  // read_back has just cleared the mark, so it is set again: pending together with timed out is
  // the case wanted here, as pending alone is refused.
  dev.s.write_pending = true;
  EXPECT_EQ(cells.toggle_switch(), ok("Recorder switch: writing OFF to rovik 12 (the cell shows the read-back)", 4));
  EXPECT_EQ(dev.writes.back(), (fake_recorder::write{false, -1, -1}));
}

TEST(RecorderCells, TallCellInAutomaticModeIgnoresPressesAndLeavesThePopup) {
  fake_recorder dev;
  dev.read_back(true, false);
  dev.s.state = 2;
  recorder_cells cells(dev);
  // Starts as true so that the false below proves press sets it even when it ignores the click.
  bool detach = true;
  EXPECT_FALSE(cells.press(recorder_cell::tall, 1, detach));
  EXPECT_FALSE(detach);
  EXPECT_TRUE(dev.writes.empty());
}

TEST(RecorderCellLooks, FillsFollowTheRecorder) {
  recorder_snapshot none;
  none.switch_caption = "Rec: none";
  EXPECT_TRUE(recorder_cells::switch_look(none).background);
  EXPECT_TRUE(recorder_cells::start_stop_look(none).background);

  // The flags after state are, in order: read, on, pending, timed out, manual.
  auto snap = [](int state, bool read, bool on, bool pending, bool timed_out, bool manual) {
    recorder_snapshot s;
    s.address = 1, s.state = state, s.switch_read = read, s.switch_on = on, s.write_pending = pending;
    s.write_timed_out = timed_out, s.manual = manual;
    return s;
  };
  struct {
    const char* name;
    recorder_snapshot s;
    // The rows also fix which condition wins: a timed-out write is still pending yet shows red,
    // not amber, and a live manual record shows red although its switch reads on.
    uint32_t fill;
  } switch_cases[] = {
      {"read on", snap(0, true, true, false, false, false), recorder_cells::kGreen},
      {"read off", snap(0, true, false, false, false, false), recorder_cells::kGrey},
      {"pending", snap(0, false, false, true, false, false), recorder_cells::kAmber},
      {"timed out", snap(0, false, false, true, true, false), recorder_cells::kRed},
      {"manual idle", snap(1, true, false, false, false, true), recorder_cells::kGrey},
      {"manual live", snap(7, true, true, false, false, true), recorder_cells::kRed},
  };
  for (auto& c : switch_cases) EXPECT_EQ(recorder_cells::switch_look(c.s).fill, c.fill) << c.name;

  // One snapshot is changed step by step from here to the end of the test, so each check depends
  // on the assignments before it.
  recorder_snapshot rec = snap(2, true, true, false, false, true);
  EXPECT_EQ(recorder_cells::tall_look(rec).fill, recorder_cells::kGreen);
  rec.blink = true;
  EXPECT_EQ(recorder_cells::tall_look(rec).fill, recorder_cells::kLightGreen);
  EXPECT_FALSE(recorder_cells::tall_look(rec).progress);
  EXPECT_EQ(recorder_cells::start_stop_look(rec).fill, recorder_cells::kAmber);
  rec.manual = false;
  rec.progress = 0.4;
  EXPECT_EQ(recorder_cells::tall_look(rec).progress, 0.4);
  struct {
    int state;
    uint32_t fill;
  } tall[] = {{1, recorder_cells::kGrey},  {3, recorder_cells::kAmber},  {4, recorder_cells::kRed},
              {5, recorder_cells::kAmber}, {6, recorder_cells::kGreen},  {7, recorder_cells::kAmber},
              {8, recorder_cells::kOrange}};
  for (auto c : tall) {
    // blink is still true and manual false from above, and no fill is lightened by it: state 6
    // gives plain green.
    rec.state = c.state;
    EXPECT_EQ(recorder_cells::tall_look(rec).fill, c.fill) << c.state;
  }
  // State 0 falls back to the background even though the snapshot has an address and a switch that
  // reads on.
  rec.state = 0;
  EXPECT_TRUE(recorder_cells::tall_look(rec).background);
}

TEST(RecorderCellLooks, TheRefreshAsksForARepaintOnlyWhenTheCellsChange) {
  fake_recorder dev;
  dev.read_back(true, true);
  dev.s.state = 2;
  recorder_cells cells(dev);
  std::optional<recorder_message> m;
  // The first refresh has no earlier look to compare with and asks for a repaint; the second finds
  // the same look and does not.
  EXPECT_TRUE(cells.refresh(m));
  EXPECT_FALSE(cells.refresh(m));
  dev.s.blink = true;  // recording in manual mode blinks
  EXPECT_TRUE(cells.refresh(m));
  // blink is still set, but without manual it no longer counts, so the cell changes once here and
  // clearing blink afterwards changes nothing.
  dev.s.manual = false;
  EXPECT_TRUE(cells.refresh(m));
  dev.s.blink = false;  // no blink outside a manual record
  EXPECT_FALSE(cells.refresh(m));
}

}  // namespace
}  // namespace vz
