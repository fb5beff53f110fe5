// The shared library's export list, and the program's run-time binding of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "platform/durnix_bind.h"
#include "support/test_support.h"

namespace {

namespace dx = velunor::durnix;

// The test compares this as a whole set, so a routine missing from the library fails it just as an
// unlisted one does. A new exported function has to be added here too.
const std::set<std::string> kExports = {
    "SwapArray", "SwapArray24", "Reverse", "Normalize", "Interleave", "UnInterleave", "BitwiseDouble",
    "CheckGlobal", "Preemph", "PreemphStereo", "Deemph", "DeemphStereo", "Deemph2", "ResampleWave", "RBinDLL",
    "WBinDLL", "GetDiskDeviceInfoinDLL", "DecompressGigaWave", "DecompressGigaWaveMB", "GetWaveFrameSample",
    "GetKontaktXML", "PutKontaktXML", "ExtractRecycle", "GetRecycleInfo", "DurnixVersion", "DotProduct",
    "DotProductStrided", "NoiseStep", "ProbeKontaktFile"};

TEST(DurnixExports, SharedLibraryExportsExactlyTheRoutines) {
  // --defined-only matters to the parser below: nm prints an undefined symbol without an address,
  // and one such line would shift the three-field reads for the rest of the output.
  const auto r = testsupport::Run({"nm", "-D", "--defined-only", DURNIX_SO});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> names;
  std::istringstream in(r.out);
  std::string addr, type, name;
  while (in >> addr >> type >> name)
    if (type == "T") names.insert(name);
  EXPECT_EQ(names, kExports);
}

class DurnixBind : public ::testing::Test {
 protected:
  // The library path is set through a free function and outlives the fixture object, so TearDown
  // resets it even for tests that switch libraries themselves.
  void SetUp() override { dx::SetDurnixLibrary(DURNIX_SO); }
  void TearDown() override { dx::SetDurnixLibrary({}); }
};

TEST_F(DurnixBind, CallsReachTheLibrary) {
  ASSERT_TRUE(dx::DurnixAvailable());
  std::vector<uint8_t> b{1, 2, 3, 4, 5};
  dx::SwapArray(b);
  // An odd length leaves the last byte, 5, where it was.
  EXPECT_EQ(b, (std::vector<uint8_t>{2, 1, 4, 3, 5}));
  EXPECT_EQ(dx::GetWaveFrameSample(0x0800), 16380);
  EXPECT_EQ(dx::GetRecycleInfo(), 3);
  // 4294967551 is 2^32 + 255, more than 32 bits hold. The expected 255 is FFFFFFFF AND the low 32
  // bits of the second value, 000000FF.
  EXPECT_EQ(dx::BitwiseDouble(4294967295.0, 4294967551.0), 255.0);
  std::vector<uint8_t> in(2000, 0), out(4000);
  EXPECT_EQ(dx::ResampleWaveCount(in.size(), 22050, 44100, 0.8f), 2000);
  EXPECT_EQ(dx::ResampleWave(in, out, 22050, 44100, 0.8f), 2000);
  std::vector<uint8_t> sector(512);
  EXPECT_EQ(dx::RBinDLL(0, 1, 0, 1, sector), -1);  // no block transport yet
  std::vector<int16_t> samples(3);
  const std::vector<uint8_t> block{1, 0, 0xE8, 0x03, 0, 0, 2, 2, 2};
  // The start value is 03E8, 1000, and each difference of 2 makes the step grow by 2: 1000 + 2, +
  // 4, + 6. The return value is the size of a full mono block, not the 9 bytes passed.
  EXPECT_EQ(dx::DecompressGigaWaveMB(block, samples, 1), 2054);
  EXPECT_EQ(samples, (std::vector<int16_t>{1002, 1006, 1012}));
}

TEST_F(DurnixBind, MismatchedBuffersAreRefusedBeforeTheCall) {
  std::vector<uint8_t> left(4), right(4), out(6);
  try {
    // The two inputs hold 8 bytes together and the output only 6, so the wrapper must throw.
    dx::Interleave(out, left, right, 0);
    FAIL() << "no error";
  } catch (const velunor::Error& e) {
    EXPECT_EQ(e.number(), velunor::err::kSubscriptOutOfRange);
  }
}

TEST_F(DurnixBind, MissingLibraryOrRoutineIsAClearError) {
  dx::SetDurnixLibrary("/nonexistent/libdurnix.so");
  EXPECT_FALSE(dx::DurnixAvailable());
  try {
    dx::CheckGlobal();
    FAIL() << "no error";
  } catch (const velunor::Error& e) {
    EXPECT_EQ(e.number(), dx::kErrDurnixLoad);
    EXPECT_NE(e.description().find("libdurnix.so"), std::string::npos);
  }
  // A library that lacks the routines (the REX stand-in).
  dx::SetDurnixLibrary(DURNIX_REX_STANDIN);
  // The file itself loads here, so availability has to mean that the routines resolve, not just
  // that the library opens.
  EXPECT_FALSE(dx::DurnixAvailable());
  try {
    dx::GetRecycleInfo();
    FAIL() << "no error";
  } catch (const velunor::Error& e) {
    EXPECT_EQ(e.number(), dx::kErrDurnixEntryPoint);
    EXPECT_NE(e.description().find("GetRecycleInfo"), std::string::npos);
  }
  // Switching back re-resolves the routines.
  dx::SetDurnixLibrary(DURNIX_SO);
  // Neither of the two failures above may be remembered once the path changes.
  EXPECT_EQ(dx::GetRecycleInfo(), 3);
}

}  // namespace
