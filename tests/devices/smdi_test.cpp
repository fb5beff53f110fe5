// SMDI sample transfer against a recording fake SMDI device behind the SCSI command object.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "devices/fakescsi.h"
#include "devices/smdi.h"
#include "foundation/error.h"
#include "foundation/folders.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/reader.h"
#include "samples/smdi_files.h"
#include "samples/writer.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Runs SMDI sample transfers in both directions against a fake sampler that sits behind the SCSI
// send and receive commands. A message sent goes to OnSend, which prepares one reply, and the next
// receive command fetches it through OnReceive. The fixture connects the two and removes the
// waiting times; tests set the fake's samples, packet length, rejections and Wait replies
// beforehand. Afterwards they look at the files written, the packets recorded and the messages
// shown.
uint32_t BE(const Bytes& b, size_t p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[p + static_cast<size_t>(i)];
  return v;
}
// Fills from the last byte backwards and drops whatever does not fit: 22675 in three bytes becomes
// 0x00, 0x58, 0x93.
void PutBytesBE(Bytes& b, size_t p, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) b[p + static_cast<size_t>(i)] = static_cast<uint8_t>(v);
}
// Builds the 11-byte head, which is the signature, two bytes of id, two of sub id and three of
// length, followed by a zeroed payload. The length counts the payload alone, so the first payload
// byte is at 11.
Bytes Message(uint32_t id, uint32_t sub, size_t length) {
  Bytes m(11 + length, 0);
  m[0] = 'S', m[1] = 'M', m[2] = 'D', m[3] = 'I';
  PutBytesBE(m, 4, id, 2);
  PutBytesBE(m, 6, sub, 2);
  PutBytesBE(m, 8, static_cast<uint32_t>(length), 3);
  return m;
}

// An SMDI sampler: answers each message sent with one reply, delivered by the next RECEIVE.
struct FakeSmdi {
  // What the fake holds under one sample number. The period is in nanoseconds, and 22675
  // corresponds to about 44.1 kHz.
  struct Sample {
    int channels = 2, bits = 16;
    uint32_t period = 22675;
    Bytes data;  // 16-bit big-endian words
    std::string name = "PIANO C3";
  };
  std::map<uint32_t, Sample> samples;
  uint32_t devicePacket = 32768;   // what the device acknowledges
  // Counts from 0 and applies in both directions: to the packets the fake receives and to the
  // packet numbers it is asked for. -1 matches none.
  int rejectPacket = -1;           // data packet answered with Reject
  int waits = 0;                   // Wait replies before the next real one
  Bytes lastHeader;                // the Sample Header sent to it
  std::vector<Bytes> packets;      // data packets sent to it
  int endOfProcedure = 0;
  Bytes reply;
  uint32_t packetLength = 32768;
  uint32_t current = 0;

  // Plays the device's side of the protocol: picks the reply by message id and leaves it in reply
  // for the next receive. An id that is not handled leaves the earlier reply in place.
  void OnSend(const Bytes& m) {
    const uint32_t id = BE(m, 4, 2), sub = BE(m, 6, 2);
    if (id == 0x0120) {
      const uint32_t n = BE(m, 11, 3);
      auto it = samples.find(n);
      if (it == samples.end()) {
        reply = Message(0x0002, 0, 0);  // Reject
        return;
      }
      current = n;
      const Sample& s = it->second;
      reply = Message(0x0121, 0, 26 + s.name.size());
      PutBytesBE(reply, 11, n, 3);
      reply[14] = static_cast<uint8_t>(s.bits);
      reply[15] = static_cast<uint8_t>(s.channels);
      PutBytesBE(reply, 16, s.period, 3);
      // The length is given per channel: 60000 bytes of 16-bit stereo are 60000 / 2 / 2 = 15000.
      PutBytesBE(reply, 19, static_cast<uint32_t>(s.data.size() / 2 / static_cast<size_t>(s.channels)), 4);
      PutBytesBE(reply, 32, 60, 2);
      reply[36] = static_cast<uint8_t>(s.name.size());
      std::copy(s.name.begin(), s.name.end(), reply.begin() + 37);
    } else if (id == 0x0121) {
      lastHeader = m;
      reply = Message(0x0122, 1, 6);
      PutBytesBE(reply, 14, devicePacket, 3);
    } else if (id == 0x0122 && sub == 0) {
      // The shorter of the two packet lengths wins, and the fake must remember it because later
      // packet offsets are computed from it.
      packetLength = std::min(BE(m, 14, 3), devicePacket);
      reply = Message(0x0122, 1, 6);
      PutBytesBE(reply, 14, packetLength, 3);
    } else if (id == 0x0110) {
      packets.push_back(m);
      // The packet was stored just before, so size minus 1 is its number counted from 0.
      reply = static_cast<int>(packets.size()) - 1 == rejectPacket ? Message(0x0002, 0, 0) : Message(0x0100, 0, 0);
    } else if (id == 0x0103) {
      const uint32_t n = BE(m, 11, 3);
      const Bytes& d = samples[current].data;
      // Clamped to the end of the data, so a request past the last packet gets an empty one. With
      // 60000 bytes in packets of 10000, packet 5 starts at 50000 and packet 6 would have length
      // 0.
      const size_t off = std::min(d.size(), static_cast<size_t>(n) * packetLength);
      const size_t len = std::min<size_t>(packetLength, d.size() - off);
      if (static_cast<int>(n) == rejectPacket) {
        reply = Message(0x0002, 0, 0);
        return;
      }
      // The three extra bytes are the packet number, which puts the sample data at offset 14.
      reply = Message(0x0110, 0, len + 3);
      PutBytesBE(reply, 11, n, 3);
      std::copy(d.begin() + static_cast<long>(off), d.begin() + static_cast<long>(off + len), reply.begin() + 14);
    } else if (id == 0x0104) {
      ++endOfProcedure;
      reply = Message(0x0100, 0, 0);
    }
  }
  Bytes OnReceive(uint32_t length) {
    // A Wait goes out in place of the prepared reply, which is kept and delivered once the count
    // has run down.
    if (waits > 0) {
      --waits;
      return Message(0x0102, 0, 0);
    }
    Bytes r = reply;
    if (r.size() > length) r.resize(length);
    return r;
  }
};

// The sample-file services, taken from the sample-file layer.
struct SampleFilesAdapter : SampleLayerSmdiFiles {
  std::string extractFolder;
  // Writes two copies of wav, S0.wav and S1.wav, and reports them as extracted. The folder is
  // joined to the name directly, so it has to end with a separator.
  bool ExtractSamples(Asker&, int32_t, ByteBuffer&, const std::string&, const std::string& folder,
                      std::vector<SmdiExtractedSample>& rows) override {
    extractFolder = folder;
    for (int i = 0; i < 2; ++i) {
      const std::string path = folder + "S" + std::to_string(i) + ".wav";
      testsupport::WriteBytes(path, wav);
      rows.push_back({path, "S" + std::to_string(i), std::to_string(i)});
    }
    return true;
  }
  std::string GetSourceObjectName(const ByteBuffer&, const std::string& fileName, int32_t) override { return fileName; }
  Bytes wav;
};

// Puts a 44-byte PCM header in front of the data. The RIFF size leaves out its own first 8 bytes
// and is therefore 36 plus the data, and 16-bit stereo at 44100 gives 176400 bytes per second.
Bytes MakeWav(int channels, int bits, uint32_t rate, const Bytes& data) {
  Bytes w(44, 0);
  auto le = [&](size_t p, uint32_t v, int n) {
    for (int i = 0; i < n; ++i, v >>= 8) w[p + static_cast<size_t>(i)] = static_cast<uint8_t>(v);
  };
  std::copy_n("RIFF", 4, w.begin());
  le(4, static_cast<uint32_t>(36 + data.size()), 4);
  std::copy_n("WAVEfmt ", 8, w.begin() + 8);
  le(16, 16, 4);
  le(20, 1, 2);
  le(22, static_cast<uint32_t>(channels), 2);
  le(24, rate, 4);
  le(28, rate * static_cast<uint32_t>(channels * bits / 8), 4);
  le(32, static_cast<uint32_t>(channels * bits / 8), 2);
  le(34, static_cast<uint32_t>(bits), 2);
  std::copy_n("data", 4, w.begin() + 36);
  le(40, static_cast<uint32_t>(data.size()), 4);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// Puts the fake sampler behind host adapter 0, ID 2 of a recording SCSI object. The image file is
// needed for AddDevice alone, since the SMDI traffic goes through the handler for other commands.
class Smdi : public ::testing::Test {
 protected:
  void SetUp() override {
    // SmdiTimes hands out shared settings, so the zeros would stay in force for later tests;
    // TearDown puts the defaults back.
    SmdiTimes() = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    testsupport::WriteBytes(dir_ / "unused.img", {});
    auto& d = scsi_.AddDevice(0, 2, dir_ / "unused.img", 512, 3, "E-mu    Emulator IV");
    d.other = [this](const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& data, uint32_t length) {
      // 0x0A sends and 0x08 receives. The length in bytes 2 to 4 of the send command must equal
      // the data that comes with it, and other commands end in a sense error.
      if (cdb[0] == 0x0A) {
        EXPECT_EQ((uint32_t{cdb[2]} << 16 | uint32_t{cdb[3]} << 8 | cdb[4]), data.size());
        dev_.OnSend(data);
        return std::vector<uint8_t>{};
      }
      if (cdb[0] == 0x08) return dev_.OnReceive(length);
      ThrowScsiError(scsierr::kSense);
    };
  }
  void TearDown() override {
    SmdiTimes() = {};
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
  RecordingScsi scsi_;
  FakeSmdi dev_;
  SampleFilesAdapter files_;
  const std::string path_ = "1090";  // family 17, host adapter 0, ID 2
};

TEST_F(Smdi, ReceivesAStereoSampleIntoAWavFile) {
  FakeSmdi::Sample s;
  // The i / 256 term shifts the pattern from one 256-byte stretch to the next, so data from a
  // wrong packet offset would not match by chance.
  for (int i = 0; i < 60000; ++i) s.data.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  dev_.samples[3] = s;
  dev_.devicePacket = 10000;  // the device's packet length is the one used
  SaveOption("SampleRateAveraging", "0", "Setup");  // the WAV writer keeps the rate as received
  ScriptedPrompter script;
  script.ExpectMessage("transferred successfully as PIANO C3.", kOK);
  bool ok = true;
  PrompterAsker asker(script);
  ASSERT_EQ(ReceiveSmdiSample(asker, scsi_, files_, path_, 0, dir_.path().string(), 3, "PIANO C3 (3)", &ok), 2);
  EXPECT_TRUE(ok);
  const fs::path wav = dir_ / "PIANO C3.wav";
  ASSERT_TRUE(fs::exists(wav));
  ASSERT_TRUE(testsupport::HaveTool("soxi"));
  // 1,000,000,000 / 22675 is 44101.4, and the file carries 44102. With rate averaging on, the
  // writer would not keep this odd number.
  EXPECT_EQ(testsupport::Run({"soxi", "-r", wav.string()}).out, "44102\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", wav.string()}).out, "2\n");
  // The words arrive big-endian and are stored little-endian.
  const auto got = testsupport::ReadBytes(wav);
  // The place of the data is taken from the file itself, so the comparison does not depend on the
  // size of the header written.
  SampleInfo info;
  ASSERT_TRUE(GetWAVInfo(wav.string(), info));
  ASSERT_EQ(info.DataSize, 60000);
  for (size_t i = 0; i < 60000; i += 2) {
    ASSERT_EQ(got[static_cast<size_t>(info.DataStart) + i], s.data[i + 1]) << i;
    ASSERT_EQ(got[static_cast<size_t>(info.DataStart) + i + 1], s.data[i]) << i;
  }
  EXPECT_EQ(dev_.endOfProcedure, 1);
}

// Three receives that cannot succeed: one breaks off in the middle and two are turned down because
// of their sample header. The result is 1 and ok is cleared in each.
TEST_F(Smdi, FailedOrRefusedReceivesLeaveNoFile) {
  struct Row {
    const char* name;
    int bits;
    uint32_t period;
    int reject;
    const char* message;
  } rows[] = {{"rejected packet", 16, 22675, 2, "Error in Proc"},
              {"8-bit sample", 8, 22675, -1, "only 16-bit samples"},
              {"period 0", 16, 0, -1, "period or channel count of 0"}};
  for (const auto& r : rows) {
    FakeSmdi::Sample s;
    s.bits = r.bits;
    s.period = r.period;
    // 200000 bytes need at least seven packets of 32768, so the rejected packet 2 comes when part
    // of the data has already arrived.
    s.data.assign(200000, 1);
    dev_.samples[1] = s;
    dev_.rejectPacket = r.reject;
    ScriptedPrompter script;
    script.ExpectMessage(r.message, kOK);
    // A rejected packet brings two messages in a row; the other rows expect one.
    if (r.reject >= 0) script.ExpectMessage("SMDI transfer error #0x0", kOK);
    bool ok = true;
    PrompterAsker asker(script);
    EXPECT_EQ(ReceiveSmdiSample(asker, scsi_, files_, path_, 0, dir_.path().string(), 1, "PIANO C3 (1)", &ok), 1)
        << r.name;
    EXPECT_FALSE(ok) << r.name;
    EXPECT_EQ(script.remaining(), 0u) << r.name;
    // The fixture's own image is the one file allowed to remain, so a partly written WAV would be
    // caught here.
    for (const auto& f : fs::directory_iterator(dir_.path()))
      EXPECT_EQ(f.path().extension(), ".img") << r.name << ": " << f.path();
  }
}

// A target that exists: the overwrite question and, on No, the save dialog go to the asker handed in; a
// cancelled dialog receives nothing.
TEST_F(Smdi, ExistingTargetAsksTheAskerHandedIn) {
  FakeSmdi::Sample s;
  s.data.assign(2000, 1);
  dev_.samples[1] = s;
  testsupport::WriteText(dir_ / "PIANO C3.wav", "mine");
  struct Answers : Asker {
    Reply Put(const Question& q) override {
      asked.push_back(q);
      Reply r;
      // The same No goes back for both questions. For the file dialog it comes with no file name,
      // which counts as cancelled.
      r.button = kNo;
      return r;
    }
    std::vector<Question> asked;
  } asker;
  bool ok = true;
  EXPECT_EQ(ReceiveSmdiSample(asker, scsi_, files_, path_, 0, dir_.path().string(), 1, "PIANO C3 (1)", &ok), 1);
  EXPECT_FALSE(ok);
  ASSERT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[0].kind, QuestionKind::Message);
  EXPECT_EQ(asker.asked[0].text, (dir_ / "PIANO C3.wav").string() + " exists. Overwrite?");
  // The overwrite question offers Cancel as well, so No can lead on to the save dialog while the
  // existing file stays as it was.
  EXPECT_EQ(asker.asked[0].flags, kYesNoCancel | kQuestion);
  const FileDialogRequest& save = asker.asked[1].file;
  EXPECT_EQ(asker.asked[1].kind, QuestionKind::ChooseFile);
  EXPECT_EQ(save.folder, dir_.path().string());
  EXPECT_EQ(save.fileName, "PIANO C3.wav");
  EXPECT_EQ(save.filter, "Wave Files|*.wav");
  EXPECT_EQ(save.title, "Save File As");
  EXPECT_FALSE(save.open);
  EXPECT_EQ(testsupport::ReadText(dir_ / "PIANO C3.wav"), "mine");
}

TEST_F(Smdi, SendsA100000ByteStereoWavInComputedPackets) {
  Bytes data(100000);
  // The pattern repeats after 251 bytes, which does not divide the packet size, so packets in the
  // wrong order would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  testsupport::WriteBytes(dir_ / "kick.wav", MakeWav(2, 16, 44100, data));
  ScriptedPrompter script;
  script.ExpectMessage("\"kick\" transferred successfully", kOK);
  int32_t number = 7;
  PrompterAsker asker(script);
  ASSERT_EQ(SendSmdiSample(asker, scsi_, files_, path_, (dir_ / "kick.wav").string(), 1, number, kSmdiWav), 2);
  // After a successful send the number has moved on to the next one, ready for another sample.
  EXPECT_EQ(number, 8);
  const Bytes& h = dev_.lastHeader;
  EXPECT_EQ(BE(h, 11, 3), 7u);
  EXPECT_EQ(h[14], 16);
  EXPECT_EQ(h[15], 2);
  // 1,000,000,000 / 44100 is 22675.7, cut off and not rounded. The length below is 100000 / 4 =
  // 25000 per channel.
  EXPECT_EQ(BE(h, 16, 3), 22675u);
  EXPECT_EQ(BE(h, 19, 4), 25000u);
  EXPECT_EQ(h[31], 127);  // no loop
  EXPECT_EQ(std::string(h.begin() + 37, h.begin() + 37 + h[36]), "kick");
  ASSERT_EQ(dev_.packets.size(), 4u);
  // Three full packets carry 3 * 32740 = 98220 bytes and leave 1780 for the last.
  const size_t sizes[] = {32740, 32740, 32740, 1780};
  size_t off = 0;
  for (size_t i = 0; i < 4; ++i) {
    const Bytes& pk = dev_.packets[i];
    EXPECT_EQ(BE(pk, 11, 3), i);
    // The length field includes the three-byte packet number, and the whole message has the
    // 11-byte head on top, which makes 14.
    EXPECT_EQ(BE(pk, 8, 3), sizes[i] + 3);
    ASSERT_EQ(pk.size(), sizes[i] + 14);
    // WAV words are stored low byte first and SMDI words high byte first, so the bytes of each
    // pair trade places.
    for (size_t k = 0; k < sizes[i]; k += 2) {
      ASSERT_EQ(pk[14 + k], data[off + k + 1]);
      ASSERT_EQ(pk[14 + k + 1], data[off + k]);
    }
    off += sizes[i];
  }
  EXPECT_EQ(dev_.endOfProcedure, 1);
}

TEST_F(Smdi, SendHonoursTheAcknowledgedLengthAndStopsOnReject) {
  testsupport::WriteBytes(dir_ / "s.wav", MakeWav(2, 16, 44100, Bytes(100000, 3)));
  {
    dev_.devicePacket = 16000;
    ScriptedPrompter script;
    int32_t number = 0;
    PrompterAsker asker(script);
    ASSERT_EQ(SendSmdiSample(asker, scsi_, files_, path_, (dir_ / "s.wav").string(), 1, number, kSmdiWav, false), 2);
    // 100000 bytes at the acknowledged 16000 make six full packets and one of 4000.
    ASSERT_EQ(dev_.packets.size(), 7u);
    EXPECT_EQ(dev_.packets[0].size(), 16014u);
    EXPECT_EQ(dev_.packets[6].size(), 4000u + 14);
  }
  // The fake finds the packet to reject by the size of this list, so it has to be emptied before
  // the second send.
  dev_.packets.clear();
  dev_.rejectPacket = 1;
  ScriptedPrompter script;
  script.ExpectMessage("did not accept packet 1", kOK);
  int32_t number = 0;
  PrompterAsker asker(script);
  EXPECT_EQ(SendSmdiSample(asker, scsi_, files_, path_, (dir_ / "s.wav").string(), 1, number, kSmdiWav), 1);
  // Packets 0 and 1 went out and nothing after the rejection. The sample number stays as it was,
  // because it moves on after success alone.
  EXPECT_EQ(dev_.packets.size(), 2u);
  EXPECT_EQ(dev_.endOfProcedure, 1);  // only the first send's
  EXPECT_EQ(number, 0);
}

TEST_F(Smdi, EightBitSamplesAreSentAsSixteenBitWords) {
  testsupport::WriteBytes(dir_ / "e.wav", MakeWav(1, 8, 22050, Bytes{0x80, 0xFF, 0x00, 0x81}));
  ScriptedPrompter script;
  int32_t number = 0;
  PrompterAsker asker(script);
  ASSERT_EQ(SendSmdiSample(asker, scsi_, files_, path_, (dir_ / "e.wav").string(), 1, number, kSmdiWav, false), 2);
  EXPECT_EQ(dev_.lastHeader[14], 16);
  EXPECT_EQ(BE(dev_.lastHeader, 19, 4), 4u);
  ASSERT_EQ(dev_.packets.size(), 1u);
  // 8-bit WAV samples are unsigned around 0x80. Taking 0x80 away and using the result as the high
  // byte turns 0xFF into 0x7F00, 0x00 into 0x8000 and 0x81 into 0x0100.
  EXPECT_EQ(Bytes(dev_.packets[0].begin() + 14, dev_.packets[0].end()),
            (Bytes{0x00, 0x00, 0x7F, 0x00, 0x80, 0x00, 0x01, 0x00}));
}

TEST_F(Smdi, WaitRepliesAndFreeSampleNumbers) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  for (uint32_t n = 1; n <= 5; ++n) dev_.samples[n].data.assign(4, 0);
  SmdiSampleHeader h;
  // 21 Wait replies are still sat out, while the 22nd makes the request give up with no header
  // found; the two calls fix both sides of that limit.
  dev_.waits = 21;
  SmdiSampleHeaderRequest(asker, scsi_, path_, 3, h);
  EXPECT_TRUE(h.HeaderFound);
  EXPECT_EQ(h.NameText, "PIANO C3");
  // Four bytes of 16-bit stereo are one word per channel.
  EXPECT_EQ(h.LengthWords, 1);
  dev_.waits = 22;
  SmdiSampleHeaderRequest(asker, scsi_, path_, 3, h);
  EXPECT_FALSE(h.HeaderFound);
  dev_.waits = 0;
  // The count shows each number it checks in the window's status panel and clears the panel at the end.
  struct ExplorerPanel : SilentStatusSink {
    void SetExplorerText(std::string_view t) override { shown.emplace_back(t); }
    std::vector<std::string> shown;
  } sink;
  const std::vector<std::string>& panel = sink.shown;
  batchPrompter.SetStatusSink(&sink);
  // Numbering starts at 1 for this device and samples 1 to 5 exist, so 6 is the first free number.
  EXPECT_EQ(CountSMDISamples(asker, scsi_, path_, "E-mu    Emulator IV"), 6);
  batchPrompter.SetStatusSink(nullptr);
  // Six numbers checked and one final text that empties the panel.
  ASSERT_EQ(panel.size(), 7u);
  EXPECT_EQ(panel.front(), "Checking E-mu    Emulator IV; Sample #1");
  EXPECT_EQ(panel[5], "Checking E-mu    Emulator IV; Sample #6");
  EXPECT_EQ(panel.back(), "");
  // This device counts from 0, and sample 0 is missing, so the search ends at once. With sample 0
  // added and 5 taken away below, 0 to 4 are in use and 5 is free.
  EXPECT_EQ(CountSMDISamples(asker, scsi_, path_, "ENSONIQ ASR-X SAMPLER"), 0);
  dev_.samples[0].data.assign(4, 0);
  dev_.samples.erase(5);
  EXPECT_EQ(CountSMDISamples(asker, scsi_, path_, "ENSONIQ ASR-X SAMPLER"), 5);
}

// The caller names the device: its caption is in the messages and decides the numbering (from 1 on E-mu ESi
// and Emulator IV devices); without one the device path stands for it.
TEST_F(Smdi, SendNamesTheDeviceByTheCallersCaption) {
  testsupport::WriteBytes(dir_ / "s.wav", MakeWav(1, 16, 44100, Bytes(200, 1)));
  const std::string emu = "E-mu    Emulator IV";
  const SmdiCaption tree = [&](std::string_view device) { return device == path_ ? emu : std::string("other"); };
  struct Case {
    SmdiCaption caption;
    std::string named;
    uint32_t number;
  };
  for (const Case& c : {Case{tree, emu, 1}, Case{{}, std::string(path_), 0}}) {
    ScriptedPrompter script;
    script.ExpectMessage("\"s\" transferred successfully to " + c.named + ".", kOK);
    // A start value of -1 leaves the choice of number to the send. The fake holds no samples, so
    // the first number of the device's own counting is taken: 1 with the E-mu caption, 0 with the
    // bare path.
    int32_t number = -1;
    PrompterAsker asker(script);
    ASSERT_EQ(
        SendSmdiSample(asker, scsi_, files_, path_, (dir_ / "s.wav").string(), 1, number, kSmdiWav, true, {}, {},
                       c.caption),
        2)
        << c.named;
    EXPECT_EQ(BE(dev_.lastHeader, 11, 3), c.number) << c.named;
  }
}

TEST_F(Smdi, SendSamplesExtractsIntoThePrivateTemporaryFolder) {
  files_.wav = MakeWav(1, 16, 44100, Bytes(2000, 5));
  testsupport::WriteBytes(dir_ / "S0.wav", Bytes{1, 2, 3});  // a user's file of the same name
  ScriptedPrompter script;
  script.ExpectMessage("transferred successfully", kOK);
  ByteBuffer image;
  PrompterAsker asker(script);
  EXPECT_EQ(SendSamplesToSmdi(asker, scsi_, files_, path_, image, 202, 0, (dir_ / "bank.gig").string()), 0);
  // rfind with position 0 matches just at the start, so the result 0 means that the folder lies
  // below the temporary folder.
  EXPECT_EQ(files_.extractFolder.rfind(GetTempFolder(), 0), 0u) << files_.extractFolder;
  EXPECT_FALSE(fs::exists(files_.extractFolder));
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "S0.wav"), (Bytes{1, 2, 3}));
  // Two extracted samples of 2000 bytes fit in one packet each.
  EXPECT_EQ(dev_.packets.size(), 2u);
  EXPECT_EQ(SmdiTypeForSource(12), kSmdiAiff);
  EXPECT_EQ(SmdiTypeForSource(1), 0);
}

// A sample that fails goes to the non-fatal error box; Cancel there ends the transfer before the next
// sample: the status window is closed and the private folder removed before the cancel goes to the caller.
TEST_F(Smdi, CancelAtTheErrorBoxClosesTheStatusAndRemovesTheFolder) {
  // Not a WAV file, so the first of the two extracted samples already fails.
  files_.wav = Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'};
  ScriptedPrompter script;
  script.ExpectMessage("non-fatal", kCancel);
  ByteBuffer image;
  PrompterAsker asker(script);
  EXPECT_THROW(SendSamplesToSmdi(asker, scsi_, files_, path_, image, 202, 0, (dir_ / "bank.gig").string()), Cancelled);
  EXPECT_EQ(script.remaining(), 0u);
  // One question in total shows that the second sample, which is just as unreadable, was not tried
  // after the Cancel.
  EXPECT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(StatusNestingCount(), 0);
  // Makes sure that a folder was handed out at all, since the check below would also pass for an
  // empty name.
  EXPECT_FALSE(files_.extractFolder.empty());
  EXPECT_FALSE(fs::exists(files_.extractFolder));
  EXPECT_TRUE(dev_.packets.empty());
}

}  // namespace
