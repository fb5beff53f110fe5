/*
 * Turns the programs of an Akai volume image into Ensoniq instruments and writes them to a folder
 * or an Ensoniq volume. BuildEnsoniqFromAkai goes from directory entry to program, keygroup and
 * zone, and gives the instrument builder a SampleInfo plus byte overrides for each zone it can
 * use. Sample data goes into an instrument once; later zones on the same sample refer to the first
 * wavesample. AkaiToEnsoniq builds the whole volume before it writes anything, so damage found
 * while building leaves no files behind.
 */
#include "converters/akai_ensoniq.h"

#include <algorithm>
#include <array>

#include "converters/converter_errors.h"
#include "converters/converter_options.h"
#include "devices/detect.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"

namespace velunor::ensoniq {

namespace {

// Akai envelope values 0-99 as Ensoniq times, and sustain values as Ensoniq levels.
constexpr std::array<uint8_t, 100> kTime = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
    1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  3,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 31, 33, 35, 37, 39, 40, 42, 44, 46, 48, 50, 52,
    54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 86, 87, 89, 91, 93, 94, 96, 97, 99};
// Not linear: 50 gives 40, and the steep part begins above 61, reaching 127 at 99.
constexpr std::array<uint8_t, 100> kLevel = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 23, 24, 26, 27,
    29, 30, 32, 33, 34, 34, 35, 35, 35, 36, 36, 36, 36, 37, 37, 37, 37, 38, 38, 38, 38, 39, 39, 39, 39,
    40, 40, 40, 40, 41, 41, 41, 41, 42, 42, 42, 42, 44, 46, 48, 50, 52, 54, 57, 60, 64, 67, 70, 73, 76,
    78, 81, 84, 87, 90, 93, 96, 98, 100, 102, 104, 106, 108, 109, 110, 112, 114, 116, 118, 120, 122, 124, 125, 126, 127};

// Both lookups cap the index, so a damaged value of 120 reads the entry for 99 instead of running
// past the table.
uint8_t A(uint8_t v) { return kTime[std::min<size_t>(v, 99)]; }
uint8_t B(uint8_t v) { return kLevel[std::min<size_t>(v, 99)]; }

// Strips spaces at both ends. A name of blanks becomes empty, which the zone loop takes as "no
// sample".
std::string Trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Keeps the low eight bits, the two's complement form of a small negative number: -30 becomes 226.
uint8_t SignedByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

// Any zone that can't be used is skipped, while a program or sample reaching beyond the image
// throws and ends the whole build. A pressed Cancel drops the instruments finished so far.
std::optional<std::vector<MadeEnsoniqInstrument>> BuildEnsoniqFromAkai(Asker& asker, const ByteBuffer& vol) {
  std::vector<MadeEnsoniqInstrument> out;
  const int32_t dirSize = akai::GetAkaiDirSize(vol);
  // Limited by the image size as well, so that a truncated image is never read beyond its last
  // whole 24-byte entry.
  const int64_t entries = std::min<int64_t>(dirSize, static_cast<int64_t>(vol.size())) / 24;
  const auto entryStart = [&](int64_t e) { return int64_t{GetWordLE(vol, e + 20)} * 8192; };  // unsigned blocks
  const auto entryLength = [&](int64_t e) { return int64_t{vol[e + 17]} | (int64_t{vol[e + 18]} << 8) | (int64_t{vol[e + 19]} << 16); };
  for (int64_t i = 0; i < entries; ++i) {
    const int64_t e = 24 * i;
    const uint8_t type = vol[e + 16];
    if (type != akai::kTypeS1000Program && type != akai::kTypeS3000Program) continue;
    const std::string program = Trimmed(akai::GetAkaiName(vol, e));
    const int64_t P = entryStart(e);
    // The program header takes as much room as one keygroup, so keygroup k, counted from 1, starts
    // at P + k * K.
    const int64_t K = type == akai::kTypeS1000Program ? 150 : 192;  // this program's own keygroup size
    if (!vol.Contains(P, K)) throw Error(err::kBadFormat, "the program " + program + " lies outside the volume", "AkaiToEnsoniq");
    const int32_t count = vol[P + 42];
    // Header and keygroups together: three S1000 keygroups need 150 * 4 = 600 bytes. Every
    // keygroup read below relies on this check.
    if (!vol.Contains(P, K * (count + 1))) throw Error(err::kBadFormat, "the program " + program + " is cut short", "AkaiToEnsoniq");
    const int32_t tp = akai::GetAkaiTuneCents(vol, P + 65);
    ByteBuffer inst;
    // Belongs to one instrument and starts empty for each program, since wavesample numbers have
    // meaning only inside their own image.
    std::vector<std::pair<std::string, int32_t>> stored;  // sample name -> the wavesample holding its data
    for (int32_t k = 1; k <= count; ++k) {
      const int64_t kg = P + k * K;
      for (int32_t z = 0; z < 4; ++z) {
        const int64_t Z = kg + 34 + 24 * z;
        const std::string sample = Trimmed(akai::GetAkaiName(vol, Z));
        ShowProgressPercent(asker, z + 4 * k, 4 * count);
        if (sample.empty() || !akai::AkaiSampleExists(vol, {}, sample, dirSize)) continue;
        if (CheckCancelPressed(asker)) return std::nullopt;
        SetStatusText(asker, "Translating Akai Program \"" + program + "\" to Ensoniq format...\r\nConverting Sample \"" + sample + "\"...");
        // The first directory entry with the name wins. Only the low four bits of the type are
        // compared, so 0x73 and 0xF3 both count as samples.
        int64_t S = -1, length = 0;
        for (int64_t j = 0; j < entries && S < 0; ++j)
          if ((vol[24 * j + 16] & 0x0F) == 3 && Trimmed(akai::GetAkaiName(vol, 24 * j)) == sample) {
            S = entryStart(24 * j);
            length = entryLength(24 * j);
          }
        if (S < 0 || !vol.Contains(S, 48)) continue;
        // The entry's length covers header and data, so the header is what the data leaves over:
        // 20150 bytes with 10000 sample words give 20000 and 150. A word count too large for the
        // entry makes headerBytes too small or negative, and the test below catches it.
        const int64_t dataBytes = 2 * int64_t{GetDWordLE(vol, S + 26)}, headerBytes = length - dataBytes;
        if (headerBytes < 48 || !vol.Contains(S, length))
          throw Error(err::kBadFormat, "the sample " + sample + " lies outside the volume", "AkaiToEnsoniq");
        SampleInfo info;
        info.InstName = program;
        info.Name = Trimmed(akai::GetAkaiName(vol, S + 3));
        // Keys below 21 are raised to 21; a keygroup from 0 to 60 becomes 21 to 60.
        info.LoKey = static_cast<uint8_t>(std::clamp<int>(vol[kg + 3], 21, 127));
        info.HiKey = static_cast<uint8_t>(std::clamp<int>(vol[kg + 4], 21, 127));
        info.LoVel = vol[Z + 12];
        info.HiVel = vol[Z + 13];
        info.Bits = 16;
        info.Channels = 1;
        info.DataSize = static_cast<int32_t>(dataBytes);
        info.SampleRate = 44100;
        WavesampleOverrides o;
        o.Clear();
        ByteBuffer data;
        // The iterator is used again after the wavesample is added, so nothing may be put into
        // stored before that point.
        auto it = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == sample; });
        if (it == stored.end()) {
          data = vol.Slice(S + headerBytes, dataBytes);
          // Akai words have the low byte first; the instrument gets them high byte first.
          for (int64_t b = 0; b + 1 < dataBytes; b += 2) std::swap(data[b], data[b + 1]);
          // Two zeros mark a wavesample with data of its own. Otherwise the pair names the
          // wavesample that has the data and its layer, counted from 1, and the data buffer stays
          // empty.
          o.Set(34, 0);
          o.Set(36, 0);
        } else {
          o.Set(34, static_cast<uint8_t>(it->second));
          o.Set(36, static_cast<uint8_t>(inst.size() >= 1168 ? GetEnsoniqWavesampleLayer(inst, it->second) + 1 : 1));
        }
        // The zone's mode decides first: 1 and 2 loop, anything higher doesn't. Mode 0 leaves it
        // to the sample, which loops if it has a loop and its own mode is 0 or 1.
        const uint8_t mode = vol[Z + 19];
        if (mode != 0) info.numLoops = (mode == 1 || mode == 2) ? 1 : 0;
        else info.numLoops = (vol[S + 16] != 0 && vol[S + 19] <= 1) ? 1 : 0;
        info.SS = static_cast<int32_t>(GetDWordLE(vol, S + 30));
        info.SE = static_cast<int32_t>(GetDWordLE(vol, S + 34));
        if (info.numLoops == 1) {
          info.LE = static_cast<int32_t>(GetDWordLE(vol, S + 38));
          // The sample stores the loop's end and length, not its start: end 5000 and length 1200
          // give 3800. A length beyond the end gives 0.
          info.LS = std::max<int32_t>(0, info.LE - static_cast<int32_t>(GetDWordLE(vol, S + 44)));
        } else {
          info.LE = std::max<int32_t>(0, info.SE - 1);
          info.LS = 0;
        }
        // Whole hundreds of cents of the keygroup and zone move the root; the remainders are the fine tune.
        const int32_t tk = akai::GetAkaiTuneCents(vol, kg + 5), tz = akai::GetAkaiTuneCents(vol, Z + 14);
        // Division and remainder both go toward zero, so the parts keep their sign. With tk 130,
        // tz -250 and tp 40, f is 30 - 50 + 40 = 20; a root of 60 becomes 60 - 1 + 2 = 61 with 20
        // cents of fine tune, together the wanted -80 cents. The program's own whole semitones are
        // left out here and go into the transpose below.
        const int32_t f = tk % 100 + tz % 100 + tp % 100;
        info.RootKey = static_cast<uint8_t>(std::clamp(vol[S + 2] - tk / 100 - tz / 100 - f / 100, 0, 127));
        o.Set(182, SignedByte(f % 100));
        // The amplitude envelope.
        const uint8_t attack = A(vol[kg + 12]);
        o.Set(132, attack);
        // A converted time of up to 5 (Akai 0-40) also raises the level at 130: time 0 gives 127,
        // time 2 gives 127 - 50 = 77. Slower attacks begin at 0.
        if (attack > 5) {
          o.Set(130, 0);
          o.Set(128, 0);
        } else {
          o.Set(130, static_cast<uint8_t>(127 - static_cast<int32_t>(attack * 25.4)));
        }
        for (int row : {136, 142, 148}) o.Set(row, 127);
        o.Set(138, 0);
        o.Set(144, 0);
        o.Set(150, A(vol[kg + 13]));
        // Byte 14 is a level and goes through kLevel, unlike the times around it. Sustain 50 gives
        // 40 here and half of that, 20, at 152.
        o.Set(154, B(vol[kg + 14]));
        o.Set(152, static_cast<uint8_t>(B(vol[kg + 14]) / 2));
        o.Set(156, A(vol[kg + 15]));
        if (vol[P + 26] != 0) o.Set(158, 1);
        // Stretches -50..50 to -127..127; -50 is stored as 129, the byte form of -127.
        o.Set(221, SignedByte(static_cast<int32_t>(RoundHalfEven(static_cast<int8_t>(vol[Z + 18]) * 2.54))));
        const int32_t number = AddEnsoniqWavesample(inst, data, info, o);
        if (number <= 0) continue;  // no layer or number left: this zone is missing
        // Entered only after the builder accepted the wavesample, so later zones never refer to
        // one that was left out.
        if (it == stored.end()) stored.emplace_back(sample, number);
        // The flag is kept per zone in the Akai keygroup but per layer in the instrument, so one
        // zone with the flag sets it for its whole layer.
        if (vol[kg + 132 + z] == 1) {
          const int layer = GetEnsoniqWavesampleLayer(inst, number);
          if (layer >= 0 && layer < kLayers && Present(LayerOffset(inst, layer))) inst[LayerOffset(inst, layer) + 44] = 1;
        }
      }
    }
    // A program whose zones were all skipped still has an empty image here and yields no
    // instrument.
    if (inst.size() <= 513) continue;
    // Octaves and the program's whole semitones: octave -1 and 250 cents give -12 + 2 = -10. The
    // remaining 50 cents are already in the fine tune of each wavesample.
    int32_t transpose = static_cast<int8_t>(vol[P + 21]) * 12 + tp / 100;
    if (type == akai::kTypeS3000Program) transpose += static_cast<int8_t>(vol[P + 75]);
    inst[578] = SignedByte(transpose);
    out.push_back({program, std::move(inst)});
  }
  return out;
}

// Result 2 survives files the user chose to skip. A failed write to an Ensoniq volume sets 1 but
// lets the remaining instruments go on, whereas an exception ends the run.
int32_t AkaiToEnsoniq(Asker& asker, const std::string& destination, const ByteBuffer& volume, int32_t& folderBlock,
                      bool showFinalMessage, std::vector<std::string>* written) {
  const RunConverterOptions runOptions;
  // The first directory entry's name stands for the volume; an image too short to hold one gives
  // an empty name.
  const std::string name = volume.size() >= 12 ? Trimmed(akai::GetAkaiName(volume, 0)) : std::string();
  ShowStatus(asker, 1, "Translating " + name + " to Ensoniq...", true);
  int32_t result = 2;
  try {
    std::optional<std::vector<MadeEnsoniqInstrument>> built = BuildEnsoniqFromAkai(asker, volume);
    if (!built) {
      ShowStatus(asker, -1);
      return 1;
    }
    std::vector<MadeEnsoniqInstrument>& instruments = *built;
    const std::string ext = CurrentOptions<ConverterOptions>().ensoniqFxPreference == "33" ? ".efa" : ".efe";
    for (MadeEnsoniqInstrument& a : instruments) {
      ShowProgressPercent(asker, 95, 100);
      if (IsDevicePath(destination)) {
        SetStatusText(asker, "Translating Akai Program \"" + a.name + "\" to Ensoniq format...\r\nWriting to Ensoniq disk...");
        const std::string device = GetDevicePart(destination) + "\\";
        // What follows the device part is the path inside the volume, passed on without leading
        // slashes.
        std::string inner = destination.substr(std::min(destination.size(), GetDevicePart(destination).size()));
        while (!inner.empty() && (inner.front() == '\\' || inner.front() == '/')) inner.erase(0, 1);
        // A given directory block takes precedence: the inner path is then passed as empty.
        // Working on a copy leaves the caller's folderBlock as it was for every instrument.
        int32_t dir = folderBlock >= 1 ? folderBlock : 0, first = 0;
        if (WriteEnsoniqFile(asker, device, "", a.image, folderBlock >= 1 ? std::string() : inner, 0, dir, first) != 2) {
          result = 1;  // the writer said why
          continue;
        }
        if (written) written->push_back(a.name);
      } else {
        std::string file = SafeChildPath(destination, MakeLegalName(a.name) + ext);
        const int32_t c = CheckTargetFile(asker, file, ext, 3);
        if (c == tfc::kCancel) {
          ShowStatus(asker, -1);
          return 1;
        }
        if (c == tfc::kSkip || c == tfc::kSkipAll) continue;
        SetStatusText(asker, "Translating Akai Program \"" + a.name + "\" to Ensoniq format...\r\nWriting to " + StripPath(file, 100000));
        WriteFileReplacing(file, [&](int fd) { WriteAt(fd, a.image.data(), a.image.size(), 0, "AkaiToEnsoniq"); });
        if (written) written->push_back(file);
      }
    }
    // Not shown after a failed write, even if other instruments were written.
    if (showFinalMessage && result == 2) asker.Message("Finished converting \"" + name + "\" to Ensoniq format.");
  } catch (const Cancelled&) {
    // A cancel ends quietly; other errors are shown to the user.
    result = 1;
  } catch (const Error& x) {
    converters::ShowEnsoniqConversionError(asker, "AkaiToEnsoniq", name, x);
    result = 1;
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::ensoniq
