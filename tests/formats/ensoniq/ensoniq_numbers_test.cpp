// Packed numbers, FAT places, rate codes and the semitone conversions, as tables of known values.
#include <gtest/gtest.h>

#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/names.h"
#include "foundation/numbers.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

ByteBuffer Bytes(std::initializer_list<uint8_t> b) { return ByteBuffer(b); }

}  // namespace

TEST(EnsoniqPackedNumbers, KnownVectors) {
  ByteBuffer b(8);
  // The low twelve bits go into the first word and the rest into the second, each shifted left by
  // four: 0x3450 and 0x0120.
  PutEnsoniqLength(b, 0, 0x12345);
  EXPECT_EQ(b.Slice(0, 4), Bytes({0x34, 0x50, 0x01, 0x20}));
  // A pointer drops its lowest four bits, so 0x12345 comes back as 0x12340 and only multiples of
  // 16 survive.
  PutEnsoniqPointer(b, 0, 0x12345);
  EXPECT_EQ(b.Slice(0, 4), Bytes({0x12, 0x00, 0x34, 0x00}));
  EXPECT_EQ(GetEnsoniqPointer(b, 0), 0x12340);
  // The address shifted left by nine plus the fraction shifted by five is 0x30D4160, stored one
  // byte in every second place. An address of 1 << 23 would no longer fit those 32 bits.
  PutEnsoniqSampleAddress(b, 0, 100000, 11);
  EXPECT_EQ(b, Bytes({0x03, 0x00, 0x0D, 0x00, 0x41, 0x00, 0x60, 0x00}));
  float f = 0;
  EXPECT_EQ(GetEnsoniqSampleAddress(b, 0, &f), 100000);
  EXPECT_FLOAT_EQ(f, 11.0f);
  // A length read three bytes before the end gives 0; the other forms refuse.
  EXPECT_EQ(GetEnsoniqLength(b, 5), 0);
  EXPECT_THROW(GetEnsoniqPointer(b, 5), Error);
  EXPECT_THROW(PutEnsoniqPointer(b, 0, 1 << 24), Error);
  EXPECT_THROW(PutEnsoniqSampleAddress(b, 0, 1 << 23), Error);
}

TEST(EnsoniqFat, EntryPlaces) {
  struct Row {
    int32_t n, block, offset;
  };
  // A block holds 170 entries of three bytes, and the table starts at block 5. Entry 1000 is 5
  // blocks and 150 entries in: block 10, offset 450.
  for (const Row& r : {Row{0, 5, 0}, Row{169, 5, 507}, Row{170, 6, 0}, Row{1000, 10, 450}}) {
    const FatPlace p = FatPlaceOf(r.n);
    EXPECT_EQ(p.block, r.block) << r.n;
    EXPECT_EQ(p.offset, r.offset) << r.n;
  }
}

TEST(EnsoniqRates, TableEntriesAndCodes) {
  struct Entry {
    int code;
    double khz;
  };
  // The table is indexed by 100 minus the code. Codes from 4 up here follow 625 divided by the
  // code, to three digits (625 / 14 gives 44.6); codes 0 and 1 stand apart.
  for (const Entry& e : {Entry{12, 52.1}, Entry{14, 44.6}, Entry{1, 44.1}, Entry{0, 48}, Entry{100, 6.25},
                         Entry{20, 31.3}, Entry{4, 156}})
    EXPECT_DOUBLE_EQ(GetEnsoniqSampleRate(100 - e.code), e.khz) << e.code;
  EXPECT_THROW(GetEnsoniqSampleRate(-1), Error);
  EXPECT_THROW(GetEnsoniqSampleRate(101), Error);

  struct Code {
    int32_t hz;
    int code;
    int32_t cents;  // 777: left untouched
  };
  // Cents measure the distance from the chosen table rate, cut toward zero: 46000 against 44,600
  // is 53.5, giving 53. Callers must set cents beforehand, because some rates leave it alone.
  for (const Code& c : {Code{22050, 28, -19}, Code{44100, 1, 777}, Code{48000, 0, 777}, Code{25000, 25, 0},
                        Code{46000, 14, 53}, Code{1000, 100, -3172}, Code{400000, 0, 777}}) {
    int32_t cents = 777;
    EXPECT_EQ(GetEnsoniqRateCode(c.hz, cents), c.code) << c.hz;
    EXPECT_EQ(cents, c.cents) << c.hz;
  }
}

TEST(Semitones, RatiosAndRates) {
  EXPECT_FLOAT_EQ(RatioToSemitones(88200, 44100), 12.0f);
  EXPECT_FLOAT_EQ(RatioToSemitones(44100, 88200), -12.0f);
  EXPECT_FLOAT_EQ(RatioToSemitones(1, 1), 0.0f);
  // Measured against 44,100 with the sign turned round: half the rate gives +12. Zero and negative
  // rates have no logarithm and give 0.
  EXPECT_FLOAT_EQ(SampleRateToSemitones(22050), 12.0f);
  EXPECT_FLOAT_EQ(SampleRateToSemitones(88200), -12.0f);
  EXPECT_EQ(SampleRateToSemitones(0), 0.0f);
  EXPECT_EQ(SampleRateToSemitones(-5), 0.0f);
}

TEST(EnsoniqNames, LegalCharacters) {
  // Lower-case letters become spaces rather than capitals, and the length is kept.
  EXPECT_EQ(MakeEnsoniqLegalName("Bass"), "B   ");
  EXPECT_EQ(MakeEnsoniqLegalName("BASS-2 #A+"), "BASS-2 #A+");
  EXPECT_EQ(MakeEnsoniqLegalName("A/B..C"), "A B  C");
}
