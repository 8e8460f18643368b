/*
 * Writes icon and device files into a temporary folder, reads them back and compares both the
 * exact text and the parsed fields. The round trips go through the writer first and then the
 * reader, so a change of key name, order or spacing shows up in the text before the values are
 * checked. Other tests put hand-made text on disk to pin defaults, limits and refusals. Readers
 * return false and fill the error string when they refuse a file.
 */
#include "map/files/rovik_icon_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace {

// The unnamed stream closes at the end of the statement, so the text is on disk before a reader
// opens the file. Binary mode keeps "\r\n" and "\n" exactly as the tests spell them on every
// platform.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(RovikIconFiles, IconFileRoundTripInKeyOrder) {
  testsupport::temp_folder dir;
  const vz::rovik_icon_record r{"truck.png", 140, 30, 10, 20, 110, 25};
  std::string error;
  ASSERT_TRUE(vz::write_rovik_icon_file(dir.file("truck.mif"), r, error)) << error;
  EXPECT_EQ(testsupport::read_file(dir.file("truck.mif")),
            "Image_file= truck.png\nScale= 140\nTransparency= 30\nB1_X= 10\nB1_Y= 20\nB2_X= 110\nB2_Y= 25\n");
  vz::rovik_icon_record back;
  ASSERT_TRUE(vz::read_rovik_icon_file(dir.file("truck.mif"), back, error)) << error;
  EXPECT_EQ(back.image_file, "truck.png");
  EXPECT_EQ(back.scale, 140);
  EXPECT_EQ(back.transparency, 30);
  EXPECT_EQ(back.b1_x, 10);
  EXPECT_EQ(back.b1_y, 20);
  EXPECT_EQ(back.b2_x, 110);
  EXPECT_EQ(back.b2_y, 25);
}

TEST(RovikIconFiles, IconFileKeysWithoutCaseMissingValuesDefaultAndLimitsHold) {
  testsupport::temp_folder dir;
  // Mixed-case keys, padding around the name and "\r\n" endings must all be tolerated.
  // Transparency 250 comes back as 100, its upper limit, while the unreadable scale falls back to
  // 100 as its default. The three coordinates that have no line read as -1.
  write(dir.file("a.mif"), "image_FILE=   cart.bmp  \r\nTRANSPARENCY= 250\r\nb2_x= 7\r\nScale= x\r\n");
  vz::rovik_icon_record r;
  std::string error;
  ASSERT_TRUE(vz::read_rovik_icon_file(dir.file("a.mif"), r, error)) << error;
  EXPECT_EQ(r.image_file, "cart.bmp");
  EXPECT_EQ(r.scale, 100);  // not a number
  EXPECT_EQ(r.transparency, 100);
  EXPECT_EQ(r.b1_x, -1);
  EXPECT_EQ(r.b1_y, -1);
  EXPECT_EQ(r.b2_x, 7);
  EXPECT_EQ(r.b2_y, -1);
}

struct refused_case {
  const char* name;
  const char* text;  // nullptr: no file
  const char* reason;
};

TEST(RovikIconFiles, MalformedIconAndDeviceFilesAreRefusedWithTheirReason) {
  const refused_case icons[] = {
      {"missing file", nullptr, "File not found"},
      {"no picture key", "Scale= 100\n", "No picture named"},
      {"empty picture name", "Image_file=   \n", "No picture named"},
      {"picture in a parent folder", "Image_file= ../../etc/passwd\n", "outside the icons folder"},
      {"absolute picture path", "Image_file= /tmp/x.png\n", "outside the icons folder"},
      {"backslash path", "Image_file= ..\\x.png\n", "outside the icons folder"},
      {"dot-dot only", "Image_file= ..\n", "outside the icons folder"},
  };
  const refused_case devices[] = {
      {"missing file", nullptr, "File not found"},
      {"no icon key", "B1= 5\nB2= 7\n", "No icon file named"},
      {"empty icon name", "Icon_file= \nB1= 5\n", "No icon file named"},
      {"icon in another folder", "Icon_file= sub/a.mif\n", "outside the icons folder"},
  };
  for (const auto& c : icons) {
    testsupport::temp_folder dir;
    if (c.text) write(dir.file("f.mif"), c.text);
    vz::rovik_icon_record r;
    // A name set beforehand shows whether a refused read touches the caller's record: it must
    // still be there afterwards.
    r.image_file = "kept.png";
    std::string error;
    EXPECT_FALSE(vz::read_rovik_icon_file(dir.file("f.mif"), r, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(r.image_file, "kept.png") << c.name;
  }
  for (const auto& c : devices) {
    testsupport::temp_folder dir;
    if (c.text) write(dir.file("5.ini"), c.text);
    vz::rovik_device_record r;
    std::string error;
    EXPECT_FALSE(vz::read_rovik_device_file(dir.file("5.ini"), r, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(RovikIconFiles, DeviceFileRoundTripAndMissingAddressesReadAsNone) {
  testsupport::temp_folder dir;
  std::string error;
  ASSERT_TRUE(vz::write_rovik_device_file(dir.file("12.ini"), {"pair.mif", 12, 40}, error));
  EXPECT_EQ(testsupport::read_file(dir.file("12.ini")), "Icon_file= pair.mif\nB1= 12\nB2= 40\n");
  vz::rovik_device_record r;
  ASSERT_TRUE(vz::read_rovik_device_file(dir.file("12.ini"), r, error)) << error;
  EXPECT_EQ(r.icon_file, "pair.mif");
  EXPECT_EQ(r.b1, 12);
  EXPECT_EQ(r.b2, 40);
  // The record still holds 12 and 40 from the file before, so reading 255 here proves that absent
  // addresses are reset and not left over.
  write(dir.file("13.ini"), "ICON_FILE= solo.mif\n");
  ASSERT_TRUE(vz::read_rovik_device_file(dir.file("13.ini"), r, error)) << error;
  EXPECT_EQ(r.b1, 255);
  EXPECT_EQ(r.b2, 255);
}

TEST(RovikIconFiles, OnlyBareNamesStayInTheFolder) {
  EXPECT_EQ(vz::file_in_folder("/icons/", "a.png"), "/icons/a.png");
  // An empty string is the refusal, so callers must test for it before opening the path. Both
  // slash directions are refused whatever the platform, and so is a name with a line break.
  for (const char* bad : {"", ".", "..", "a/b.png", "/a.png", "..\\a.png", "a\nb"})
    EXPECT_EQ(vz::file_in_folder("/icons/", bad), "") << bad;
}

}  // namespace
