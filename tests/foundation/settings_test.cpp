#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;

TEST(Settings, ValuesRoundTripThroughAPlainTextFile) {
  testsupport::ScopedHome home;
  SaveSetting("Roland\\Velunor", "Settings", "SCSIBufferSize", "65536");
  SaveSetting("Roland\\Velunor", "Settings", "Odd", "a=b\\c\nline [x]");
  EXPECT_EQ(GetSetting("Roland\\Velunor", "Settings", "SCSIBufferSize", "32768"), "65536");
  EXPECT_EQ(GetSetting("Roland\\Velunor", "settings", "scsibuffersize", "32768"), "65536");  // no case
  EXPECT_EQ(GetSetting("Roland\\Velunor", "Settings", "Odd", ""), "a=b\\c\nline [x]");
  const std::string text = testsupport::ReadText(SettingsFileFor("Roland\\Velunor"));
  EXPECT_NE(text.find("SCSIBufferSize=65536"), std::string::npos);
  // A second process reads the same plain file.
  auto r = testsupport::Run({"cat", SettingsFileFor("Roland\\Velunor").string()});
  EXPECT_NE(r.out.find("[Settings]"), std::string::npos);
}

TEST(Settings, MissingValuesGiveTheDefaultAndWriteNoLogLine) {
  testsupport::ScopedHome home;
  EXPECT_EQ(GetSetting("Roland\\Velunor", "Nowhere", "X", "dflt"), "dflt");
  SaveSetting("Roland\\Velunor", "Settings", "A", "1");
  EXPECT_EQ(GetSetting("Roland\\Velunor", "Settings", "B", "7"), "7");
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST(Settings, EmptyPartsRaiseTheirNumberedErrors) {
  testsupport::ScopedHome home;
  struct Case { std::string root, section, name; int32_t number; const char* text; } cases[] = {
      {"   ", "Settings", "X", kErrEmptyRoot, "AppName may not be empty"},
      {"Roland\\Velunor", "", "X", kErrEmptySection, "Section may not be empty"},
      {"Roland\\Velunor", "Settings", " ", kErrEmptyName, "Key may not be empty"},
  };
  for (const auto& c : cases) {
    try {
      SaveSetting(c.root, c.section, c.name, "v");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_EQ(e.description(), c.text);
    }
  }
  EXPECT_THROW(GetSetting(" ", "Settings", "X", ""), Error);
}

TEST(Settings, SetupMarkerEmptyValuesAndDeletes) {
  testsupport::ScopedHome home;
  SaveSetting(SettingsRoot(), "Setup", "Path", std::string(kNotSetMarker));
  EXPECT_EQ(GetSetupSetting("Path", "d"), "");
  EXPECT_EQ(GetSetupSetting("Other", "d"), "d");
  SaveSetting(SettingsRoot(), "Settings", "Empty", "");
  EXPECT_EQ(GetSetting(SettingsRoot(), "Settings", "Empty", "0"), "");

  SaveSetting(SettingsRoot(), "Images", "A", "1");
  SaveSetting(SettingsRoot(), "Images\\Sub", "B", "2");
  SaveSetting(SettingsRoot(), "Images\\Sub\\Deeper", "C", "3");
  SaveSetting(SettingsRoot(), "ImagesOther", "D", "4");
  DeleteSettingsSection(SettingsRoot(), "Images");
  EXPECT_EQ(GetSetting(SettingsRoot(), "Images\\Sub\\Deeper", "C", "gone"), "gone");
  EXPECT_EQ(GetSetting(SettingsRoot(), "ImagesOther", "D", ""), "4");

  DeleteSettingValue(SettingsRoot(), "ImagesOther", "D");
  EXPECT_EQ(GetSetting(SettingsRoot(), "ImagesOther", "D", "gone"), "gone");
}

TEST(Settings, GetAllSettingsListsTrimmedValuesAndEndsWithTheEndRow) {
  testsupport::ScopedHome home;
  auto rows = GetAllSettings(SettingsRoot(), "Kurzweil Drives");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, kSettingsEndRow);

  SaveSetting(SettingsRoot(), "Images", "Initialize", "x");
  SaveSetting(SettingsRoot(), "Images", "Image1", "  /img/a.img  ");
  SaveSetting(SettingsRoot(), "Images", "Image2", "/img/b.img");
  rows = GetAllSettings(SettingsRoot(), "Images");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], SettingsRow("Image1", "/img/a.img"));
  EXPECT_EQ(rows[1], SettingsRow("Image2", "/img/b.img"));
  EXPECT_EQ(rows[2].first, kSettingsEndRow);
}

TEST(Settings, MachineStoreIsReadOnlyAndSeparate) {
  testsupport::ScopedHome home;
  testsupport::TempDir machine;
  setenv("VELUNOR_MACHINE_SETTINGS", machine.path().c_str(), 1);
  testsupport::WriteText(machine / "Roland.Velunor.ini", "[Settings]\nTestMode=1\n");
  EXPECT_EQ(GetSetting(SettingsRoot(), "Settings", "TestMode", "0", Hive::LocalMachine), "1");
  EXPECT_EQ(GetSetting(SettingsRoot(), "Settings", "TestMode", "0"), "0");
  unsetenv("VELUNOR_MACHINE_SETTINGS");
}

TEST(Settings, NumericOptions) {
  testsupport::ScopedHome home;
  SaveOption("SCSIBufferSize", "65536");
  SaveOption("Flag", "True");
  SaveOption("Junk", "abc");
  EXPECT_EQ(GetOptionInt("SCSIBufferSize", 32768), 65536);
  EXPECT_EQ(GetOptionInt("Missing", 32768), 32768);
  EXPECT_EQ(GetOptionInt("Junk", 5), 5);
  EXPECT_TRUE(GetOptionBool("Flag", false));
}

// A read after another writer's change sees the new value, however the file was changed: replaced with a
// file of the same size and the same modification time (another process's temp-and-rename), edited in
// place, or deleted.
TEST(Settings, ReadsSeeEveryChangeOfAnotherWriter) {
  testsupport::ScopedHome home;
  namespace fs = std::filesystem;
  SaveSetting(SettingsRoot(), "Settings", "Mode", "1");
  const fs::path file = SettingsFileFor(SettingsRoot());
  ASSERT_EQ(GetOption("Mode", "x"), "1");  // parsed and kept
  const auto stamp = fs::last_write_time(file);

  // Replaced: same length, same time, another file.
  const fs::path other = file.string() + ".other";
  testsupport::WriteText(other, "[Settings]\nMode=2\n");
  ASSERT_EQ(fs::file_size(other), fs::file_size(file));
  fs::last_write_time(other, stamp);
  fs::rename(other, file);
  EXPECT_EQ(GetOption("Mode", "x"), "2");

  // Edited in place (the same file), to another length.
  {
    std::ofstream edit(file, std::ios::binary | std::ios::trunc);
    edit << "[Settings]\nMode=three\n";
  }
  EXPECT_EQ(GetOption("Mode", "x"), "three");

  // Our own write is seen at once, and so is a delete.
  SaveOption("Mode", "4");
  EXPECT_EQ(GetOption("Mode", "x"), "4");
  fs::remove(file);
  EXPECT_EQ(GetOption("Mode", "x"), "x");
}

// Inside a read scope a thread sees one version of the file (checked at its first read there); its own
// writes are seen at once, and once the scope ends another writer's change is seen again. A missing file
// stays missing for the scope, and a file that appears is seen after it.
TEST(Settings, AReadScopeSeesOneVersionAndItsOwnWrites) {
  testsupport::ScopedHome home;
  namespace fs = std::filesystem;
  SaveOption("Mode", "1");
  const fs::path file = SettingsFileFor(SettingsRoot());
  auto replaceFromOutside = [&](const std::string& text) {
    const fs::path other = file.string() + ".other";
    testsupport::WriteText(other, text);
    fs::rename(other, file);
  };
  {
    SettingsReadScope scope;
    EXPECT_EQ(GetOption("Mode", "x"), "1");
    replaceFromOutside("[Settings]\nMode=2\n");
    EXPECT_EQ(GetOption("Mode", "x"), "1");
    {
      SettingsReadScope inner;  // nested: still the version of the outer scope
      EXPECT_EQ(GetOption("Mode", "x"), "1");
    }
    EXPECT_EQ(GetOption("Mode", "x"), "1");
    SaveOption("Other", "5");  // based on the file as it is now, and seen at once
    EXPECT_EQ(GetOption("Other", "x"), "5");
    EXPECT_EQ(GetOption("Mode", "x"), "2");
    replaceFromOutside("[Settings]\nMode=3\n");
    EXPECT_EQ(GetOption("Mode", "x"), "2");
  }
  EXPECT_EQ(GetOption("Mode", "x"), "3");

  fs::remove(file);
  {
    SettingsReadScope scope;
    EXPECT_EQ(GetOption("Mode", "x"), "x");
    replaceFromOutside("[Settings]\nMode=4\n");
    EXPECT_EQ(GetOption("Mode", "x"), "x");
  }
  EXPECT_EQ(GetOption("Mode", "x"), "4");
}
