// Requests through the real queue pump, the GUI event loop and the library's
// transaction against the simulated network on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <vector>

#include "base/queue/async_queue_db.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "support/sim_port.h"
#include "tessaro/transport/transaction.h"

using namespace vz;

namespace {

constexpr uint16_t kBlockRegister = 0x0102;
// The length counts bytes: the modem's register is filled with 48 one-byte values, and the same 48
// goes into the read request.
constexpr uint8_t kBlockLength = 48;

// A block read of the unit on the port, made through the library's transaction.
class block_read : public trobot_async_any_modbus_item {
 public:
  block_read(trobot_vodudoduz_parameters* device, int number, std::vector<int>* finish_order)
      : trobot_async_any_modbus_item(device, false), number_(number), finish_order_(finish_order) {}

  QThread* work_thread = nullptr;
  QThread* finish_thread = nullptr;
  uint8_t first_byte = 0;

 protected:
  // The exchange is made within this call, and account() is told whether it succeeded. The thread
  // is noted first, so it is known even when the exchange fails.
  void run() override {
    work_thread = QThread::currentThread();
    const auto out =
        tessaro::device_transaction(255, tessaro::request_template::read(kBlockRegister, kBlockLength, 0));
    // Index 3 is the first data byte, after the address, function and byte count of a Modbus read
    // answer. After a failure first_byte keeps 0, which the test's 0x42 check catches.
    if (out.ok) first_byte = tessaro::request_buffers::instance().answer[3];
    account(out.ok);
  }
  void answer() override {
    finish_thread = QThread::currentThread();
    // A failed request leaves no number, so comparing the list with 0 to 49 checks success as well
    // as order.
    if (ok) finish_order_->push_back(number_);
  }

 private:
  int number_;
  std::vector<int>* finish_order_;
};

}  // namespace

class queue_devsim : public testsupport::library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    reset_device_links();
    async_work_poster() = {};
  }
  // The test body's locals, finish_order among them, are already destroyed here, while the queue
  // lives on. Clearing it keeps leftovers of a failed run out of the next test.
  void TearDown() override {
    get_async_queue()->clear();
    get_async_queue()->busy = false;
    library_test::TearDown();
  }
};

TEST_F(queue_devsim, fifty_requests_complete_on_the_gui_thread_in_order) {
  int argc = 1;
  char name[] = "devices_tests";
  // Qt keeps referring to argc and argv while the application object lives, so they are declared
  // before it.
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  testsupport::sim_port sim;
  sim.net.modem().set_register(kBlockRegister, std::vector<uint8_t>(kBlockLength, 0x42));
  sim.open_in_registry();

  trobots_list list;
  auto* d0 = list.device0();
  d0->active = true;
  d0->type_code = 24;
  std::vector<int> finish_order;
  std::vector<block_read*> items;
  for (int i = 0; i < 50; ++i) {
    // The first argument is the slot, the others go to the constructor. A slot per request gives
    // fifty separate items.
    auto& item = d0->request_in_slot<block_read>(i, i, &finish_order);
    ASSERT_TRUE(item.submit()) << i;
    items.push_back(&item);
  }

  QElapsedTimer waited;
  waited.start();
  // After 20 seconds the loop gives up, and the count check below reports the stalled queue.
  while (get_async_queue()->count() > 0 && waited.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

  ASSERT_EQ(get_async_queue()->count(), 0);
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(finish_order, expected);
  for (const block_read* item : items) {
    EXPECT_EQ(item->work_thread, app.thread());
    EXPECT_EQ(item->finish_thread, app.thread());
    EXPECT_EQ(item->first_byte, 0x42);
    EXPECT_EQ(item->failures, 0);
  }
  // Exactly one network request per item: a repeated exchange would raise the count above 50.
  EXPECT_EQ(sim.net.request_count(), 50u);
  EXPECT_EQ(d0->failed_exchanges, 0);
}
