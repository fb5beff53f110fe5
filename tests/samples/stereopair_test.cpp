// Stereo partners of Akai volume images and the copy of an Akai sample's words, on small images built here.
#include <gtest/gtest.h>

#include <tuple>

#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/settings.h"
#include "samples/stereopair.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// A volume image with one sample entry per name: entry i at 24i, its header at cluster i + 1.
ByteBuffer Volume(const std::vector<std::pair<std::string, int64_t>>& samples) {
  ByteBuffer img(8192 * (samples.size() + 1));
  for (size_t i = 0; i < samples.size(); ++i) {
    const int64_t e = 24 * static_cast<int64_t>(i), h = 8192 * static_cast<int64_t>(i + 1);
    for (int k = 0; k < 12; ++k) {
      const std::string& n = samples[i].first;
      img[e + k] = k < static_cast<int>(n.size()) ? TextToAkaiChar(static_cast<uint8_t>(n[static_cast<size_t>(k)])) : 10;
      img[h + 3 + k] = img[e + k];
    }
    img[e + 16] = 115;
    PutLE(img, e + 20, static_cast<int64_t>(i + 1), 2);
    img[h] = 3;
    img[h + 19] = 2;
    PutLE(img, h + 26, samples[i].second);
    PutLE(img, h + 34, samples[i].second - 1);
    PutLE(img, h + 138, 44100, 2);
  }
  return img;
}

class StereoPair : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
};

TEST_F(StereoPair, AkaiPartnersPairOnceAndOnlyWhenTheyMatch) {
  const ByteBuffer img = Volume({{"PIANO     -L", 100}, {"PIANO     -R", 100}, {"PAD       -L", 100},
                                 {"PAD       -R", 90}, {"PAD-L", 50}, {"PAD-R", 50}});
  std::vector<std::string> used;
  StereoPartner p = CombineStereoSamples(img, "PIANO     -L", 0, 8192, used, stereokind::kAkai, 6 * 24);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.header, 2 * 8192);
  EXPECT_EQ(p.entry, 24);
  EXPECT_EQ(used, std::vector<std::string>{"PIANO     -R"});
  EXPECT_TRUE(CombineStereoSamples(img, "PIANO     -R", 24, 16384, used, stereokind::kAkai, 6 * 24).skip);

  p = CombineStereoSamples(img, "PAD       -L", 48, 3 * 8192, used, stereokind::kAkai, 6 * 24);
  EXPECT_EQ(p.channels, 1);
  EXPECT_NE(testsupport::ReadText(LogPath())
                .find("PAD       -L failed stereo sample matching because of unequal amounts of samples."),
            std::string::npos);
  // Names shorter than 12 characters are no candidates.
  EXPECT_EQ(CombineStereoSamples(img, "PAD-L", 96, 5 * 8192, used, stereokind::kAkai, 6 * 24).channels, 1);

  SaveSetting(SettingsRoot(), "Settings", "CombineStereoUnconditional", "1");
  EXPECT_EQ(CombineStereoSamples(img, "PAD       -L", 48, 3 * 8192, used, stereokind::kAkai, 6 * 24).channels, 2);
  SaveSetting(SettingsRoot(), "Settings", "CombineStereo", "0");
  std::vector<std::string> none;
  EXPECT_EQ(CombineStereoSamples(img, "PIANO     -L", 0, 8192, none, stereokind::kAkai, 6 * 24).channels, 1);
  EXPECT_TRUE(none.empty());
}

// A Kurzweil file image: objects of 100 bytes from offset 32, each a sample object (0x98) whose header lies 40
// bytes in; period at header + 48, loop start and end at + 36 and + 40 against the start at + 28.
ByteBuffer KurzweilImage(const std::vector<std::pair<std::string, int32_t>>& objects) {
  ByteBuffer img(32 + 100 * objects.size());
  PutBE(img, 4, static_cast<int64_t>(img.size()));
  for (size_t i = 0; i < objects.size(); ++i) {
    const int64_t o = 32 + 100 * static_cast<int64_t>(i), h = o + 40;
    PutBE(img, o, -100);
    img[o + 4] = 0x99;
    PutBE(img, o + 8, 40, 2);
    for (size_t k = 0; k < 18; ++k)
      img[o + 10 + static_cast<int64_t>(k)] = static_cast<uint8_t>(k < objects[i].first.size() ? objects[i].first[k] : ' ');
    PutBE(img, h + 28, 1000);
    PutBE(img, h + 36, 1100);
    PutBE(img, h + 40, 1900);
    PutBE(img, h + 48, objects[i].second);
  }
  return img;
}

TEST_F(StereoPair, KurzweilPartnersMatchByPeriodAndLoop) {
  const ByteBuffer img = KurzweilImage({{"PAD-L", 2267}, {"LEAD-R", 2267}, {"PAD-R", 2267}, {"LEAD-L", 1133}});
  std::vector<std::string> used;
  StereoPartner p = CombineStereoSamples(img, "PAD-L", 32, 0, used, stereokind::kKurzweil);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.header, 232);
  EXPECT_EQ(p.name, "PAD-R");
  EXPECT_TRUE(CombineStereoSamples(img, "PAD-R", 232, 0, used, stereokind::kKurzweil).skip);
  // Unequal periods stay mono.
  EXPECT_EQ(CombineStereoSamples(img, "LEAD-R", 132, 0, used, stereokind::kKurzweil).channels, 1);
  // An object whose length does not move the walk on ends the search.
  std::vector<std::string> fresh;
  ByteBuffer stuck = img;
  PutBE(stuck, 32, 0);
  EXPECT_EQ(CombineStereoSamples(stuck, "PAD-R", 232, 0, fresh, stereokind::kKurzweil).channels, 1);
  EXPECT_EQ(CombineStereoSamples(img, "PAD-R", 232, 0, fresh, stereokind::kKurzweil).channels, 2);
}

TEST_F(StereoPair, AkaiSampleDataLoopEndOnTheFormatsBlock) {
  struct Case {
    int32_t code;
    int64_t loopEnd;
  } cases[] = {{232, 1000}, {112, 960}, {240, 992}};
  for (const Case& c : cases) {
    ByteBuffer img = Volume({{"LOOP", 2000}});
    const int64_t h = 8192;
    img[h + 16] = 1;
    img[h + 19] = 0;
    PutLE(img, h + 38, 1000);
    PutLE(img, h + 44, 400);
    PutLE(img, h + 48, 5, 2);
    for (int i = 0; i < 2000; ++i) PutIntLE(img, h + 150 + 2 * i, i);
    ByteBuffer data, chunk(68);
    EXPECT_EQ(ExtractAkaiSampleData(img, data, h, chunk, 150, c.code), 4000) << c.code;
    EXPECT_EQ(chunk[36], 1);
    EXPECT_EQ(GetLE(chunk, 56), c.loopEnd) << c.code;
    EXPECT_EQ(GetLE(chunk, 52), c.loopEnd - 400) << c.code;
    EXPECT_EQ(GetIntLE(data, 2 * 1999), 1999);
  }
}

TEST_F(StereoPair, AkaiSampleDataOutsideTheImageIsAFormatError) {
  ByteBuffer img = Volume({{"BIG", 100}});
  PutLE(img, 8192 + 26, 100000);
  ByteBuffer data, chunk(68);
  EXPECT_THROW(ExtractAkaiSampleData(img, data, 8192, chunk, 150, 112), Error);
  EXPECT_THROW(ExtractAkaiSampleData(img, data, static_cast<int64_t>(img.size()) - 10, chunk, 150, 112), Error);
}

}  // namespace

namespace {

// A SoundFont shdr chunk at 0 with one header per (name, type, link, loop start) and the terminal one.
ByteBuffer Shdr(const std::vector<std::tuple<std::string, int, int, int>>& headers) {
  ByteBuffer img(8 + 46 * (headers.size() + 1));
  const char* tag = "shdr";
  std::copy(tag, tag + 4, img.data());
  PutLE(img, 4, 46 * static_cast<int64_t>(headers.size() + 1));
  for (size_t i = 0; i < headers.size(); ++i) {
    const int64_t h = 8 + 46 * static_cast<int64_t>(i);
    const auto& [name, type, link, loopStart] = headers[i];
    std::copy(name.begin(), name.end(), img.data() + h);
    PutLE(img, h + 20, 1000 * static_cast<int64_t>(i));
    PutLE(img, h + 24, 1000 * static_cast<int64_t>(i) + 500);
    PutLE(img, h + 28, 1000 * static_cast<int64_t>(i) + loopStart);
    PutLE(img, h + 32, 1000 * static_cast<int64_t>(i) + 400);
    PutLE(img, h + 36, 44100);
    img[h + 40] = 60;
    PutLE(img, h + 42, link, 2);
    PutLE(img, h + 44, type, 2);
  }
  return img;
}

// An S-700 image with sample records of 48 bytes at block 1, loop mode and points per record.
ByteBuffer RolandRecords(const std::vector<std::pair<int, int>>& modeAndPoint) {
  ByteBuffer img(512 + 48 * modeAndPoint.size());
  PutLE(img, 68, 1);
  PutLE(img, 84, static_cast<int64_t>(modeAndPoint.size()), 2);
  for (size_t i = 0; i < modeAndPoint.size(); ++i) {
    const int64_t r = 512 + 48 * static_cast<int64_t>(i);
    img[r + 36] = static_cast<uint8_t>(modeAndPoint[i].first);
    PutLE(img, r + 16, 5000);
    PutLE(img, r + 21, modeAndPoint[i].second, 3);
  }
  return img;
}

}  // namespace

TEST_F(StereoPair, SoundFontAndRolandPartners) {
  // Linked left and right whose loops differ pair through the link, names unchanged.
  const ByteBuffer sf = Shdr({{"Piano L", 4, 1, 100}, {"Piano R", 2, 0, 120}, {"Str-L", 1, 0, 100},
                              {"Str-R", 1, 0, 100}, {"Bad-L", 1, 0, 100}, {"Bad-R", 1, 0, 130}});
  std::vector<std::string> used;
  StereoPartner p = CombineStereoSamples(sf, "Piano L", 0, 8, used, stereokind::kSoundFont);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.header, 8 + 46);
  EXPECT_EQ(p.ownName, "Piano L");
  EXPECT_TRUE(CombineStereoSamples(sf, "Piano R", 0, 8 + 46, used, stereokind::kSoundFont).skip);
  // By name: the headers must agree, and the joined name loses its ending.
  p = CombineStereoSamples(sf, "Str-L", 0, 8 + 2 * 46, used, stereokind::kSoundFont);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.header, 8 + 3 * 46);
  EXPECT_EQ(p.ownName, "Str");
  EXPECT_EQ(CombineStereoSamples(sf, "Bad-L", 0, 8 + 4 * 46, used, stereokind::kSoundFont).channels, 1);
  SaveOption("CombineStereoUnconditional", "1");
  EXPECT_EQ(CombineStereoSamples(sf, "Bad-L", 0, 8 + 4 * 46, used, stereokind::kSoundFont).channels, 2);
  SaveOption("CombineStereoUnconditional", "0");

  // Roland: "-L" / "-R" pair when loop mode and points agree; " L" never counts outside Akai sources.
  const ByteBuffer rl = RolandRecords({{0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 200}});
  const std::vector<std::string> names = {"Bass-L", "Bass-R", "Pad L", "Pad R", "Str-L", "Str-R"};
  used.clear();
  p = CombineStereoSamples(rl, "Bass-L", 0, 0, used, stereokind::kRoland, 0, names);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.header, 1);
  EXPECT_EQ(p.name, "Bass-R");
  EXPECT_EQ(CombineStereoSamples(rl, "Pad L", 2, 0, used, stereokind::kRoland, 0, names).channels, 1);
  EXPECT_EQ(CombineStereoSamples(rl, "Str-L", 4, 0, used, stereokind::kRoland, 0, names).channels, 1);  // points differ

  // Pairing off: mono, nothing recorded.
  SaveOption("CombineStereo", "0");
  used.clear();
  p = CombineStereoSamples(rl, "Bass-L", 0, 0, used, stereokind::kRoland, 0, names);
  EXPECT_EQ(p.channels, 1);
  EXPECT_FALSE(p.skip);
  EXPECT_TRUE(used.empty());
  EXPECT_EQ(CombineStereoSamples(sf, "Piano L", 0, 8, used, stereokind::kSoundFont).channels, 1);
}
