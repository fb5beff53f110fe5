// Record fields: reading, writing and dumping through a field description, and the generator that turns
// tools/gen/records/*.tsv into those descriptions.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/fields.h"
#include "formats/soundfont/sf2_generators.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::rec;
namespace fs = std::filesystem;

namespace {

constexpr Field F(int32_t offset, uint8_t width, Order order, uint8_t lo, uint8_t bits, int32_t bias, int64_t min,
                  int64_t max) {
  return Field{offset, width, order, lo, bits, bias, min, max};
}

// 8 bytes with distinct values so a field that reads the wrong bytes or the wrong order shows.
ByteBuffer Sample() { return ByteBuffer{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}; }

// base is where the record starts in the buffer, and the field's offset is added to it. The write
// test uses value as the number to store.
struct ReadCase {
  const char* what;
  Field field;
  int64_t base;
  int64_t value;
};

}  // namespace

TEST(RecordFields, GetReadsWidthOrderBitsSignAndBias) {
  // min + bias decides the sign: when the smallest stored number is negative, the top bit is read
  // as a sign. With bias 64, min -64 leaves 0x12 as 18 and gives -46, while min -192 reads 0x9A as
  // -102 and gives -166. Bits are counted from the lowest bit of the number after its bytes are
  // put in order: 0x1234 >> 6 is 72, and its low six bits are 8.
  const ReadCase cases[] = {
      {"u8", F(1, 1, Order::kU8, 0, 8, 0, 0, 255), 0, 0x34},
      {"u8 with base", F(1, 1, Order::kU8, 0, 8, 0, 0, 255), 3, 0x9A},
      {"le16", F(0, 2, Order::kLE, 0, 16, 0, 0, 65535), 0, 0x3412},
      {"be16", F(0, 2, Order::kBE, 0, 16, 0, 0, 65535), 0, 0x1234},
      {"le24", F(1, 3, Order::kLE, 0, 24, 0, 0, 0xFFFFFF), 0, 0x785634},
      {"be32 unsigned", F(4, 4, Order::kBE, 0, 32, 0, 0, 0xFFFFFFFF), 0, 0x9ABCDEF0},
      {"le32 unsigned", F(4, 4, Order::kLE, 0, 32, 0, 0, 0xFFFFFFFF), 0, 0xF0DEBC9A},
      {"le32 signed", F(4, 4, Order::kLE, 0, 32, 0, INT32_MIN, INT32_MAX), 0, -253838182},
      {"signed byte", F(4, 1, Order::kU8, 0, 8, 0, -128, 127), 0, -102},
      {"signed be16", F(6, 2, Order::kBE, 0, 16, 0, -32768, 32767), 0, -8464},
      {"bias", F(0, 1, Order::kU8, 0, 8, 64, -64, 63), 0, 0x12 - 64},
      {"bias below zero stored", F(4, 1, Order::kU8, 0, 8, 64, -192, 63), 0, -102 - 64},
      {"bit field low", F(0, 1, Order::kU8, 0, 4, 0, 0, 15), 0, 0x2},
      {"bit field high", F(0, 1, Order::kU8, 4, 4, 0, 0, 15), 0, 0x1},
      {"bit field across bytes of be16", F(0, 2, Order::kBE, 6, 6, 0, 0, 63), 0, (0x1234 >> 6) & 63},
      {"signed bit field", F(4, 1, Order::kU8, 4, 4, 0, -8, 7), 0, -7},  // 0x9 in 4 bits
      {"one bit", F(7, 1, Order::kU8, 7, 1, 0, 0, 1), 0, 1},
  };
  const ByteBuffer b = Sample();
  for (const auto& c : cases) EXPECT_EQ(Get(b, c.base, c.field), c.value) << c.what;
}

TEST(RecordFields, PutWritesBackWhatGetReadsAndNothingElse) {
  // Stored forms: -5 in three bytes becomes FB FF FF, -12 with bias 64 becomes 52, and -200 in
  // nine bits becomes 312, shifted up by 3.
  const ReadCase cases[] = {
      {"le16", F(2, 2, Order::kLE, 0, 16, 0, 0, 65535), 0, 0xBEEF},
      {"be32", F(2, 4, Order::kBE, 0, 32, 0, 0, 0xFFFFFFFF), 0, 0xCAFEF00D},
      {"signed le24", F(1, 3, Order::kLE, 0, 24, 0, -8388608, 8388607), 2, -5},
      {"bias", F(3, 1, Order::kU8, 0, 8, 64, -64, 63), 0, -12},
      {"bit field", F(5, 1, Order::kU8, 2, 3, 0, 0, 7), 0, 5},
      {"signed bit field in le16", F(4, 2, Order::kLE, 3, 9, 0, -256, 255), 0, -200},
  };
  for (const auto& c : cases) {
    ByteBuffer b = Sample();
    const ByteBuffer before = b;
    Put(b, c.base, c.field, c.value);
    EXPECT_EQ(Get(b, c.base, c.field), c.value) << c.what;
    // Every bit outside the field is as it was.
    const int64_t pos = c.base + c.field.offset;
    for (int64_t i = 0; i < static_cast<int64_t>(b.size()); ++i) {
      if (i < pos || i >= pos + c.field.width) {
        EXPECT_EQ(b[i], before[i]) << c.what << " byte " << i;
      }
    }
    if (c.field.IsBitField()) {
      // A bit field shares its bytes with neighbours, which the loop above cannot check. The same
      // bytes are therefore reread as one unsigned number without bias, and the bits outside the
      // mask are compared. For 3 bits from bit 2 the mask is 0x1C.
      Field whole = c.field;
      whole.bitLo = 0;
      whole.bits = static_cast<uint8_t>(8 * whole.width);
      whole.bias = 0;
      whole.min = 0;
      whole.max = (int64_t{1} << whole.bits) - 1;
      const int64_t mask = ((int64_t{1} << c.field.bits) - 1) << c.field.bitLo;
      EXPECT_EQ(Get(b, c.base, whole) & ~mask, Get(before, c.base, whole) & ~mask) << c.what;
    }
  }
}

TEST(RecordFields, PutStoresTheBytesOfTheEndianWriters) {
  // Values that do not fit the field: a whole field keeps the writers' two's-complement bytes, so a record
  // written through its description is byte for byte what the plain writers made.
  const std::vector<std::pair<int64_t, int>> values = {{-1, 2}, {-65536, 2}, {70000, 2}, {-70000, 3},
                                                        {300, 1}, {-1, 4}, {0x1FFFFFFFFLL, 4}};
  for (const auto& [v, width] : values) {
    for (Order order : {Order::kLE, Order::kBE}) {
      // Six bytes with the field at offset 1 leave a spare byte on each side even at width 4, so
      // comparing whole buffers also catches a write that spills over.
      ByteBuffer viaField(6), viaWriter(6);
      const Field f = F(1, static_cast<uint8_t>(width), order, 0, static_cast<uint8_t>(8 * width), 0, 0,
                        (int64_t{1} << (8 * width)) - 1);
      // Put neither rejects nor clamps a value beyond max: 70000 (0x11170) in two bytes keeps
      // 0x1170, and 300 in one byte keeps 0x2C.
      Put(viaField, 0, f, v);
      if (order == Order::kLE) PutLE(viaWriter, 1, v, width);
      else PutBE(viaWriter, 1, v, width);
      EXPECT_EQ(viaField, viaWriter) << v << " width " << width;
    }
  }
}

TEST(RecordFields, OutsideTheBufferThrowsAndWritesNothing) {
  const Field le32 = F(4, 4, Order::kLE, 0, 32, 0, 0, 0xFFFFFFFF);
  const Field bits = F(7, 1, Order::kU8, 0, 3, 0, 0, 7);
  // The buffer has 8 bytes. le32 at base 1 needs bytes 5 to 8, and at base -5 it starts at -1, as
  // bits does at base -8. Base INT32_MAX plus offset 4 does not fit in 32 bits, so the position
  // has to be computed in a wider type.
  const std::vector<std::pair<Field, int64_t>> cases = {
      {le32, 1}, {le32, 5}, {le32, -5}, {le32, -100}, {bits, 1}, {bits, -8}, {le32, INT32_MAX}};
  for (const auto& [f, base] : cases) {
    ByteBuffer b = Sample();
    try {
      Get(b, base, f);
      ADD_FAILURE() << "read at base " << base;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::kSubscriptOutOfRange) << base;
    }
    EXPECT_THROW(Put(b, base, f, 1), Error) << base;
    // The bounds have to be checked before the first byte is stored; a partly written field would
    // show here.
    EXPECT_EQ(b, Sample()) << base;
  }
  ByteBuffer empty;
  EXPECT_THROW(Get(empty, 0, F(0, 1, Order::kU8, 0, 8, 0, 0, 255)), Error);
  // The last byte of the buffer is still inside.
  EXPECT_EQ(Get(Sample(), 0, le32), 0xF0DEBC9A);
}

TEST(RecordFields, RangeAndDump) {
  const Field f = F(0, 1, Order::kU8, 0, 8, 64, -64, 63);
  EXPECT_TRUE(InRange(f, -64));
  EXPECT_TRUE(InRange(f, 63));
  // The limits are inclusive and apply to the value after the bias: 64 would be stored as 128,
  // which a byte can hold, and is still out of range.
  EXPECT_FALSE(InRange(f, 64));
  EXPECT_FALSE(InRange(f, -65));
  const NamedField fields[] = {{"Level", F(0, 1, Order::kU8, 0, 8, 0, 0, 255)},
                               {"Length", F(2, 2, Order::kBE, 0, 16, 0, 0, 65535)},
                               {"Tune", F(4, 1, Order::kU8, 0, 8, 0, -128, 127)}};
  // Base 1 moves the fields to bytes 1, 3 and 5: 0x34 is 52, 0x78 0x9A is 30874, and 0xBC as a
  // signed byte is -68.
  EXPECT_EQ(DumpFields(Sample(), 1, fields), "Level\t52\nLength\t30874\nTune\t-68\n");
  EXPECT_EQ(DumpFields(Sample(), 0, {}), "");
  // At base 4 the first two fields still fit, but Tune needs byte 8, and that one field makes the
  // whole dump throw.
  EXPECT_THROW(DumpFields(Sample(), 4, fields), Error);
}

// ---- The generator ------------------------------------------------------------------------------------

TEST(RecordFields, GeneratedHeadersMatchTheirDescriptions) {
  const fs::path root = VELUNOR_SOURCE_DIR;
  auto r = testsupport::Run(
      {"python3", (root / "tools/gen/gen_records.py").string(), "--check", "--out", VELUNOR_GENERATED_DIR});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

namespace {

const char kHeaderRow[] = "field\toffset\twidth\torder\tbits\tbias\tmin\tmax\tnote\n";

// The @out line sends the header into the temporary directory instead of the source tree. The file
// stem demo_record is also the namespace that the test below expects in the output.
testsupport::RunResult Generate(const testsupport::TempDir& dir, const std::string& body) {
  const fs::path root = VELUNOR_SOURCE_DIR;
  const fs::path tsv = dir / "demo_record.tsv";
  testsupport::WriteText(tsv, "@out " + (dir / "demo_fields.h").string() + "\n" + body);
  return testsupport::Run({"python3", (root / "tools/gen/gen_records.py").string(), tsv.string()});
}

}  // namespace

TEST(RecordFields, GeneratorWritesConstantsInRowOrder) {
  testsupport::TempDir dir;
  // A dash takes the default: no bias, the whole width as bits, and the unsigned range of those
  // bits, as in Start's 0 to 4294967295. Mode is three bits from bit 4 with bias 1, so -1 to 6 is
  // stored as 0 to 7. Flag shares Mode's bytes but not its bits, which is accepted.
  auto r = Generate(dir, std::string("@size 8\n@const Stride 12\n") + kHeaderRow +
                             "RootKey\t0\t1\tu8\t-\t-\t0\t127\tMIDI note\n"
                             "Fine\t1\t1\tu8\t-\t-\t-50\t50\t-\n"
                             "Mode\t2\t2\tbe\t4:3\t1\t-1\t6\t-\n"
                             "Flag\t2\t2\tbe\t0:1\t-\t-\t-\t-\n"
                             "Start\t4\t4\tle\t-\t-\t-\t-\t-\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string h = testsupport::ReadText(dir / "demo_fields.h");
  EXPECT_EQ(h.rfind("// Generated by tools/gen/gen_records.py", 0), 0u);
  for (const char* want : {
           "namespace velunor::rec::demo_record {",
           "inline constexpr int32_t kSize = 8;",
           "inline constexpr int32_t kStride = 12;",
           "inline constexpr Field kRootKey{0, 1, Order::kU8, 0, 8, 0, 0, 127};  // MIDI note",
           "inline constexpr Field kFine{1, 1, Order::kU8, 0, 8, 0, -50, 50};",
           "inline constexpr Field kMode{2, 2, Order::kBE, 4, 3, 1, -1, 6};",
           "inline constexpr Field kFlag{2, 2, Order::kBE, 0, 1, 0, 0, 1};",
           "inline constexpr Field kStart{4, 4, Order::kLE, 0, 32, 0, 0, 4294967295};",
           "{\"RootKey\", kRootKey},\n    {\"Fine\", kFine},\n    {\"Mode\", kMode},"}) {
    EXPECT_NE(h.find(want), std::string::npos) << want << "\n" << h;
  }
}

TEST(RecordFields, GeneratorRefusesBadDescriptions) {
  // Ranges are judged after the bias: 0 to 200 with bias 100 is stored as 100 to 300, more than a
  // byte holds. Overlap is judged by bit: 0:4 takes bits 0 to 3 and 3:2 takes bits 3 and 4, so
  // they collide in bit 3. A field of width 2 at offset 7 ends at 9, past the record's 8 bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A\t0\t5\tle\t-\t-\t-\t-\t-\n", "width 5 outside 1..4"},
      {"A\t0\t2\tu8\t-\t-\t-\t-\t-\n", "u8 needs width 1"},
      {"A\t0\t2\tmid\t-\t-\t-\t-\t-\n", "is not le, be or u8"},
      {"A\t0\t1\tu8\t5:4\t-\t-\t-\t-\n", "do not fit 1 bytes"},
      {"A\t0\t1\tu8\t-\t-\t0\t256\t-\n", "does not fit 8 bits"},
      {"A\t0\t1\tu8\t-\t-\t-129\t0\t-\n", "does not fit 8 bits"},
      {"A\t0\t1\tu8\t-\t100\t0\t200\t-\n", "does not fit 8 bits"},
      {"A\t0\t1\tu8\t-\t-\t5\t4\t-\n", "min 5 above max 4"},
      {"A\t0\t2\tle\t-\t-\t-\t-\t-\nB\t1\t1\tu8\t-\t-\t-\t-\t-\n", "B overlaps A"},
      {"A\t0\t1\tu8\t0:4\t-\t-\t-\t-\nB\t0\t1\tu8\t3:2\t-\t-\t-\t-\n", "B overlaps A"},
      {"A\t0\t1\tu8\t-\t-\t-\t-\t-\nA\t1\t1\tu8\t-\t-\t-\t-\t-\n", "name A given twice"},
      {"lower\t0\t1\tu8\t-\t-\t-\t-\t-\n", "not CamelCase"},
      {"A\t7\t2\tle\t-\t-\t-\t-\t-\n", "outside the record's 8 bytes"},
      {"A\tx\t1\tu8\t-\t-\t-\t-\t-\n", "offset is not a number"},
  };
  for (const auto& [rows, message] : cases) {
    // Each case gets a new directory, so the check that no header was written cannot be upset by
    // another case.
    testsupport::TempDir dir;
    auto r = Generate(dir, std::string("@size 8\n") + kHeaderRow + rows);
    EXPECT_EQ(r.exitCode, 2) << rows;
    EXPECT_NE(r.err.find(message), std::string::npos) << rows << " -> " << r.err;
    EXPECT_FALSE(fs::exists(dir / "demo_fields.h")) << rows;
  }
  testsupport::TempDir dir;
  auto r = Generate(dir, "field\toffset\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("header row must be"), std::string::npos) << r.err;
}

TEST(RecordFields, SoundFontGeneratorList) {
  static_assert(kSfGenCount == 59);
  const std::vector<std::pair<SfGen, std::string_view>> spots = {
      {SfGen::kStartAddrsOffset, "startAddrsOffset"}, {SfGen::kInitialFilterFc, "initialFilterFc"},
      {SfGen::kInstrument, "instrument"},             {SfGen::kKeyRange, "keyRange"},
      {SfGen::kVelRange, "velRange"},                 {SfGen::kSampleID, "sampleID"},
      {SfGen::kSampleModes, "sampleModes"},           {SfGen::kOverridingRootKey, "overridingRootKey"}};
  for (const auto& [g, name] : spots) {
    EXPECT_EQ(kSfGenNames[Index(g)], name);
    EXPECT_EQ(Info(g).name, name);
  }
  EXPECT_EQ(Index(SfGen::kKeyRange), 43u);
  EXPECT_EQ(Index(SfGen::kVelRange), 44u);
  EXPECT_EQ(Index(SfGen::kSampleID), 53u);
  EXPECT_EQ(Index(SfGen::kOverridingRootKey), 58u);
  EXPECT_EQ(Info(SfGen::kKeyRange).amount, SfAmount::kRange);
  EXPECT_EQ(Info(SfGen::kSampleID).amount, SfAmount::kIndex);
  // In SoundFont files -1 means that no root key is set here and the sample's own applies.
  EXPECT_EQ(Info(SfGen::kOverridingRootKey).defaultValue, -1);
  EXPECT_FALSE(Info(SfGen::kSampleID).presetMaySet);
  EXPECT_TRUE(Info(SfGen::kPan).presetMaySet);
  std::array<int16_t, kSfGenCount> values{};
  // On a mutable array Gen gives access to the element itself, so the assignment lands in
  // values[53]; the const reference below checks that reading works without write access.
  Gen(values, SfGen::kSampleID) = 7;
  EXPECT_EQ(values[53], 7);
  const auto& cv = values;
  EXPECT_EQ(Gen(cv, SfGen::kSampleID), 7);
}
