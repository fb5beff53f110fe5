// The sample processing of the program's runs: the Roland emphasis of the
// XV-5080 samples (down to a whole SoundFont translated into an XV-5080 folder, checked against durnix's
// Preemph of the source data read by tests/fixtures/sf2_samples.py), silence clipping of an extraction, the
// fade-in and the de-emphasis user coefficients of start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "foundation/question.h"
#include "platform/durnix_bind.h"
#include "samples/dsp_emphasis.h"
#include "samples/gigstrip.h"
#include "samples/reader.h"
#include "samples/sampletools.h"
#include "support/services_fixture.h"
#include "support/test_support.h"
#include "translate/driver_samples.h"
#include "translate/startup.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::Run;
using testsupport::TempDir;

namespace {

// Pairs the bytes as little-endian 16-bit samples: 0x18 0xFC becomes 0xFC18, which is -1000. The
// halved size rounds down, so an odd last byte is dropped.
std::vector<int16_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> v(bytes.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return v;
}

// Has sox decode the file to headerless 16-bit little-endian samples on standard output, so only
// the audio is compared and not the header chunks. A failed sox run is recorded as a test failure,
// but the words it did print are still returned.
std::vector<int16_t> SoxWords(const fs::path& file) {
  const auto r = Run({"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Words(std::vector<uint8_t>(r.out.begin(), r.out.end()));
}

TEST(ProcessingServices, EmphasisIsTheRolandFilter) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices services;
  // The fixed seed gives the same samples at each run, so a failure can be repeated.
  std::mt19937 rng(11);
  std::vector<int16_t> words(4001);
  for (auto& w : words) w = static_cast<int16_t>(rng());
  // 4001 words and one spare byte make 8003 bytes. The odd byte belongs to no sample, and the
  // emphasis must leave it as it was.
  ByteBuffer mono(words.size() * 2 + 1);
  for (size_t i = 0; i < words.size(); ++i) PutIntLE(mono, static_cast<int64_t>(2 * i), words[i]);
  mono[static_cast<int64_t>(mono.size() - 1)] = 0x99;
  // Drops the spare byte and the last word: 8000 bytes, or 2000 whole left and right pairs. It is
  // cut before EmphWav changes mono, because wantStereo also starts from the unfiltered words.
  ByteBuffer stereo = mono.Slice(0, static_cast<int64_t>(mono.size()) - 3);
  EmphWav(asker, mono);
  EmphStereoWav(stereo);
  auto wantMono = words, wantStereo = std::vector<int16_t>(words.begin(), words.end() - 1);
  durnix::Preemph(wantMono);
  durnix::PreemphStereo(wantStereo);
  EXPECT_EQ(Words(mono.vec()), wantMono);
  EXPECT_EQ(mono[static_cast<int64_t>(mono.size() - 1)], 0x99);
  EXPECT_EQ(Words(stereo.vec()), wantStereo);
}

// Four samples of 1000 fade in over 8 bytes. The two ends checked fit a gain of i/4: 0 for the
// first and 3/4 for the last, so full level would come only one sample past the data.
TEST(ProcessingServices, FadeInStopsBeforeTheLength) {
  ByteBuffer data(8);
  for (int i = 0; i < 4; ++i) PutIntLE(data, 2 * i, 1000);
  FadeInSample(data, 1, 8, 0);
  EXPECT_EQ(GetIntLE(data, 0), 0);
  EXPECT_EQ(GetIntLE(data, 6), 750);
}

TEST(ProcessingServices, ExtractionClipsTheLeadingSilenceWhenAsked) {
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices services;
  TempDir dir;
  const fs::path tone = dir.path() / "tone.wav";
  // 0.1 s of digital silence, then a square wave.
  const auto made = testsupport::Run({"sox", "-D", "-n", "-r", "22050", "-b", "16", "-c", "1", tone.string(), "synth", "0.3",
                         "square", "300", "vol", "0.5", "pad", "0.1", "0"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto source = SoxWords(tone);
  fs::create_directories(dir.path() / "plain");
  fs::create_directories(dir.path() / "clipped");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // This conversion has to come before SaveOption, since the test doesn't turn the option off
  // again.
  const std::string plain = ConvertSampleFile(asker, tone.string(), (dir.path() / "plain").string(), 198, 0);
  SaveOption("ClipLeadingSamples", "1");
  const std::string clipped = ConvertSampleFile(asker, tone.string(), (dir.path() / "clipped").string(), 198, 0);
  EXPECT_EQ(SoxWords(plain), source);
  size_t first = 0;
  while (first < source.size() && source[first] == 0) ++first;
  // 0.1 s at 22050 Hz is 2205 frames, and the lower bound leaves room for the ringing. Without
  // real leading silence the clipped file would equal the plain one and the comparison below would
  // prove nothing.
  ASSERT_GE(first, 2000u);  // about 0.1 s of silence (sox's square rings a little before its start)
  EXPECT_EQ(SoxWords(clipped), std::vector<int16_t>(source.begin() + static_cast<long>(first), source.end()));
  ResetGigaStrip();  // the conversion's strip latched the setting for the process
}

TEST(ProcessingServices, UserDeEmphasisCoefficientsComeFromStartUp) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices services;
  // The options must be saved before ReadDeEmphCoefficients, which puts them into Globals for
  // DeEmph to use.
  SaveOption("DeEmphType", "2");
  SaveOption("MN0", "20000");
  SaveOption("MN1", "12767");
  SaveOption("MN2", "0");
  ReadDeEmphCoefficients();
  EXPECT_EQ(Globals().DeEmphCoefficients, (std::array<int32_t, 3>{20000, 12767, 0}));
  // A single 1000 followed by zeros brings the coefficients out one by one. The results are cut,
  // not rounded: 389.6 gives 389.
  std::vector<int16_t> v{1000, 0, 0};
  DeEmph(asker, v);
  // y0 = 20000/32767 * 1000; y1 = 12767/32767 * 1000; then 0
  EXPECT_EQ(v, (std::vector<int16_t>{610, 389, 0}));
}

// Every sample file of the folder holds durnix's Preemph of one of the SoundFont's samples.
TEST(ProcessingServices, SoundFontIntoAnXv5080FolderWritesEmphasizedSamples) {
  const char* sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(sf2));
  testsupport::ScopedHome home;
  TempDir dest, raw;
  const auto dumped = testsupport::Run({"python3", (testsupport::FixturesDir() / "sf2_samples.py").string(), sf2, raw.path().string()});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  const auto t = testsupport::Probe({"translate", sf2, "--target", "237", "--dest", dest.path().string()});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  EXPECT_NE(t.out.find("\"result\":2"), std::string::npos) << t.out;
  // The emphasized source samples by length.
  std::map<size_t, std::vector<std::vector<int16_t>>> byLength;
  for (const auto& e : fs::directory_iterator(raw.path())) {
    auto words = Words(testsupport::ReadBytes(e.path()));
    durnix::Preemph(words);
    // The length is still right as the key, because std::move only casts and the words leave the
    // vector inside push_back.
    byLength[words.size()].push_back(std::move(words));
  }
  size_t files = 0, matched = 0;
  std::vector<std::string> unmatched;
  for (const auto& e : fs::recursive_directory_iterator(dest.path())) {
    if (e.path().extension() != ".wav") continue;
    ++files;
    const auto got = SoxWords(e.path());
    bool found = false;
    // Samples of equal length are all tried. A length no source sample has gets an empty list
    // here, so the file counts as unmatched.
    for (const auto& want : byLength[got.size()]) found = found || want == got;
    if (found) ++matched;
    else unmatched.push_back(e.path().filename().string());
  }
  // Guards the next check, which an empty folder would pass with 0 equal to 0.
  EXPECT_GT(files, 100u);
  EXPECT_EQ(matched, files) << "not the emphasis of a source sample: " << (unmatched.empty() ? "" : unmatched[0]);
}

}  // namespace
