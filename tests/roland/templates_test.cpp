// The Roland records of the shipped template file: a fresh record carries the table's defaults.
#include <gtest/gtest.h>

#include "foundation/templates.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::roland;

namespace {

// The template path is process-wide state, so the fixture sets it before each test and puts back
// an empty path afterwards; without the reset, later tests in the same run would keep reading this
// template file.
class ShippedTemplates : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }
};

// Every row of the part reads its default (plus bias) at base.
void ExpectDefaults(const ByteBuffer& b, int64_t base, SvdPart part, const std::string& where) {
  for (const SvdParamRow& r : SvdParamRows())
    if (r.part == part) {
      // Records hold the biased value, so a row with default 0 and bias 64 has to read 64. A
      // failed ASSERT leaves only this helper, and the calling test goes on with its next record.
      ASSERT_EQ(GetSvdParam(b, base, r.number), r.def + r.bias) << where << " number " << r.number;
    }
}

}  // namespace

TEST_F(ShippedTemplates, FreshFantomRecordsCarryTheDefaults) {
  ByteBuffer image;
  ASSERT_TRUE(BuildEmptySvdImage(image, kFileTypeFantom));
  // Patch 0 alone would not show a wrong record stride, since its index multiplies to zero; 255
  // does.
  for (int p : {0, 255}) {
    const int64_t patch = FantomPatchOffset(image, p);
    EXPECT_EQ(GetSvdName(image, patch), "INIT PATCH");
    ExpectDefaults(image, patch, SvdPart::kPatchCommon, "patch common");
    ExpectDefaults(image, patch + kFantomToneMixOffset, SvdPart::kToneMix, "tone mix");
    // The four tones lie back to back, so tone 3 starts three tone sizes after the first.
    for (int t = 0; t < 4; ++t)
      ExpectDefaults(image, patch + kFantomToneOffset + kFantomToneSize * t, SvdPart::kTone, "tone");
  }
  const int64_t perf = FantomPerformanceOffset(image, 63);
  EXPECT_EQ(GetSvdName(image, perf), "INIT PERFORM");
  EXPECT_TRUE(IsInitPerformanceName(GetSvdName(image, perf)));
  // Each part is split over two tables with strides of 36 and 11 bytes: part 15 starts 540 bytes
  // into one and 165 into the other.
  for (int p = 0; p < 16; ++p) {
    ExpectDefaults(image, perf + kFantomPerfPart36Offset + 36 * p, SvdPart::kPerformancePart36, "part");
    ExpectDefaults(image, perf + kFantomPerfPart11Offset + 11 * p, SvdPart::kPerformancePart11, "part");
  }
  const int64_t kit = FantomRhythmOffset(image, 31);
  EXPECT_EQ(GetSvdName(image, kit), "INIT RHYTHM");
  for (int note : {21, 60, 108}) ExpectDefaults(image, FantomRhythmKeyBase(kit, note), SvdPart::kRhythmKey, "key");
}

TEST_F(ShippedTemplates, FreshXVRecordsAndThePartialTemplate) {
  ByteBuffer image;
  ASSERT_TRUE(BuildEmptySvdImage(image, kFileTypeXV5080));
  EXPECT_EQ(GetSvdName(image, XVPatchOffset(127)), "INIT PATCH");
  ExpectDefaults(image, XVPatchOffset(127), SvdPart::kPatchCommon, "xv patch");
  EXPECT_EQ(GetSvdName(image, XVPerformanceOffset(0)), "INIT PERFORM");

  ByteBuffer svpp;
  ASSERT_GE(GetTemplate(svpp, "SVPP"), 1);
  ASSERT_GE(svpp.size(), 128u);
  // The sample references sit at bytes 16, 32, 48 and 64, after the 16-byte name; the size check
  // above keeps these reads inside the buffer.
  for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(GetIntLE(svpp, 16 * slot), -1) << slot;
}
