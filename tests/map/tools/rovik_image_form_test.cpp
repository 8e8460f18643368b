// The picture editor of mobile beacons offscreen, driven by clicks: a picture loaded through
// the dialog and copied into the icons folder, anchors placed and dragged on the preview,
// the setting saved as an icon file and device files and read back as at start-up, and the
// failures that leave the editor as it was.
#include "map/tools/rovik_image_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/tools/input_box_form.h"
#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "map/files/rovik_icon_files.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

struct editor_links : rovik_image_form_links {
  std::string folder;
  std::string chosen;
  std::set<int32_t> devices{5, 9};
  int redraws = 0;
  std::string icons_folder() override { return folder; }
  std::optional<std::string> choose_picture(const std::string&) override { return chosen; }
  bool device_exists(int32_t a) override { return devices.count(a) > 0; }
  uint32_t map_background() override { return 0xFFE0E0E0; }
  void redraw_map() override { ++redraws; }
};

class RovikImageForm : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    links.folder = icons.path() + "/";
    // A 100 × 50 picture elsewhere: white with a red square in the middle.
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 20; y < 30; ++y)
      for (int x = 45; x < 55; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
    links.chosen = elsewhere.file("cart.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(links.chosen)));
    message_box_hook() = [this](const std::string& text, int, int) {
      messages.push_back(text);
      return res_ok;
    };
    dialogs_enabled_source() = [] { return true; };
    form = std::make_unique<Trovik_image_form>(store, links);
  }
  void TearDown() override {
    form.reset();
    message_box_hook() = nullptr;
    dialogs_enabled_source() = nullptr;
  }
  // A click on the preview at picture pixel (x, y) at the current zoom, after the pointer
  // moved there.
  void click_preview_at(int x, int y) {
    const double zoom = form->preview_zoom();
    const QPoint at(int(x * zoom), int(y * zoom));
    QTest::mouseMove(form->rovik_image, at);
    QMouseEvent move(QEvent::MouseMove, at, form->rovik_image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form->rovik_image, &move);
    QTest::mouseClick(form->rovik_image, Qt::LeftButton, Qt::NoModifier, at);
  }
  void answer_icon_name(const std::string& name) {
    Tinputbox_adv_form& box = form->input_box();
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.windowTitle().toStdString(), "Enter icon name");
    box.text_edit->setText(QString::fromStdString(name));
    QTest::mouseClick(box.ok_button, Qt::LeftButton);
  }
  std::string file(const std::string& name) { return testsupport::read_file(icons.file(name)); }

  testsupport::temp_folder icons, elsewhere;
  editor_links links;
  rovik_picture_store store;
  std::vector<std::string> messages;
  std::unique_ptr<Trovik_image_form> form;
};

TEST_F(RovikImageForm, PairCaptionsPutTheSmallerAddressFirstAndASingleBeaconHasOnePlaceButton) {
  form->open_for_devices(9, 5);
  EXPECT_EQ(form->windowTitle().toStdString(), "Icon for paired beacons n5/n9");
  EXPECT_EQ(form->place_beacon1_button->text().toStdString(), "Place beacon n5");
  EXPECT_EQ(form->place_beacon2_button->text().toStdString(), "Place beacon n9");
  EXPECT_TRUE(form->place_beacon2_button->isVisible());
  EXPECT_EQ(store.edited, &form->image_context());
  form->open_for_devices(5, 255);
  EXPECT_EQ(form->windowTitle().toStdString(), "Icon for beacon n5");
  EXPECT_FALSE(form->place_beacon2_button->isVisible());
  form->close();
  EXPECT_EQ(store.edited, nullptr);  // the map shows the devices' own again
}

TEST_F(RovikImageForm, LoadPlaceSaveAndReadBackAsAtStartUp) {
  form->open_for_devices(5, 9);
  EXPECT_FALSE(form->place_beacon1_button->isEnabled());  // nothing to place on yet
  QTest::mouseClick(form->load_image_button, Qt::LeftButton);
  ASSERT_TRUE(form->has_preview());
  EXPECT_TRUE(std::filesystem::exists(icons.file("cart.png")));  // copied into the icons folder
  EXPECT_EQ(form->image_context().image_file_name, "cart.png");
  EXPECT_EQ(form->preview().size(), QSize(100, 50));
  EXPECT_TRUE(form->changed());

  // Scale 200: the preview doubles and clicks are taken back to picture pixels.
  form->scale_edit->setText("200");
  form->scale_wrap->apply();
  ASSERT_EQ(form->preview().size(), QSize(200, 100));
  QTest::mouseClick(form->place_beacon1_button, Qt::LeftButton);
  EXPECT_EQ(form->placing(), 1);
  EXPECT_FALSE(form->place_beacon2_button->isEnabled());
  click_preview_at(10, 25);
  EXPECT_EQ(form->placing(), 0);
  QTest::mouseClick(form->place_beacon2_button, Qt::LeftButton);
  click_preview_at(90, 25);
  EXPECT_EQ(form->image_context().anchor1_x, 10);
  EXPECT_EQ(form->image_context().anchor1_y, 25);
  EXPECT_EQ(form->image_context().anchor2_x, 90);
  // The anchor is drawn as a blue disc on the preview.
  EXPECT_EQ(form->preview().pixel(180, 50 + 12) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(form->preview().pixel(180, 50 + 17) & 0xFFFFFF, 0xFFFFFFu);

  // A drag from within 16 pixels of anchor 2 moves it.
  const QPoint from(180 + 10, 50), to(170, 60);
  QTest::mousePress(form->rovik_image, Qt::LeftButton, Qt::NoModifier, from);
  EXPECT_EQ(form->placing(), 2);
  QMouseEvent move(QEvent::MouseMove, to, form->rovik_image->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(form->rovik_image, &move);
  QTest::mouseRelease(form->rovik_image, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_EQ(form->placing(), 0);
  EXPECT_EQ(form->image_context().anchor2_x, 85);
  EXPECT_EQ(form->image_context().anchor2_y, 30);

  QTest::mouseClick(form->save_button, Qt::LeftButton);
  // Both devices show the picture at once; the icon name is asked without waiting.
  ASSERT_NE(store.picture_of(5), nullptr);
  ASSERT_NE(store.picture_of(9), nullptr);
  EXPECT_EQ(store.picture_of(9)->anchor2_x, 85);
  answer_icon_name("cart icon");
  EXPECT_EQ(file("cart icon.mif"),
            "Image_file= cart.png\nScale= 200\nTransparency= 50\nB1_X= 10\nB1_Y= 25\nB2_X= 85\nB2_Y= 30\n");
  // The device files name the icon file just saved, not the name known before it.
  EXPECT_EQ(file("5.ini"), "Icon_file= cart icon.mif\nB1= 5\nB2= 9\n");
  EXPECT_EQ(file("9.ini"), "Icon_file= cart icon.mif\nB1= 5\nB2= 9\n");
  EXPECT_EQ(store.picture_of(5)->icon_file_name, "cart icon.mif");
  EXPECT_TRUE(messages.empty());

  // At the next start a fresh editor reads the device file and its icon file.
  rovik_picture_store started;
  Trovik_image_form fresh(started, links);
  ASSERT_TRUE(fresh.read_device_icon_file(9));
  const trovik_image_context& c = fresh.image_context();
  EXPECT_EQ(c.first_address, 5);
  EXPECT_EQ(c.second_address, 9);
  EXPECT_EQ(c.scale, 200);
  EXPECT_EQ(c.anchor1_x, 10);
  EXPECT_EQ(c.anchor2_y, 30);
  EXPECT_EQ(c.bitmap().size(), QSize(100, 50));
  EXPECT_EQ(c.transparent_colour, 0xFFFFFFu);  // the picture's white ground
  EXPECT_EQ(fresh.scale_wrap->value(), 200);
}

TEST_F(RovikImageForm, RemovingAndSavingDeletesBothDeviceFilesAndPictures) {
  form->open_for_devices(5, 9);
  QTest::mouseClick(form->load_image_button, Qt::LeftButton);
  form->save();
  answer_icon_name("c");
  ASSERT_TRUE(std::filesystem::exists(icons.file("5.ini")));
  ASSERT_NE(store.picture_of(5), nullptr);
  QTest::mouseClick(form->remove_image_button, Qt::LeftButton);
  EXPECT_FALSE(form->has_preview());
  EXPECT_FALSE(form->remove_image_button->isEnabled());
  QTest::mouseClick(form->save_and_close_button, Qt::LeftButton);
  EXPECT_FALSE(form->input_box().isVisible());  // nothing to name
  EXPECT_FALSE(std::filesystem::exists(icons.file("5.ini")));
  EXPECT_FALSE(std::filesystem::exists(icons.file("9.ini")));
  EXPECT_EQ(store.picture_of(5), nullptr);
  EXPECT_EQ(store.picture_of(9), nullptr);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(RovikImageForm, FailuresLeaveTheEditorAsItWas) {
  form->open_for_devices(5, 255);
  ASSERT_TRUE(form->load_file(links.chosen, false));
  const auto before = form->image_context().image_file_name;

  ASSERT_FALSE(form->load_file(elsewhere.file("missing.png"), false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "File not found: " + elsewhere.file("missing.png"));

  // An icon file whose picture is missing, one that names no picture, one that points out of
  // the icons folder, a file that is no picture.
  std::ofstream(icons.file("lost.mif")) << "Image_file= gone.png\n";
  std::ofstream(icons.file("empty.mif")) << "Scale= 120\n";
  std::ofstream(icons.file("escape.mif")) << "Image_file= ../cart.png\n";
  std::ofstream(icons.file("junk.png")) << "not a picture";
  EXPECT_FALSE(form->load_file(icons.file("lost.mif"), false));
  EXPECT_EQ(messages.back(), "File not found: " + links.folder + "gone.png");
  EXPECT_FALSE(form->load_file(icons.file("empty.mif"), false));
  EXPECT_FALSE(form->load_file(icons.file("escape.mif"), false));
  EXPECT_NE(messages.back().find("outside the icons folder"), std::string::npos);
  EXPECT_FALSE(form->load_file(icons.file("junk.png"), false));
  EXPECT_EQ(messages.size(), 5u);
  EXPECT_EQ(form->image_context().image_file_name, before);
  EXPECT_TRUE(form->has_preview());
  EXPECT_EQ(form->image_context().scale, 100);

  // A device file naming a missing icon file, or none: no picture, and no message.
  std::ofstream(icons.file("5.ini")) << "Icon_file= nowhere.mif\nB1= 5\n";
  std::ofstream(icons.file("9.ini")) << "B1= 9\n";
  EXPECT_FALSE(form->read_device_icon_file(5));
  EXPECT_FALSE(form->read_device_icon_file(9));
  EXPECT_FALSE(form->read_device_icon_file(12));
  EXPECT_EQ(messages.size(), 5u);

  // An icon name that would leave the folder is refused; nothing is written.
  form->transparency_edit->setText("40");
  form->transparency_wrap->apply();
  ASSERT_TRUE(form->changed());
  form->save();
  answer_icon_name("../../x");
  EXPECT_NE(messages.back().find("Not a file name"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(icons.path() + "/../../x.mif"));
}

}  // namespace
}  // namespace vz
