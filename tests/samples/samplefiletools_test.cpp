// The sample file tools: the data after a loop end, splitting at silences, pitch adjustment by resampling and
// the replacement of a file's data, read back with sox, soxi and the smpl reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"
#include "samples/dsp_engine.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/samplefiletools.h"
#include "samples/sampletools.h"
#include "samples/waveutil.h"
#include "samples/writer.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

using samplestest::Sox, samplestest::SoxSamples;

// A mono WAV whose frame f holds the value f, looped ls..le.
void RampWithLoop(Prompter& prompter, const fs::path& p, int32_t frames, int32_t ls, int32_t le) {
  SampleInfo r;
  r.Channels = 1;
  r.Bits = 16;
  r.SampleRate = 44100;
  r.FrameSize = 2;
  ByteBuffer data(static_cast<size_t>(frames) * 2);
  // Each value names its own frame, so a later mismatch shows which frame was moved. This holds up
  // to frame 32767, the 16-bit limit; the longest ramp here has 1140 frames.
  for (int32_t f = 0; f < frames; ++f) PutIntLE(data, 2 * f, f);
  r.DataSize = static_cast<int32_t>(data.size());
  PrompterAsker asker(prompter);
  // A failing ASSERT leaves only this helper, not the calling test. The file has to exist before
  // the loop is written into it.
  ASSERT_EQ(CreateWAV(asker, p.string(), data, r), 0);
  ASSERT_TRUE(WriteWavLoop(asker, p.string(), 60, ls, le, 44100));
}

TEST(PadLoopEnds, DataAfterTheLoopEndBecomesTheLoopsFirstFrames) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  struct Case {
    const char* name;
    int32_t frames, ls, le;
    int32_t after;  // frames after the loop end afterwards
  };
  // 4 frames after a 1000-frame loop, 40 after it, and a loop of 10 frames with 2 after it.
  const Case cases[] = {{"short.wav", 1104, 100, 1099, 16}, {"long.wav", 1140, 100, 1099, 16},
                        {"tiny.wav", 32, 20, 29, 10}};
  std::vector<std::string> list;
  for (const Case& c : cases) {
    RampWithLoop(batch, dir.path() / c.name, c.frames, c.ls, c.le);
    list.push_back((dir.path() / c.name).string());
  }
  ScriptedPrompter script;
  script.ExpectMessage("Finished insuring data after Loop End.", kOK);
  PrompterAsker asker(script);
  // 2 is the number of a run that reached its end; a cancelled one gives 3, as the ListTools test
  // shows.
  EXPECT_EQ(PadLoopEnds(asker, list), 2);
  // A finished run empties the list, which is why the loop below builds the paths again from the
  // cases.
  EXPECT_TRUE(list.empty());
  for (const Case& c : cases) {
    const fs::path f = dir.path() / c.name;
    const auto v = SoxSamples(f);
    ASSERT_EQ(static_cast<int32_t>(v.size()), c.le + 1 + c.after) << c.name;
    for (int32_t f2 = 0; f2 <= c.le; ++f2) ASSERT_EQ(v[static_cast<size_t>(f2)], f2) << c.name;
    // Used in the failure message only; the expected value is chosen separately below.
    const int32_t kept = std::min(c.after, c.frames - c.le - 1);  // frames there before, kept when longer
    for (int32_t k = 0; k < c.after; ++k) {
      // short.wav has 4 frames after its loop, fewer than 16, so frames 1100 to 1115 must hold 100
      // to 115 from the loop start. long.wav has 40, so its own 1100 to 1115 stay and the rest is
      // cut. tiny.wav gets its whole 10-frame loop, 20 to 29, once more.
      const int16_t want = c.frames - c.le - 1 > c.after ? static_cast<int16_t>(c.le + 1 + k)
                                                          : static_cast<int16_t>(c.ls + k);
      ASSERT_EQ(v[static_cast<size_t>(c.le + 1 + k)], want) << c.name << " frame " << k << " kept " << kept;
    }
    int32_t ls = -1, le = -1;
    ASSERT_TRUE(GetWavLoop(f.string(), ls, le));
    EXPECT_EQ(ls, c.ls);
    EXPECT_EQ(le, c.le);
  }
}

TEST(SplitSampleIntoSlices, ThreeTonesBetweenSilencesGiveThreeFiles) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path quiet = dir.path() / "quiet.wav", src = dir.path() / "hits.wav";
  std::vector<std::string> parts;
  const double lengths[] = {0.3, 0.2, 0.25};
  // Digital silence: without dither these frames are exact zeros, so the gaps between the tones
  // are truly quiet.
  Sox({"-n", "-r", "44100", "-b", "16", "-c", "1", quiet.string(), "trim", "0", "0.2"});
  for (int i = 0; i < 3; ++i) {
    const fs::path t = dir.path() / ("t" + std::to_string(i) + ".wav");
    // A square wave holds its level between sign changes, so no stretch inside a tone looks like a
    // gap. Length and pitch differ per tone, so swapped slices would fail the comparison.
    Sox({"-n", "-r", "44100", "-b", "16", "-c", "1", t.string(), "synth", std::to_string(lengths[i]), "square",
         std::to_string(300 + 100 * i), "vol", "0.5"});
    parts.push_back(t.string());
    // Silence goes between the tones and not after the last one, which gives tone, quiet, tone,
    // quiet, tone.
    if (i < 2) parts.push_back(quiet.string());
  }
  std::vector<std::string> args = parts;
  // Given several inputs, sox joins them in order into the file named last.
  args.push_back(src.string());
  Sox(args);
  std::vector<std::string> slices;
  SplitSampleIntoSlices(src.string(), slices, false);
  ASSERT_EQ(slices.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slices[static_cast<size_t>(i)], (dir.path() / ("hits Index " + std::to_string(i + 1) + ".wav")).string());
    // The tones sit at the even positions of parts: 0, 2 and 4.
    const auto tone = SoxSamples(parts[static_cast<size_t>(2 * i)]);
    const auto slice = SoxSamples(slices[static_cast<size_t>(i)]);
    // A tone's slice runs from its first to its last sounding frame.
    size_t first = 0, last = tone.size() - 1;
    while (tone[first] == 0) ++first;
    while (tone[last] == 0) --last;
    EXPECT_EQ(slice, std::vector<int16_t>(tone.begin() + static_cast<long>(first), tone.begin() + static_cast<long>(last) + 1)) << i;
    EXPECT_EQ(samplestest::Soxi("-r", slices[static_cast<size_t>(i)]), "44100");
  }
  // Into the temporary folder with the flag set.
  SplitSampleIntoSlices(src.string(), slices, true);
  // The list still holds three paths from the first call, so a size of 3 rather than 6 shows that
  // the call starts it afresh.
  ASSERT_EQ(slices.size(), 3u);
  // The name is appended directly, so GetTempFolder has to return a path that ends in a separator.
  EXPECT_EQ(slices[0], GetTempFolder() + "hits Index 1.wav");
  EXPECT_TRUE(fs::exists(slices[2]));
}

TEST(SplitSampleIntoSlices, StereoSilenceNeedsBothChannelsQuiet) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path src = dir.path() / "lr.wav";
  // The left channel sounds throughout, the right only in two bursts: no silence, no slices.
  Sox({"-n", "-r", "8000", "-b", "16", "-c", "2", src.string(), "synth", "1", "square", "200", "square", "300",
       "remix", "1", "2v0"});
  // The old entry shows that the list is cleared even when no slice is found.
  std::vector<std::string> slices{"stale"};
  SplitSampleIntoSlices(src.string(), slices, false);
  // "2v0" scales the second channel to zero while the first one sounds. If one quiet channel were
  // enough, the whole file would count as silence.
  EXPECT_TRUE(slices.empty());
}

// The rough frequency sox measures.
double RoughFrequency(const fs::path& f) {
  // The stat effect of sox prints its figures to the error stream, so the search runs over err and
  // not out.
  const auto r = testsupport::Run({"sox", f.string(), "-n", "stat"});
  std::smatch m;
  const std::regex re("Rough\\s+frequency:\\s+(\\d+)");
  EXPECT_TRUE(std::regex_search(r.err, m, re)) << r.err;
  // Without a match std::stod would throw on an empty string; returning 0 lets the caller's pitch
  // check fail normally.
  return m.empty() ? 0 : std::stod(m[1]);
}

TEST(PitchAdjust, CentsUpAndDownGiveTheComputedRatesAndPitches) {
  testsupport::ScopedHome home;
  TempDir dir;
  struct Case {
    int32_t cents, target;
    double pitch;
  };
  for (const Case& c : {Case{100, 41624, 1000 * std::pow(2, 100 / 1200.0)},
                        Case{-100, 46722, 1000 * std::pow(2, -100 / 1200.0)}}) {
    const fs::path f = dir.path() / ("tone" + std::to_string(c.cents) + ".wav");
    Sox({"-n", "-r", "44100", "-b", "16", "-c", "1", f.string(), "synth", "1", "sine", "1000", "vol", "0.5"});
    // Raising the pitch needs a lower target rate: 44100 / 2^(100/1200) is 41624.86, cut to 41624.
    // For -100 cents, 44100 x 1.05946 is 46722.3, cut to 46722.
    EXPECT_EQ(PitchTargetRate(44100, c.cents), c.target);
    PitchAdjustSampleFile(f.string(), c.target);
    // The header keeps its rate while the number of frames changes. One second squeezed into about
    // 41624 frames plays faster at 44100 and so sounds higher.
    EXPECT_EQ(samplestest::Soxi("-r", f.string()), "44100");
    // 88200 is the data size in bytes, 44100 mono frames of 2 bytes, whereas the result is
    // compared with a count of frames.
    EXPECT_EQ(std::stoi(samplestest::Soxi("-s", f.string())), durnix::ResampleWaveCount(88200, 44100, c.target, 0.8f));
    // A semitone is nearly 6 percent, so a tolerance of 1 percent still tells a shifted tone from
    // an unshifted one.
    EXPECT_NEAR(RoughFrequency(f), c.pitch, c.pitch * 0.01) << c.cents;
  }
}

TEST(PitchAdjust, StereoChannelsAreResampledApartAndLoopsFollow) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "st.wav";
  // "remix 1 0" leaves the tone on the left and makes the right channel silent.
  Sox({"-n", "-r", "44100", "-b", "16", "-c", "2", f.string(), "synth", "0.5", "sine", "500", "remix", "1", "0"});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(WriteWavLoop(asker, f.string(), 60, 1000, 20000, 44100));
  PitchAdjustSampleFile(f.string(), 22050);
  const auto v = SoxSamples(f);
  // Keeps the loop below from passing on an empty or badly shortened file. 22050 frames at half
  // the rate leave about 11025, or 22050 interleaved values.
  ASSERT_GT(v.size(), 20000u);
  int16_t leftPeak = 0;
  for (size_t i = 0; i < v.size(); i += 2) {
    // The right channel must be exactly zero: resampling the interleaved values as one stream
    // would blend the left tone into it.
    ASSERT_EQ(v[i + 1], 0) << "right channel at frame " << i / 2;
    leftPeak = std::max<int16_t>(leftPeak, static_cast<int16_t>(std::abs(v[i])));
  }
  EXPECT_GT(leftPeak, 15000);
  int32_t ls = -1, le = -1;
  ASSERT_TRUE(GetWavLoop(f.string(), ls, le));
  // Loop points scale with the rate: 1000 x 22050 / 44100 = 500, and 20000 becomes 10000.
  EXPECT_EQ(ls, 500);
  EXPECT_EQ(le, 10000);
}

TEST(PitchAdjust, ListRunReportsABadFileAndGoesOn) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path good = dir.path() / "good.wav", wide = dir.path() / "wide.wav";
  Sox({"-n", "-r", "8000", "-b", "16", good.string(), "synth", "0.1", "sine", "300"});
  Sox({"-n", "-r", "8000", "-b", "24", wide.string(), "synth", "0.1", "sine", "300"});
  const auto wideBefore = testsupport::ReadBytes(wide);
  ScriptedPrompter script;
  script.ExpectMessage("non-fatal", kOK);
  script.ExpectMessage("Finished pitch adjusting sample files.", kOK);
  // The failing 24-bit file comes first, so a changed good.wav proves that the run went on after
  // the error box.
  const std::vector<std::string> list{wide.string(), good.string()};
  PrompterAsker asker(script);
  EXPECT_EQ(PitchAdjustSampleFiles(asker, list, 4000), 2);
  EXPECT_EQ(testsupport::ReadBytes(wide), wideBefore);
  // 0.1 seconds at 8000 are 800 frames, halved by the target of 4000. Two frames of play allow for
  // the ends of the resampling.
  EXPECT_NEAR(std::stoi(samplestest::Soxi("-s", good.string())), 400, 2);
}

TEST(ReplaceSampleData, AiffHeaderFollowsTheNewData) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "a.aif";
  Sox({"-n", "-r", "22050", "-b", "16", "-c", "2", f.string(), "synth", "0.01", "sine", "300"});
  ByteBuffer data(12);
  // AIFF stores samples big-endian. The 12 bytes are 3 stereo frames, far fewer than the file had,
  // so stale header sizes would show up.
  for (int i = 0; i < 6; ++i) PutIntBE(data, 2 * i, (i + 1) * 111);
  ByteBuffer image;
  SampleInfo r;
  // image and r go in unfilled, so the format has to come from the file itself.
  ReplaceSampleData(f.string(), image, r, data);
  EXPECT_EQ(samplestest::Soxi("-s", f.string()), "3");
  EXPECT_EQ(SoxSamples(f), (std::vector<int16_t>{111, 222, 333, 444, 555, 666}));
  const auto info = testsupport::Run({"sndfile-info", f.string()});
  // Leaving out the first letter lets the search match both "Error" and "error".
  EXPECT_EQ(info.out.find("rror"), std::string::npos) << info.out;
}

// Cancel at the non-fatal error box of a failing file ends each list tool with its cancelled number: the
// status is closed, the files after it are not touched, no closing message is shown and the list is kept.
TEST(ListTools, CancelAtTheErrorBoxEndsTheRunWithItsNumber) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  struct Case {
    const char* name;
    // The lambdas give the three tools one signature by fixing their extra arguments, so the same
    // checks run on each.
    std::function<int32_t(Asker&, std::vector<std::string>&)> run;
  };
  const Case cases[] = {
      {"ProcessSampleFiles",
       [](Asker& a, std::vector<std::string>& l) { return ProcessSampleFiles(a, l, dspop::kInvert); }},
      {"PitchAdjustSampleFiles",
       [](Asker& a, std::vector<std::string>& l) { return PitchAdjustSampleFiles(a, l, 4000); }},
      {"PadLoopEnds", [](Asker& a, std::vector<std::string>& l) { return PadLoopEnds(a, l); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case makes the count of exactly two files below meaningful.
    TempDir dir;
    const fs::path bad = dir.path() / "bad.wav", good = dir.path() / "good.wav";
    testsupport::WriteText(bad, "not a sample");
    RampWithLoop(batch, good, 1104, 100, 1099);
    const auto goodBefore = testsupport::ReadBytes(good);
    ScriptedPrompter script;
    script.ExpectMessage("non-fatal", kCancel);
    PrompterAsker asker(script);
    std::vector<std::string> list{bad.string(), good.string()};
    EXPECT_EQ(c.run(asker, list), 3);
    EXPECT_EQ(script.remaining(), 0u);
    // Together with the empty script this proves that the error box appeared once and that no
    // closing message followed it.
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(StatusNestingCount(), 0);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(testsupport::ReadBytes(good), goodBefore);
    EXPECT_EQ(testsupport::ReadText(bad), "not a sample");
    // Only the two inputs remain, so a cancelled run leaves no work file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

}  // namespace
