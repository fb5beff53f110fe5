// Source object names by object code, rename rules on sample files, and the fade settings.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/notes.h"
#include "foundation/settings.h"
#include "samples/fadesettings.h"
#include "samples/objectnames.h"
#include "samples/renamerules.h"
#include "samples_test_util.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {
// Builds an n-byte image with each text written from its offset, one character every step bytes:
// step 2 puts STRINGS at 522, 524 and so on up to 534. Nothing is bounds-checked, so the last
// character of each text has to lie below n.
ByteBuffer Image(size_t n, std::initializer_list<std::pair<size_t, std::string>> texts, int step = 1) {
  ByteBuffer b(n);
  for (const auto& [at, text] : texts)
    for (size_t i = 0; i < text.size(); ++i) b.data()[at + i * static_cast<size_t>(step)] = static_cast<uint8_t>(text[i]);
  return b;
}

// Builds the smallest bank needed to hold a name, from the inside out, because each enclosing size
// can be taken only when its content is complete. For "Grand Set" the INAM text is 10 bytes, the
// LIST content 34 and the RIFF size 46.
ByteBuffer SoundFontWithName(const std::string& name) {
  // The length 8 is given because the literal contains zero bytes, at which a plain conversion to
  // string would stop. They are the chunk size 4 and version 2.1.
  std::string info = "INFOifil" + std::string("\x04\0\0\0\x02\0\x01\0", 8) + "INAM";
  std::string text = name + '\0';
  // RIFF chunks start at even offsets. The padding zero is added before the size is taken, so it
  // counts as part of the text.
  if (text.size() % 2) text += '\0';
  const uint32_t n = static_cast<uint32_t>(text.size());
  info += std::string(reinterpret_cast<const char*>(&n), 4) + text;
  const uint32_t listSize = static_cast<uint32_t>(info.size());
  std::string riff = "LIST" + std::string(reinterpret_cast<const char*>(&listSize), 4) + info;
  // The extra 4 bytes are the form type "sfbk", which the RIFF size includes.
  const uint32_t riffSize = static_cast<uint32_t>(riff.size() + 4);
  return ByteBuffer::FromString("RIFF" + std::string(reinterpret_cast<const char*>(&riffSize), 4) + "sfbk" + riff);
}
}  // namespace

TEST(ObjectNames, ByObjectCode) {
  testsupport::ScopedHome home;
  ByteBuffer akai(64);
  const uint8_t kick[] = {21, 19, 13, 21, 10, 1};  // K I C K space 1 in Akai codes
  std::memcpy(akai.data(), kick, sizeof kick);
  // The name field is 12 characters wide and blank is code 10. Zero bytes would not do as filler,
  // since code 0 is the digit 0 in this character set.
  for (size_t i = sizeof kick; i < 12; ++i) akai.data()[i] = 10;
  ByteBuffer akaiAt3(64);
  std::memcpy(akaiAt3.data() + 3, akai.data(), 12);

  // Codes 198 and 999 take the name from the path, the first with its extension and the second
  // without. The others read the image at an offset of their own; KURZWEIL99 loses its last two
  // characters because that field ends after eight.
  const std::vector<std::tuple<int32_t, ByteBuffer, std::string>> cases = {
      {192, Image(1200, {{522, "STRINGS"}}, 2), "STRINGS"},
      {209, Image(600, {{528, "E3 Bank/One"}}), "E3 Bank_One"},  // made legal: no separator
      {210, Image(64, {{0, "\x01Pad\x02"}}), "Pad"},             // control characters become blanks
      {10, akai, "KICK 1"},
      {3, akaiAt3, "KICK 1"},
      {198, ByteBuffer(4), "take.wav"},
      {206, SoundFontWithName("Grand Set"), "Grand Set"},
      {211, Image(64, {{0, "XXXX"}, {4, "Roland Pno"}}), "Roland Pno"},
      {212, Image(64, {{0, "KURZWEIL99"}}), "KURZWEIL"},
      {227, Image(600, {{0, "Cell"}}), "Cell"},
      {999, ByteBuffer(4), "take"},
      {209, ByteBuffer(10), ""},  // too short for its field
  };
  for (const auto& [code, image, name] : cases)
    EXPECT_EQ(GetSourceObjectName(image, "/home/u/in/take.wav", code), name) << code;
  // The option is saved inside the scoped home and only after the table has run, so the cases
  // above see it unset.
  SaveOption("Roland3Names", "0");
  EXPECT_EQ(GetSourceObjectName(Image(64, {{0, "Whole Roland Nm"}}), "", 14), "Whole Roland Nm");
}

TEST(RenameRules, PartsRootKeyAndExistingTargets) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "Kit A");
  const std::string file = (dir / "Kit A/Piano.wav").string();
  SampleInfo r;
  r.SampleRate = 44100;
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = 60;
  // A real sample file is needed: the rename call gets just a path, so the root key 60 for the
  // <rootkey> rule has to come from the file.
  samplestest::WriteSample(batch, file, r, 198, 0, samplestest::Sine(r, 100, false));
  const std::string d = dir.path().string();

  // The search ignores case and replaces each occurrence: "a" to "x" changes Piano.wav in two
  // places. With folder and file taken together the separator is matched too, so "A/P" to "A-P"
  // merges Kit A and Piano.wav into one name.
  const std::vector<std::tuple<int32_t, std::vector<RenameRule>, std::string>> cases = {
      {kRenameFileName, {{"piano", "Keys"}}, d + "/Kit A/Keys.wav"},
      {kRenameFileName, {{"a", "x"}}, d + "/Kit A/Pixno.wxv"},  // the folder is not part of the name, the extension is
      {kRenameFolderName, {{"kit a", "Kit B"}}, d + "/Kit B/Piano.wav"},
      {kRenameFolderAndFile, {{"A/P", "A-P"}}, d + "/Kit A-Piano.wav"},
      {kRenameFileName, {{"<rootkey>", ""}}, d + "/Kit A/Piano " + NoteName(60) + ".wav"},
      {kRenameFileName, {{"nothing", "else"}}, file},
  };
  // None of these flags asks for a copy or move, so the result is only a new path and the same
  // source serves each case.
  for (const auto& [flags, rules, expected] : cases) EXPECT_EQ(ApplyRenameRules(file, rules, flags, true), expected);
  EXPECT_EQ(ApplyRenameRules(file, {{"piano", "Keys"}}, 0, false), file) << "not enabled";
  EXPECT_TRUE(fs::exists(file)) << "no file touched without copy or move";

  // Copy and move never replace an unrelated file that has the new name.
  const std::string other = (dir / "Kit A/Keys.wav").string();
  testsupport::WriteText(other, "someone else's");
  // The copy flag alone is enough for the rule to act on the file name. Keys.wav is taken, so a
  // number is appended.
  const std::string copied = ApplyRenameRules(file, {{"piano", "Keys"}}, kRenameCopy, true);
  EXPECT_EQ(copied, d + "/Kit A/Keys 1.wav");
  EXPECT_EQ(testsupport::ReadText(other), "someone else's");
  EXPECT_EQ(testsupport::ReadBytes(copied), testsupport::ReadBytes(file));
  // Keys.wav and the copy Keys 1.wav both exist by now, which makes 2 the next free number. The
  // move comes last because it takes the source away.
  const std::string moved = ApplyRenameRules(file, {{"piano", "Keys"}}, kRenameMove, true);
  EXPECT_EQ(moved, d + "/Kit A/Keys 2.wav");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(testsupport::ReadText(other), "someone else's");
}

TEST(FadeSettings, SwitchAndAmount) {
  testsupport::ScopedHome home;
  // Starting from -1 shows that the zeros are really written, not left over.
  int32_t in = -1, out = -1;
  GetFadeSettings(in, out);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 0);
  SaveOption("FadeInSamples", "1");
  SaveOption("FadeOutSamples", "1");
  // The arguments run value, section, key here, while SaveOption takes key, value, section.
  SaveOptionSetting("", "Setup", "FadeOutSamplesAmount");  // the not-set marker
  GetFadeSettings(in, out);
  // With the switch on and no usable amount the fade is 32.
  EXPECT_EQ(in, 32);
  EXPECT_EQ(out, 32);
  SaveOption("FadeInSamplesAmount", "500", "Setup");
  GetFadeSettings(in, out);
  EXPECT_EQ(in, 500);
}
