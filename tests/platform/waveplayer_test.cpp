#include "platform/waveplayer.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "foundation/error.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::platform;

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

void PutLe(std::string& s, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 16-bit PCM WAV of the given length with a "LIST" chunk before "data" and a trailing chunk after it.
fs::path MakeWav(const TempDir& dir, int rate, int channels, double seconds) {
  const uint32_t data = static_cast<uint32_t>(rate * seconds) * channels * 2;
  std::string s = "RIFF....WAVEfmt " + std::string(20, '\0') + "LIST" + std::string(4, '\0') + "INFOdata" +
                  std::string(4, '\0');
  PutLe(s, 16, 16, 4);
  PutLe(s, 20, 1, 2);
  PutLe(s, 22, channels, 2);
  PutLe(s, 24, rate, 4);
  PutLe(s, 28, rate * channels * 2, 4);
  PutLe(s, 32, channels * 2, 2);
  PutLe(s, 34, 16, 2);
  PutLe(s, 40, 4, 4);
  PutLe(s, s.size() - 4, data, 4);
  for (uint32_t i = 0; i < data; ++i) s += static_cast<char>(i * 7);
  s += "junk" + std::string(4, '\0');
  PutLe(s, 4, static_cast<uint32_t>(s.size() - 8), 4);
  const fs::path p = dir / "two.wav";
  std::ofstream(p, std::ios::binary) << s;
  return p;
}

// A recording sink that leaves what it was given behind when the player lets it go.
struct KeptSink : RecordingSink {
  explicit KeptSink(std::vector<uint8_t>& keep) : keep_(keep) {}
  ~KeptSink() override { keep_ = data(); }
  std::vector<uint8_t>& keep_;
};

struct Harness {
  std::deque<std::function<void()>> queue;
  RecordingSink* sink = nullptr;  // while the player holds it
  std::vector<uint8_t> delivered;  // what the last sink was given, once the player let it go
  int completions = 0;
  WavPlayer player{[this](int32_t) {
    auto s = std::make_unique<KeptSink>(delivered);
    sink = s.get();
    return s;
  }};
  Harness() {
    player.Attach([this](std::function<void()> f) { queue.push_back(std::move(f)); });
    player.onComplete = [this] { ++completions; };
  }
  int Run(int limit = 1 << 20) {
    int steps = 0;
    while (!queue.empty() && steps < limit) {
      auto f = std::move(queue.front());
      queue.pop_front();
      f();
      ++steps;
    }
    return steps;
  }
};

}  // namespace

TEST(WavPlayer, DeliversTheWholeDataAndCompletesOnce) {
  TempDir dir;
  const fs::path wav = MakeWav(dir, 44100, 2, 2.0);
  Harness h;
  ASSERT_TRUE(h.player.OpenFile(wav.string()));
  EXPECT_EQ(h.player.Length(), 44100 * 2 * 2 * 2);
  EXPECT_EQ(h.player.BufferSize(), 17644);
  ASSERT_TRUE(h.player.Play());
  RecordingSink* sink = h.sink;
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->format().samplesPerSecond, 44100);
  h.Run();
  EXPECT_EQ(h.completions, 1);
  EXPECT_EQ(h.player.BytesDelivered(), h.player.Length());
  EXPECT_FALSE(h.player.Playing());
}

TEST(WavPlayer, StopCompletesOnceAndResumesWhereItStopped) {
  TempDir dir;
  const fs::path wav = MakeWav(dir, 8000, 1, 2.0);
  Harness h;
  ASSERT_TRUE(h.player.OpenFile(wav.string()));
  ASSERT_TRUE(h.player.Play());
  h.Run(3);
  const int64_t played = static_cast<int64_t>(h.sink->data().size());
  EXPECT_GT(played, 0);
  h.player.StopPlay();
  h.player.StopPlay();
  h.Run();
  EXPECT_EQ(h.completions, 1);
  ASSERT_TRUE(h.player.Play());
  h.Run();
  EXPECT_EQ(h.completions, 2);
  EXPECT_EQ(h.player.BytesDelivered(), h.player.Length() - played);
}

TEST(WavPlayer, SeekAndErrors) {
  TempDir dir;
  const fs::path wav = MakeWav(dir, 44100, 2, 0.01);
  WavPlayer unattached([](int32_t) { return std::make_unique<RecordingSink>(); });
  try {
    unattached.Play();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kPlayerNotReady);
  }
  Harness h;
  try {
    h.player.Play();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kPlayerNoFile);
  }
  EXPECT_FALSE(h.player.OpenFile(""));
  ASSERT_TRUE(h.player.OpenFile(wav.string()));
  ASSERT_TRUE(h.player.FileSeek(3));  // block alignment 4: rounds up
  ASSERT_TRUE(h.player.Play());
  h.Run();
  EXPECT_EQ(h.player.BytesDelivered(), h.player.Length() - 4);
  EXPECT_THROW(h.player.FileSeek(h.player.Length()), Error);
  EXPECT_THROW(h.player.FileSeek(-1), Error);

  std::ofstream(dir / "text.wav") << "not a wave at all";
  EXPECT_THROW(h.player.OpenFile((dir / "text.wav").string()), Error);
  EXPECT_THROW(h.player.OpenFile((dir / "missing.wav").string()), Error);
}

// ALSA's null device takes the whole file; a device ALSA does not know gives a clear error, never a crash.
TEST(WavPlayer, AlsaDevices) {
  TempDir dir;
  const fs::path wav = MakeWav(dir, 44100, 2, 2.0);
  std::deque<std::function<void()>> queue;
  WavPlayer player([](int32_t) { return MakeAlsaSink("null"); });
  player.Attach([&](std::function<void()> f) { queue.push_back(std::move(f)); });
  int completions = 0;
  int64_t delivered = 0;
  player.onComplete = [&] { ++completions; delivered = player.BytesDelivered(); };
  ASSERT_TRUE(player.OpenFile(wav.string()));
  try {
    player.Play();
  } catch (const Error& e) {
    GTEST_SKIP() << "ALSA null device not available: " << e.what();
  }
  while (!queue.empty()) {
    auto f = std::move(queue.front());
    queue.pop_front();
    f();
  }
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(delivered, 44100 * 2 * 2 * 2);

  auto missing = MakeAlsaSink("no_such_velunor_device");
  try {
    missing->Open({1, 2, 44100, 176400, 4, 16});
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("No sound output device"), std::string::npos);
  }
}

// The first step primes the device with five buffers; a paused playback writes nothing until it resumes, and
// then goes on where it stood, to the end, completing once.
TEST(WavPlayer, FiveBuffersInFlightAndPauseResume) {
  TempDir dir;
  const fs::path wav = MakeWav(dir, 8000, 1, 2.0);
  Harness h;
  ASSERT_TRUE(h.player.OpenFile(wav.string()));
  EXPECT_THROW(h.player.Pause(true), Error);  // nothing playing yet
  ASSERT_TRUE(h.player.Play());
  h.Run(1);
  const int64_t buffer = h.player.BufferSize();
  EXPECT_EQ(static_cast<int64_t>(h.sink->data().size()), kBuffersInFlight * buffer);
  ASSERT_TRUE(h.player.Pause(true));
  EXPECT_TRUE(h.sink->paused());
  EXPECT_TRUE(h.player.Paused());
  h.Run();
  EXPECT_EQ(static_cast<int64_t>(h.sink->data().size()), kBuffersInFlight * buffer);
  EXPECT_EQ(h.completions, 0);
  EXPECT_TRUE(h.player.Playing());
  ASSERT_TRUE(h.player.Pause(false));
  EXPECT_FALSE(h.sink->paused());
  h.Run();
  EXPECT_EQ(h.completions, 1);
  EXPECT_EQ(h.player.BytesDelivered(), h.player.Length());
  // The data arrived whole and in order: byte i of the data is i * 7. (The player let the sink go at the end.)
  const size_t length = static_cast<size_t>(h.player.Length());
  h.player.CloseFile();
  ASSERT_GE(h.delivered.size(), length);
  bool inOrder = true;
  for (size_t i = 0; i < length; ++i) inOrder = inOrder && h.delivered[i] == static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(inOrder);
  EXPECT_THROW(h.player.Pause(false), Error);  // no file
}
