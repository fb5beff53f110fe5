// Name fitting, numbering, the Akai character set, the Macintosh apostrophe and Ensoniq wavesample pointers.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "foundation/names.h"

using namespace velunor;

// Row by row, spaces go first and only then is the stem cut, with a trailing -L or -R kept whole.
// For target 237, "GRAND PIANO-L" loses its space, and the stem GRANDPIANO is cut to 6 characters
// so that GRANDP plus -L makes 8. A 0x7F byte in front of the final L or R counts as the dash of
// the mark and comes out as '-'. A name that already fits keeps its spaces.
TEST(FitNameToTarget, WidthsSpacesAndSideMarks) {
  struct Row {
    std::string in;
    int32_t target;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"GRAND PIANO-L", 237, "GRANDP-L"},
      {"Electric Bass Guitar", 1, "ElectricBass"},
      {"Electric Bass Guitar", 192, "ElectricBass"},
      {"Sixteen  Chars X", 211, "Sixteen  Chars X"},  // exactly 16: unchanged, spaces kept
      {"A much longer name than any sampler allows", 305, "A much longer name than any sampler allows"},
      {"Strings Ensemble Section", 5, "StringsEnsembleS"},  // spaces gone, then cut to 16
      {"Str Ens", 215, "Str Ens"},
      {"BIG DRUM KIT-R", 217, "BIGDRU-R"},
      {"ABC DEFG H", 220, "ABCDEFGH"},  // fits once the spaces are gone
      {std::string("PIANO\x7F") + "L", 0, "PIANO-L"},
      {std::string("LONG PIANO\x7F") + "R", 237, "LONGPI-R"},
      {"", 237, ""},
  };
  for (const auto& r : rows) {
    // The function rewrites its argument in place, so each row works on a copy and r.in stays
    // available for the failure text.
    std::string n = r.in;
    FitNameToTarget(n, r.target);
    EXPECT_EQ(n, r.out) << r.in << " / " << r.target;
  }
  // Width 0 stands for a target without a fixed width, the same value that turns off padding and
  // cutting in the numbering tests below.
  EXPECT_EQ(NameWidthForTarget(4), 0);
}

// With a width, the stem gets what is left after the counter and the space before it: for "Piano"
// at 8, 8 - 1 - 1 = 6 characters, "Piano " followed by " 1". A side mark takes two more, so
// "PIANO-L" keeps 8 - 1 - 3 = 4 characters and becomes "PIAN 1-L". With width 0 the counter is
// simply appended.
TEST(MakeNameUnique, NumbersWithinTheWidth) {
  struct Row {
    std::string in;
    std::vector<std::string> used;
    int32_t width;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"Piano", {"Piano"}, 0, "Piano 1"},
      {"Piano", {"Piano", "Piano 1"}, 0, "Piano 2"},
      {"Piano", {"Organ"}, 0, "Piano"},
      {"Piano", {"Piano"}, 8, "Piano  1"},               // padded to the width, counter at its end
      {"Piano", {"Piano", "Piano  1"}, 8, "Piano  2"},
      {"ABCDEFGH", {"ABCDEFGH"}, 8, "ABCDEF 1"},
      {"PIANO-L", {"PIANO-L"}, 8, "PIAN 1-L"},
      {"piano-r", {"piano-r"}, 8, "pian 1-R"},            // the mark comes out in upper case
      {"P-L", {"P-L"}, 8, "P 1-L"},                       // the mark is not repeated
      {"piano", {"Piano"}, 8, "piano"},                   // exact case
  };
  for (const auto& r : rows) {
    UsedNames used;
    for (const auto& u : r.used) used.Add(u);
    std::string n = r.in;
    MakeNameUnique(n, used, r.width);
    EXPECT_EQ(n, r.out) << r.in << " / " << r.width;
    // MakeNameUnique only reads the list. A caller that numbers several names has to add each
    // result itself before asking for the next one.
    EXPECT_EQ(used.size(), r.used.size());  // the list is not changed
  }
}

TEST(MakeNameUnique, CounterDigitsGrowInsideTheWidth) {
  UsedNames used{"Piano"};
  std::string n;
  for (int i = 1; i <= 12; ++i) {
    // Each round starts again from the plain name, so the function has to find the next free
    // counter from the list alone.
    n = "Piano";
    MakeNameUnique(n, used, 8);
    used.Add(n);
  }
  // Entry 0 is the plain name, so entry i carries counter i. From 10 on the counter needs two
  // digits and the stem shrinks from 6 to 8 - 2 - 1 = 5 characters, which leaves one space where
  // "Piano  9" has two.
  EXPECT_EQ(used[9], "Piano  9");
  EXPECT_EQ(used[10], "Piano 10");
  EXPECT_EQ(n, "Piano 12");
}

// Thousands of equal names: every numbered name fits its field, so cutting to the field keeps them apart.
TEST(NameNumbering, FiveThousandEqualNamesStayUniqueAtTheirWidth) {
  const auto start = std::chrono::steady_clock::now();
  // The narrow width is the tight case: at 8, "Pad-L" with counter 4999 has room for 8 - 4 - 3 = 1
  // stem character, giving "P 4999-L", still exactly 8 long.
  for (int32_t width : {8, 12}) {
    for (const std::string base : {"Grand Piano", "Pad-L"}) {
      UsedNames shortened;
      UsedNames numbered;
      std::set<std::string> cutShort, cutNumbered;
      for (int i = 0; i < 5000; ++i) {
        std::string a = base;
        // ShortenUniqueName adds its result to the list itself, which the size check after the
        // loop relies on. There is no Add here, unlike for MakeNameUnique below.
        ShortenUniqueName(a, shortened, width);
        EXPECT_LE(a.size(), static_cast<size_t>(width)) << a;
        // insert().second is false for a value already in the set, so a repeated name fails here
        // even after it has been cut to the field.
        EXPECT_TRUE(cutShort.insert(a.substr(0, width)).second) << a;

        // The base is cut before numbering because MakeNameUnique leaves an unused name as it is,
        // and "Grand Piano" with its 11 characters would break the length check at width 8.
        std::string b = base.substr(0, static_cast<size_t>(width));
        MakeNameUnique(b, numbered, width);
        numbered.Add(b);
        EXPECT_LE(b.size(), static_cast<size_t>(width)) << b;
        EXPECT_TRUE(cutNumbered.insert(b.substr(0, width)).second) << b;
      }
      EXPECT_EQ(shortened.size(), 5000u);
    }
  }
  // Not a timing assertion: the numbering must not walk the list once per candidate.
  std::cout << "[          ] 20,000 names numbered in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
}

// A note name at the end survives the cut together with one space before it. At width 12, " C4"
// takes 3 characters and leaves 9 for "UprightPi"; " C4-L" takes 5 and leaves "Upright". When that
// result is already used, the counter replaces the end of the name, note included: "UprightPi C4"
// is cut to 10 characters and becomes "UprightPi  1".
TEST(ShortenUniqueName, KeepsNoteNamesAndSideMarks) {
  struct Row {
    std::string in;
    std::vector<std::string> used;
    int32_t width;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"Upright Piano C4", {}, 12, "UprightPi C4"},
      {"Upright Piano F#2", {}, 12, "UprightP F#2"},
      {"Upright Piano C4-L", {}, 12, "Upright C4-L"},
      {"Upright Piano H4", {}, 12, "UprightPiano"},        // H is no note name
      {"Grand Piano-R", {}, 8, "GrandP-R"},
      {"Short", {}, 12, "Short"},
      {"Upright Piano C4", {"UprightPi C4"}, 12, "UprightPi  1"},
      {"Grand Piano-L", {"GrandP-L"}, 8, "Gran 1-L"},
      {"Piano", {"Piano"}, 0, "Piano 1"},
      {"Piano", {"Piano", "Piano 1"}, 0, "Piano 2"},
  };
  for (const auto& r : rows) {
    UsedNames used;
    for (const auto& u : r.used) used.Add(u);
    std::string n = r.in;
    ShortenUniqueName(n, used, r.width);
    EXPECT_EQ(n, r.out) << r.in;
    EXPECT_TRUE(used.Contains(n)) << r.in;
    // Exactly one entry is added, also when the name needed no change.
    EXPECT_EQ(used.size(), r.used.size() + 1);
  }
}

TEST(ShortenUniqueName, PairingTakesTheRightPartnerIntoAccount) {
  UsedNames used{"PAD-R"};
  std::string left = "PAD-L";
  // "PAD-L" is free, but with pairing on, a used "PAD-R" blocks it as well. The left side moves on
  // to a number whose right partner is free too, so both halves can carry the same counter.
  ShortenUniqueName(left, used, 8, true);
  EXPECT_EQ(left, "PAD 1-L");
  std::string right = "PAD-R";
  // "PAD 1-L" is in the list by now. If the flag worked for right sides too, that entry would push
  // this name to 2 and split the pair.
  ShortenUniqueName(right, used, 8, true);  // a right side is not paired
  EXPECT_EQ(right, "PAD 1-R");

  // Same list content as at the start, but without the flag: the used right side no longer matters
  // and the left name stays.
  UsedNames none{"PAD-R"};
  std::string unpaired = "PAD-L";
  ShortenUniqueName(unpaired, none, 8);
  EXPECT_EQ(unpaired, "PAD-L");
}

// Names are compared without regard to case, unlike in MakeNameUnique, and the last 4 characters
// are held apart as the suffix. With a width the counter follows the stem directly; with width 0 a
// space goes between them.
TEST(MakeUniqueFileName, NumbersTheStemAndKeepsTheSuffix) {
  UsedNames used{"KICK.WAV"};
  std::string a = "kick.wav";
  MakeUniqueFileName(a, used, 12, 4);
  EXPECT_EQ(a, "kick1.wav");
  // The first call has added "kick1.wav", so both the plain name and counter 1 are taken, and 2 is
  // appended to "kick1".
  std::string b = "kick.wav";
  MakeUniqueFileName(b, used, 12, 4);
  EXPECT_EQ(b, "kick12.wav");  // a short stem keeps the first counter
  std::string c = "LONGSTEMNAME.WAV";
  UsedNames used2{"longstemname.wav"};
  // The stem gets 16 - 4 - 1 = 11 characters, so the last E gives way to the counter.
  MakeUniqueFileName(c, used2, 16, 4);
  EXPECT_EQ(c, "LONGSTEMNAM1.WAV");
  EXPECT_EQ(used.size(), 3u);

  UsedNames free{"Kick.wav", "Kick 1.wav"};
  std::string d = "Kick.wav";
  // Without a width each try starts from the plain stem, so the result is "Kick 2.wav" and not
  // "Kick 1 2.wav".
  MakeUniqueFileName(d, free, 0, 4);
  EXPECT_EQ(d, "Kick 2.wav");
  std::string e = "Snare.wav";
  MakeUniqueFileName(e, free, 0, 4);
  EXPECT_EQ(e, "Snare.wav");
}

TEST(AkaiCharacters, BothDirections) {
  const std::string all = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";
  // The position in the string is the code: digits are 0 to 9, the space is 10, A to Z are 11 to
  // 36, and the four signs end at 40.
  for (int code = 0; code <= 40; ++code) {
    EXPECT_EQ(AkaiCharToText(static_cast<uint8_t>(code)), all.substr(code, 1)) << code;
    EXPECT_EQ(TextToAkaiChar(static_cast<uint8_t>(all[code])), code) << code;
  }
  // Codes above 40 have no character and give empty text, not a substitute.
  EXPECT_EQ(AkaiCharToText(41), "");
  EXPECT_EQ(AkaiCharToText(255), "");
  // Lower case shares the codes of upper case, and characters outside the set turn into code 10,
  // the space.
  EXPECT_EQ(TextToAkaiChar('z'), 36);
  EXPECT_EQ(AsciiToAkaiChar('a'), 11);
  EXPECT_EQ(TextToAkaiChar('!'), 10);
  EXPECT_EQ(TextToAkaiChar(0xD5), 10);

  // Twelve codes are read and the spaces at both ends are trimmed. The thirteenth byte, 99, lies
  // behind the name; it is there so that a start at 1 would still fit while a start at 2 needs 14
  // bytes.
  ByteBuffer b{10, 10, 26, 19, 11, 24, 25, 10, 1, 10, 10, 10, 99};
  EXPECT_EQ(AkaiCodesToText(b, 0), "PIANO 1");
  EXPECT_THROW(AkaiCodesToText(b, 2), Error);  // 12 codes from 2 run past the end
}

// 0xD5 is the curly apostrophe in the Mac Roman character set. Only its first occurrence becomes a
// plain ', so the second byte stays in the expected text.
TEST(FixMacApostrophe, OnlyTheFirst) {
  EXPECT_EQ(FixMacApostrophe("Rock\xD5n Roll\xD5s"), "Rock'n Roll\xD5s");
  EXPECT_EQ(FixMacApostrophe("plain"), "plain");
}

TEST(EnsoniqWavesamplePair, OffsetsAndLinks) {
  // Large enough for wavesample 3 at 66048 and its link byte at 66082. Bytes not set below count
  // as zero, which there means no link.
  ByteBuffer buf(70000);
  // Wavesample 0 at 1 * 4096 + 2 * 16 + 0 + 512 = 4640, linked to wavesample 3.
  buf[644] = 1;
  buf[646] = 2;
  // Byte 34 of a wavesample holds the number of the one it is linked to.
  buf[4640 + 34] = 3;
  // Wavesample 3 at 0 + 0 + 1 * 65536 + 512 = 66048, no link.
  buf[644 + 12 + 3] = 1;
  // Start values that none of the checks below expect, so an output left unwritten shows up.
  int32_t linked = -1;
  int64_t off = 0, linkedOff = 0;
  GetEnsoniqWavesamplePair(buf, 0, linked, off, linkedOff);
  EXPECT_EQ(off, 4640);
  EXPECT_EQ(linked, 3);
  EXPECT_EQ(linkedOff, 66048);
  // Without a link the wavesample is reported as its own partner: same number and same offset in
  // both outputs.
  GetEnsoniqWavesamplePair(buf, 3, linked, off, linkedOff);
  EXPECT_EQ(linked, 3);
  EXPECT_EQ(off, 66048);
  EXPECT_EQ(linkedOff, 66048);

  // Entry 0 of the table fits into 700 bytes but points to 66048. Entry 100 would start at 644 +
  // 100 * 4 = 1044, so there the table read itself is out of range.
  ByteBuffer small(700);
  small[647] = 1;  // points past the end
  EXPECT_THROW(GetEnsoniqWavesamplePair(small, 0, linked, off, linkedOff), Error);
  EXPECT_THROW(GetEnsoniqWavesamplePair(small, 100, linked, off, linkedOff), Error);
}

// The indexed numbering gives what a plain walk over the list gives, also when other names are added
// between two numberings of the same name.
TEST(NameNumbering, AgreesWithAPlainListWalk) {
  // The slow reference: scan the list, and on each match build the next numbered name and scan
  // again from the start. Without a width the number goes on the original name; with one, the
  // current name is cut again.
  auto walk = [](std::string name, const std::vector<std::string>& list, int32_t width) {
    int64_t counter = 1;
    const std::string base = name;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] != name) continue;
      if (width <= 0) {
        name = base + " " + std::to_string(counter);
      } else {
        const std::string d = std::to_string(counter);
        std::string up = name.size() >= 2 ? name.substr(name.size() - 2) : "";
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up == "-L" || up == "-R") {
          std::string stem = name.substr(0, name.size() - 2);
          // The 3 is the space before the counter plus the two characters of the mark. The max
          // keeps a width too small for both from turning into a huge unsigned length.
          name = stem.substr(0, static_cast<size_t>(std::max<int64_t>(0, width - int64_t(d.size()) - 3))) + " " + d + up;
        } else {
          std::string s = name;
          if (s.size() < static_cast<size_t>(width)) s.resize(static_cast<size_t>(width), ' ');
          name = s.substr(0, static_cast<size_t>(std::max<int64_t>(0, width - int64_t(d.size()) - 1))) + " " + d;
        }
      }
      ++counter;
      // The loop's ++i wraps this to 0, so the new name is compared with the whole list again,
      // including entries already passed.
      i = static_cast<size_t>(-1);
    }
    return name;
  };
  // Some entries look like numbered results, such as "Kick 1" for width 0 and "Sna 1-L" for width
  // 7, so counters run into names that were never handed out.
  const std::vector<std::string> pool = {"Kick", "Kick 1", "Kick  2", "Snare-L", "Snare-R", "Sna 1-L", "Hat"};
  // A fixed seed and wrapping unsigned arithmetic give the same sequence on every run, so a
  // failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) % 1000; };
  for (int32_t width : {0, 7, 8}) {
    UsedNames used;
    std::vector<std::string> plain;
    for (int i = 0; i < 400; ++i) {
      const std::string start = pool[next() % pool.size()];
      if (next() % 3 == 0) {  // another writer's name, added as it is
        used.Add(start);
        plain.push_back(start);
        continue;
      }
      std::string n = start;
      MakeNameUnique(n, used, width);
      ASSERT_EQ(n, walk(start, plain, width)) << start << " / " << width << " / " << i;
      // Both lists must receive the same names in the same order, or later rounds would compare
      // different situations.
      used.Add(n);
      plain.push_back(n);
    }
  }
}

// The forms spread a number over nibbles. In the length form 0x12345 puts 0x34 in byte 0, the low
// digit 5 in the upper half of byte 1, the 1 in byte 2 and the 2 in the upper half of byte 3.
TEST(EnsoniqNumbers, PackedForms) {
  ByteBuffer b(16);
  PutEnsoniqLength(b, 0, 0x12345);
  EXPECT_EQ(b.Slice(0, 4), (ByteBuffer{0x34, 0x50, 0x01, 0x20}));
  EXPECT_EQ(GetEnsoniqLength(b, 0), 0x12345);
  PutEnsoniqLength(b, 0, 0x12340);
  EXPECT_EQ(b.Slice(0, 4), (ByteBuffer{0x34, 0x00, 0x01, 0x20}));
  EXPECT_EQ(GetEnsoniqLength(b, 12), 0) << "four bytes before the end are read";
  EXPECT_EQ(GetEnsoniqLength(b, 13), 0) << "three bytes before the end give 0";

  // The pointer form has no place for the lowest four bits, so 0x12345 reads back as 0x12340.
  PutEnsoniqPointer(b, 4, 0x12345);
  EXPECT_EQ(b.Slice(4, 4), (ByteBuffer{0x12, 0x00, 0x34, 0x00}));
  EXPECT_EQ(GetEnsoniqPointer(b, 4), 0x12340);
  EXPECT_THROW(PutEnsoniqPointer(b, 4, 1 << 24), Error);

  // The address is stored doubled in bytes 0, 2 and 4: 200000 is 0x30D40, hence 03, 0D, 40. The
  // freed lowest bit takes the top bit of a four-bit fraction and byte 6 the rest: 11 is 8 + 3, so
  // byte 4 becomes 0x41 and byte 6 becomes 3 << 5 = 0x60.
  PutEnsoniqSampleAddress(b, 8, 100000);
  EXPECT_EQ(b.Slice(8, 8), (ByteBuffer{0x03, 0, 0x0D, 0, 0x40, 0, 0, 0}));
  PutEnsoniqSampleAddress(b, 8, 100000, 11);
  EXPECT_EQ(b.Slice(8, 8), (ByteBuffer{0x03, 0, 0x0D, 0, 0x41, 0, 0x60, 0}));
  float f = -1;
  EXPECT_EQ(GetEnsoniqSampleAddress(b, 8, &f), 100000);
  EXPECT_EQ(f, 11.0f);
  PutEnsoniqSampleAddress(b, 8, 7, 8);
  EXPECT_EQ(b[12], 7 * 2 + 1) << "fraction 8 sets only bit 0 of byte 4";
  EXPECT_EQ(b[14], 0);
  EXPECT_THROW(PutEnsoniqSampleAddress(b, 8, 1 << 23), Error);
  EXPECT_THROW(PutEnsoniqSampleAddress(b, 9, 1), Error);
}
