// The BER/PER window off screen over the simulated network: the modem's state answers,
// read through the library, bring their counters to the window while it shows (and only
// the modem's); a save clears the modem's counters with a map erase and tells where the
// line went; the packet size goes to the modem's threshold row; and the saved picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "bench/perr_berr/perr_berr_list.h"
#include "bench/perr_berr/window/radio_perr_berr_form.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "tests/bench/perr_berr/counters_block.h"
#include "tools/devsim/live_state.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

using testsupport::counters_block;

}  // namespace

class perr_berr_form_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    form = std::make_unique<Tradio_perr_berr_form>(devices);
    link = std::make_unique<perr_berr_bench_link>([this] { return form.get(); });
    link->listen(device_events());
  }
  void TearDown() override {
    reset_device_events();
    link.reset();
    form.reset();
    network_test::TearDown();
  }
  // A state answer of a device with these counters, read through the library.
  void state_answer(trobot_vodudoduz_parameters& d, const std::vector<uint8_t>& block) {
    devsim::sim_device* sim_device = d.is_device0() ? &sim.net.modem() : sim.net.device(d.radio_address);
    sim_device->set_register(proto::kRegState, block);
    d.request<trobot_async_read_state_data>().start_mode(0);
    drain();
  }
  std::string shown(QLineEdit* e) const { return e->text().toStdString(); }

  perr_berr_list_devices devices{&list};
  std::unique_ptr<Tradio_perr_berr_form> form;
  std::unique_ptr<perr_berr_bench_link> link;
};

TEST_F(perr_berr_form_test, the_modems_state_answers_fill_the_window_while_it_shows) {
  state_answer(*d0, counters_block(1, 0, 40000, 4));
  EXPECT_EQ(shown(form->total_bits_edit), "0");  // hidden: nothing taken

  form->show_window();
  EXPECT_EQ(shown(form->berr_edit), "0");
  state_answer(*d0, counters_block(0, 0, 0, 0));
  EXPECT_EQ(shown(form->berr_edit), "n/a");
  EXPECT_EQ(shown(form->perr_edit), "n/a");

  state_answer(*d0, counters_block(1, 2, 40000, 4));
  EXPECT_EQ(shown(form->total_bits_edit), "40000");
  EXPECT_EQ(shown(form->error_bits_edit), "4");
  EXPECT_EQ(shown(form->berr_edit), "0.0");
  EXPECT_EQ(shown(form->total_packers_edit), "50");
  EXPECT_EQ(shown(form->error_packets_edit), "1");
  EXPECT_EQ(shown(form->skipped_packets_edit), "2");
  EXPECT_EQ(shown(form->perr_edit), "5.8");

  // A beacon's answer is no part of the modem's counters.
  trobot_vodudoduz_parameters* beacon = confirmed(5, 30);
  state_answer(*beacon, counters_block(9, 9, 99999, 99));
  EXPECT_EQ(shown(form->total_bits_edit), "40000");
  testsupport::save_doc_picture(*form, "perr_berr_window.png");
}

TEST_F(perr_berr_form_test, a_save_erases_the_modems_counters_and_tells_where_the_line_went) {
  form->show_window();
  const size_t before = sim.net.request_count();
  state_answer(*d0, counters_block(0, 0, 80800, 0));
  std::vector<uint8_t> codes;
  for (const auto& rq : seen(proto::kRegMisc, before))
    if (rq.data.size() > 4) codes.push_back(rq.data[4]);  // after the 32-bit guard
  EXPECT_EQ(codes, std::vector<uint8_t>{6});
  EXPECT_TRUE(form->csv_label->text().startsWith("Saved to ")) << form->csv_label->text().toStdString();
  EXPECT_TRUE(form->csv_label->text().endsWith("_perr_berr.csv"));
}

TEST_F(perr_berr_form_test, a_confirmed_packet_size_goes_to_the_modems_threshold_row) {
  d0->rows.tracking_quality_threshold->set_value(10);
  form->show_window();
  form->packet_size_edit->setText("64");
  form->packet_size_wrap().apply();
  EXPECT_EQ(form->test().packet_size, 64);
  EXPECT_EQ(d0->rows.tracking_quality_threshold->value(), 64);
}

// devsim's modem in its radio test: the counters of its state answers, read through the
// program's request, fill the window and give the rates. The modem's threshold row holds
// no packet size (0): the edit keeps its 100 instead of showing 0. The clear button's map
// erase starts the modem's counters anew.
TEST_F(perr_berr_form_test, the_counters_of_devsims_radio_test_fill_the_window) {
  devsim::live_state& modem = devsim::add_live_state(sim.net);
  modem.set_radio_test(true);
  // The modem's router block as a fresh modem holds it: its threshold byte 0.
  network_record_rows rows_link;
  testsupport::plugged<record_rows_link> answers_reach_rows(device_links().rows, rows_link);
  ASSERT_TRUE(read_router_params(*d0));
  drain();
  ASSERT_EQ(d0->rows.tracking_quality_threshold->value(), 0);
  form->show_window();
  form->Timer1Timer();
  EXPECT_EQ(shown(form->packet_size_edit), "100");
  EXPECT_EQ(form->test().packet_size, 100);

  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // test packets arrive
  d0->request<trobot_async_read_state_data>().start_mode(0);
  drain();
  const perr_berr_figures& f = form->test().figures;
  ASSERT_GT(f.counters.bits, 0u);
  EXPECT_EQ(f.counters.bits % 800, 0u) << "whole packets of 100 bytes";
  EXPECT_EQ(shown(form->total_bits_edit), std::to_string(f.counters.bits));
  EXPECT_EQ(shown(form->total_packers_edit), std::to_string(f.counters.bits / 800));
  EXPECT_EQ(f.counters.error_bits, f.counters.bits / 2000);
  ASSERT_TRUE(f.ber.has_value());
  EXPECT_EQ(shown(form->berr_edit), perr_berr_rate_text(f.ber, 1));

  form->clear_button->click();
  drain();
  EXPECT_EQ(modem.radio_test_clears(), 1) << "the map erase cleared the modem's counters";
}
