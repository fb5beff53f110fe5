// Bank files saved from bank images get their prefix dropped and their bank's name.
#include <gtest/gtest.h>

#include "formats/emu/emu_files.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

// Builds a 576-byte image: the name cut or padded to 16 bytes, the number big-endian at 16 and 17
// (3 is stored as 0, 3), and the text at the start of a 64-byte body. The text must fit in those
// 64 bytes.
std::vector<uint8_t> Prefixed(const std::string& name, int number, const std::string& text) {
  std::vector<uint8_t> b(512 + 64, 0);
  std::string n = name;
  n.resize(16, ' ');
  std::copy(n.begin(), n.end(), b.begin());
  b[16] = static_cast<uint8_t>(number >> 8);
  b[17] = static_cast<uint8_t>(number & 0xFF);
  std::copy(text.begin(), text.end(), b.begin() + 512);
  return b;
}

TEST(EmuBankFiles, PrefixDroppedAndNamedAfterTheBank) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const auto eos = Prefixed("Piano", 3, "FORM");
  testsupport::WriteBytes(dir / "x.eos", eos);
  // A hostile name from the prefix stays inside the folder.
  testsupport::WriteBytes(dir / "y.esi", Prefixed("../../evil", 4, "EMULATOR 3X"));
  const auto plain = Prefixed("Keep", 0, "");
  // Takes only the 64-byte body, so z.e3x starts directly with its type text.
  std::vector<uint8_t> e3(plain.begin() + 512, plain.end());
  const std::string text = "EMU SI-32 v3";
  std::copy(text.begin(), text.end(), e3.begin());
  testsupport::WriteBytes(dir / "z.e3x", e3);
  std::vector<std::string> list{(dir / "x.eos").string(), (dir / "y.esi").string(), (dir / "z.e3x").string()};
  // Three files go in but the result is 2, and the list comes back empty.
  EXPECT_EQ(RenameEmuBankFiles(list), 2);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "x.eos"));
  // The number is padded to three digits, the name loses its trailing blanks, and the content is
  // the body alone.
  EXPECT_EQ(testsupport::ReadBytes(dir / "B.003-Piano.e4b"), std::vector<uint8_t>(eos.begin() + 512, eos.end()));
  EXPECT_TRUE(std::filesystem::exists(dir / "y.esi"));  // the file read stays
  int written = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    // Only the number part is matched, leaving the cleaned form of the name open. The iterator
    // does not descend, so the file must lie directly in the folder.
    if (n.rfind("B.004-", 0) == 0) {
      ++written;
      EXPECT_EQ(e.path().extension(), ".e3x");
    }
  }
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "z.esi"));  // no prefix: the type's extension
  EXPECT_FALSE(std::filesystem::exists(dir / "z.e3x"));
}

TEST(EmuBankFiles, NextSampleFileNumber) {
  testsupport::TempDir dir;
  for (const char* n : {"VoxSL001.ebl", "VoxSL002.ebl", "VoxSL003.ebl"}) testsupport::WriteBytes(dir / n, {1});
  // 002 and 003 are taken, so the answer is the first number after the run, with the folder kept
  // in the path.
  EXPECT_EQ(GetNextEBLFileName((dir / "VoxSL001.ebl").string()), (dir / "VoxSL004.ebl").string());
}

}  // namespace
