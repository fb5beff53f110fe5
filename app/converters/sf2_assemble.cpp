/*
 * Builds one SoundFont 2 file from an Ensoniq instrument, an Akai volume image or an E-mu bank.
 * AssembleSoundFont loads the source and picks a reader, which fills a Bank with 16-bit sample
 * data and with the preset, instrument and zone lists. Zones name samples by their index in
 * bank.samples, so samples may only be appended, and each reader keeps a map that stores shared
 * data once. The sample data is written first, then the lists and the sample headers, whose
 * positions must repeat the spacing used for the data. Chunk sizes are filled in once the lengths
 * are known, and the output is committed last.
 */
#include "converters/sf2_assemble.h"

#include <algorithm>
#include <map>
#include <vector>

#include "converters/sf2_write.h"
#include "devices/detect.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/eos_bank.h"
#include "formats/emu/esi_make.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "samples/eos_points.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/soundfont_head.h"

namespace velunor::giga {

using namespace xutil;

namespace {

// One sample of the bank: its 16-bit little-endian points and its header fields (loop end: the first
// point after the loop, relative to the sample's start).
struct BankSample {
  std::string name;
  ByteBuffer data;
  int32_t rate = 44100;
  int32_t rootKey = 60;
  // Without a usable loop the readers leave the start at 0 and set the end to the frame count, so
  // the loop spans the whole sample.
  int32_t loopStart = 0, loopEnd = 0;
};

struct Bank {
  // The first object name that is not empty; it goes into the file's header.
  std::string name;
  std::vector<BankSample> samples;
  SoundFontLists lists;
  // Serves as the number of the next preset and, at the end, as the result of AssembleSoundFont.
  int32_t presets = 0;
};

// Opens one preset and its instrument (one preset zone naming it); the zones follow.
void BeginObject(Bank& bank, const std::string& name) {
  AddSoundFontPreset(bank.lists, name, bank.presets, 0);
  AddSoundFontZone(bank.lists, true);
  // The index of the instrument about to be added: 8 bytes of chunk head, then 22 per record, so a
  // position of 52 gives 2. It must be taken before AddSoundFontInstrument appends the record.
  const int64_t instruments = (bank.lists.position[kSfInst] - 8) / 22;
  // Generator 41 links a preset zone to its instrument; SoundFont requires it to be the last
  // generator of that zone.
  PutSoundFontGenerator(bank.lists.buffer[kSfPgen], bank.lists.position[kSfPgen], static_cast<int32_t>(instruments),
                        41, true);
  AddSoundFontInstrument(bank.lists, name);
  ++bank.presets;
}

std::string Wide(const ByteBuffer& img, int64_t at) {
  std::string s;
  // Takes the low byte of 12 two-byte characters; NULs become blanks so that Trim removes the
  // padding at the end.
  for (int i = 0; i < 12; ++i) s += img[at + 2 * i] == 0 ? ' ' : static_cast<char>(img[at + 2 * i]);
  return Trim(s);
}

void AddEnsoniq(Bank& bank, const ByteBuffer& img) {
  using namespace ensoniq;
  if (img.size() < 1168) ThrowFormat("too short for an Ensoniq instrument", "sf2-assemble");
  const std::string name = Wide(img, 522);
  if (bank.name.empty()) bank.name = name;
  BeginObject(bank, name);
  std::map<int, int32_t> stored;  // wavesample holding the data -> sample index
  int zones = 0;
  for (int n = 1; n <= kWavesamples; ++n) {
    const int64_t w = WavesampleOffset(img, n);
    if (!Present(w)) continue;
    EnsoniqWavesampleInfo info;
    ReadEnsoniqWavesampleInfo(img, n, info);
    if (info.Layer >= kLayers || !Present(info.LayerOffset)) continue;  // in no layer: never sounds
    const int copy = img[w + 34];
    // A wavesample may borrow another's data. If number 5 names 2 and 2 is present, the data comes
    // from 2; with 0 or an absent number it uses its own.
    const int source = copy > 0 && Present(WavesampleOffset(img, copy)) ? copy : n;
    auto it = stored.find(source);
    if (it == stored.end()) {
      // Data, rate, root key and loop all come from the source wavesample, so every wavesample
      // sharing it can use the one stored entry.
      const int64_t s = WavesampleOffset(img, source);
      const int64_t start = GetEnsoniqSampleAddress(img, s + 240), end = GetEnsoniqSampleAddress(img, s + 248);
      // The end address is the last point itself: 0 to 999 is 1000 frames, or 2000 bytes after the
      // wavesample header.
      const int64_t frames = end - start + 1;
      if (frames < 1 || !img.Contains(s + kWavesampleHeader + 2 * start, 2 * frames)) {
        WriteLog("sf2-assemble: wavesample " + std::to_string(n) + " of \"" + name + "\" has no data; left out");
        continue;
      }
      BankSample b;
      b.name = Wide(img, s + 10);
      b.data = img.Slice(s + kWavesampleHeader + 2 * start, 2 * frames);
      // BankSample wants little-endian points, so the two bytes of each are exchanged.
      SwapSampleBytes(b.data, 16);
      // The factor 1000 turns kHz into the whole Hz that the sample header stores.
      b.rate = static_cast<int32_t>(RoundHalfEven(GetEnsoniqSampleRate(100 - img[s + 272]) * 1000.0));
      b.rootKey = img[s + 170];
      b.loopStart = 0;
      b.loopEnd = static_cast<int32_t>(frames);
      if (img[s + 238] > 1) {
        const int64_t ls = GetEnsoniqSampleAddress(img, s + 256) - start;
        const int64_t le = GetEnsoniqSampleAddress(img, s + 264) - start + 1;
        // Positions are now relative to the sample's start and the end is one past the loop: with
        // start 100, a loop from 300 to 499 becomes 200 and 400. A loop that does not fit leaves
        // the whole-sample values.
        if (ls >= 0 && ls < le && le <= frames) b.loopStart = static_cast<int32_t>(ls), b.loopEnd = static_cast<int32_t>(le);
      }
      // The index is the size before push_back, which is the place the new sample takes.
      it = stored.emplace(source, static_cast<int32_t>(bank.samples.size())).first;
      bank.samples.push_back(std::move(b));
    }
    AddSoundFontZone(bank.lists, false);
    // The layer's key map counts from key 21.
    EnsoniqWavesampleToSoundFontZone(img, w, info.LowKey + 21, info.HighKey + 21, info.LowVelocity,
                                     info.HighVelocity, it->second, bank.lists);
    ++zones;
  }
  if (zones == 0) ThrowFormat("the instrument \"" + name + "\" has no wavesample with data", "sf2-assemble");
}

void AddAkai(Bank& bank, const ByteBuffer& vol) {
  const int32_t dirSize = akai::GetAkaiDirSize(vol);
  // Limited by the image's size as well, so that each 24-byte entry read below lies inside it.
  const int64_t entries = std::min<int64_t>(dirSize, static_cast<int64_t>(vol.size())) / 24;
  // Start positions are stored in blocks of 8192 bytes: block 3 is offset 24576.
  const auto entryStart = [&](int64_t e) { return int64_t{GetWordLE(vol, e + 20)} * 8192; };
  // Three bytes, lowest first: 0x10, 0x27, 0x00 make 10000.
  const auto entryLength = [&](int64_t e) { return int64_t{vol[e + 17]} | (int64_t{vol[e + 18]} << 8) | (int64_t{vol[e + 19]} << 16); };
  std::map<std::string, int32_t> stored;
  for (int64_t i = 0; i < entries; ++i) {
    const int64_t e = 24 * i;
    if (!akai::IsAkaiProgramType(vol[e + 16])) continue;
    const std::string program = Trim(akai::GetAkaiName(vol, e));
    // K is the size of the program header and of each keygroup alike, so keygroup k starts at P +
    // k * K, counted from 1.
    const int64_t P = entryStart(e), K = vol[e + 16] == akai::kTypeS1000Program ? 150 : 192;
    if (!vol.Contains(P, K)) ThrowFormat("the program " + program + " lies outside the volume", "sf2-assemble");
    const int32_t count = vol[P + 42];
    // The extra one is the header: an S1000 program with 3 keygroups needs 600 bytes.
    if (!vol.Contains(P, K * (count + 1))) ThrowFormat("the program " + program + " is cut short", "sf2-assemble");
    if (bank.name.empty()) bank.name = program;
    BeginObject(bank, program);
    const int32_t programTune = akai::GetAkaiTuneCents(vol, P + 65);
    for (int32_t k = 1; k <= count; ++k) {
      const int64_t kg = P + k * K;
      for (int32_t z = 0; z < 4; ++z) {
        // Four zone slots per keygroup, 24 bytes apart, with their sample names at 34, 58, 82 and
        // 106; a blank name marks an unused slot.
        const std::string sample = Trim(akai::GetAkaiName(vol, kg + 34 + 24 * z));
        if (sample.empty()) continue;
        auto it = stored.find(sample);
        if (it == stored.end()) {
          int64_t S = -1, length = 0;
          // Zones refer to samples by name, and the first matching directory entry wins. The low
          // half of the type byte is tested, so 0x73 and 0xF3 both count as samples.
          for (int64_t j = 0; j < entries && S < 0; ++j)
            if ((vol[24 * j + 16] & 0x0F) == 3 && Trim(akai::GetAkaiName(vol, 24 * j)) == sample)
              S = entryStart(24 * j), length = entryLength(24 * j);
          // A sample that is not in the volume costs only this zone; the program goes on without
          // it.
          if (S < 0 || !vol.Contains(S, 150)) continue;
          // The header is what the file holds beyond its points, so its size need not be known: a
          // length of 20150 with 10000 points leaves 150.
          const int64_t dataBytes = 2 * int64_t{GetDWordLE(vol, S + 26)}, header = length - dataBytes;
          // The loop fields read below reach to byte 47, hence at least 48 bytes of header.
          if (header < 48 || dataBytes < 2 || !vol.Contains(S, length)) {
            WriteLog("sf2-assemble: the sample " + sample + " lies outside the volume; left out");
            continue;
          }
          BankSample b;
          b.name = sample;
          b.data = vol.Slice(S + header, dataBytes);
          b.rate = akai::GetAkaiSampleRate(vol, S);
          b.rootKey = vol[S + 2];
          const int64_t frames = dataBytes / 2;
          // The file stores the loop's end and length; the start follows from them. An end of 999
          // and a length of 400 give 599, and the stored end becomes 1000.
          const int64_t le = GetDWordLE(vol, S + 38), ls = le - int64_t{GetDWordLE(vol, S + 44)};
          b.loopEnd = static_cast<int32_t>(frames);
          if (vol[S + 16] != 0 && ls >= 0 && ls < le && le < frames)
            b.loopStart = static_cast<int32_t>(ls), b.loopEnd = static_cast<int32_t>(le + 1);
          it = stored.emplace(sample, static_cast<int32_t>(bank.samples.size())).first;
          bank.samples.push_back(std::move(b));
        }
        AddSoundFontZone(bank.lists, false);
        AkaiKeygroupToSoundFontZone(vol, kg, z, programTune, it->second, bank.lists);
      }
    }
  }
  // Only a volume without any program fails; a program whose zones were all left out still stays
  // as a preset.
  if (bank.presets == 0) ThrowFormat("the volume holds no program", "sf2-assemble");
}

// Every preset of an EOS bank; a stereo sample gives its first channel.
void AddEos(Bank& bank, const ByteBuffer& img) {
  const int64_t form = emu::FindEOSForm(img);
  if (form < 0) ThrowFormat("no EOS bank", "sf2-assemble");
  std::vector<emu::EOSTocEntry> toc;
  // An empty text means success; otherwise it is the reason and becomes the error.
  const std::string why = emu::ReadEOSToc(img, form, toc);
  if (!why.empty()) ThrowFormat(why, "sf2-assemble");
  std::map<int32_t, int32_t> stored;  // sample number -> sample index
  for (const emu::EOSTocEntry& e : toc) {
    if (e.tag != "E4P1") continue;
    const int64_t P = form + e.offset;
    img.Check(P, 92);
    const std::string name = Trim(CutNul(img.Slice(P + 10, 16).ToString()));
    if (bank.name.empty()) bank.name = name;
    BeginObject(bank, name);
    int64_t v = P + 92;
    for (int i = 0; i < img[P + 29]; ++i) {
      // The fixed 284 bytes are checked before the zone count and length are read from them, then
      // the voice as a whole.
      img.Check(v, 284);
      const int zones = img[v + 2];
      const int64_t length = emu::EOSVoiceLength(img, v);
      img.Check(v, length);
      // A voice whose byte 24 is 1 gives no zones, yet v still moves past it below.
      for (int z = 0; z < zones && img[v + 24] != 1; ++z) {
        // Zone records of 22 bytes follow the fixed part, so zone 2 is at v + 328.
        const int64_t zone = v + 284 + 22 * z;
        const int32_t number = GetIntBE(img, zone + 8);
        const int64_t S = number > 0 ? emu::FindEOSObject(img, number, "E3S1") : 0;
        if (S <= 0 || !img.Contains(S, 92)) continue;
        auto it = stored.find(number);
        if (it == stored.end()) {
          const EOSSamplePoints pts = GetEOSSamplePoints(img, S);
          const int64_t frames = pts.end - pts.start + 1;
          // Points are counted from the end of the 92-byte object header, two bytes each.
          if (frames < 1 || !img.Contains(S + 92 + 2 * pts.start, 2 * frames)) {
            WriteLog("sf2-assemble: sample " + std::to_string(number) + " of \"" + name + "\" lies outside the bank; left out");
            continue;
          }
          BankSample b;
          b.name = Trim(CutNul(img.Slice(S + 10, 16).ToString()));
          b.data = img.Slice(S + 92 + 2 * pts.start, 2 * frames);
          b.rate = static_cast<int32_t>(GetDWordLE(img, S + 62));
          b.rootKey = emu::GetEmuSampleRootKey(img, S, 210);
          b.loopEnd = static_cast<int32_t>(frames);
          const int64_t ls = pts.loopStart - pts.start, le = pts.loopEnd - pts.start + 1;
          if (ls >= 0 && ls < le && le <= frames) b.loopStart = static_cast<int32_t>(ls), b.loopEnd = static_cast<int32_t>(le);
          it = stored.emplace(number, static_cast<int32_t>(bank.samples.size())).first;
          bank.samples.push_back(std::move(b));
        }
        AddSoundFontZone(bank.lists, false);
        // A zone record is passed on only when the voice has two or more; a single zone is given
        // as -1 and the voice stands alone.
        EOSVoiceToSoundFontZone(img, v, zones >= 2 ? zone : -1, S, it->second, bank.lists);
      }
      // The voice's own length leads to the next one, whatever was skipped inside it.
      v += length;
    }
  }
  if (bank.presets == 0) ThrowFormat("the bank holds no preset", "sf2-assemble");
}

// Every preset of an E3/E3X/ESi bank image (prefix block included): the voices of each key run's slot, in
// their two layers; a stereo sample gives its first channel.
void AddE3(Bank& bank, const ByteBuffer& img) {
  const emu::EmuBankLayout layout = emu::SetE3BankLayout(img);
  std::map<int32_t, int32_t> stored;  // sample number -> sample index
  for (int32_t k = 0; k < layout.MaxPresets; ++k) {
    const int64_t R = emu::GetE3ObjectOffset(img, k, 0, layout);
    const int64_t length = R > 0 ? emu::GetE3PresetLength(img, k, layout) : 0;
    // 142 bytes are the fixed part: the key map of 88 bytes at 54 ends exactly where the slot
    // table begins. Shorter or absent presets are passed over.
    if (length < 142) continue;
    const std::string name = Trim(CutNul(img.Slice(R, 16).ToString()));
    if (bank.name.empty()) bank.name = name;
    BeginObject(bank, name);
    const int32_t slots = img[R + 53];
    // Each slot takes 4 bytes, so with 3 slots the voices begin at R + 154.
    const int64_t voiceBase = R + 142 + 4 * int64_t{slots};
    // Neighbouring keys with the same slot form one run and so one key range: map keys 0 to 11
    // become H = 0 and K = 11, written as keys 21 to 32.
    for (int H = 0; H < 88;) {
      const uint8_t slot = img[R + 54 + H];
      int K = H;
      while (K + 1 < 88 && img[R + 54 + K + 1] == slot) ++K;
      // A slot number at or beyond the slot count means that these keys play nothing.
      for (int layer = 0; layer < 2 && slot < slots; ++layer) {
        const uint8_t voice = img[R + 142 + 4 * int64_t{slot} + 2 + layer];
        const int64_t V = voiceBase + 48 * int64_t{voice};
        // 255 marks a layer without a voice; a 48-byte voice record must also end inside its
        // preset.
        if (voice == 255 || V + 48 > R + length) continue;
        const int32_t number = emu::GetE3SampleNumber(img, V, layout.BankType);
        const int64_t U = number > 0 ? emu::GetE3ObjectOffset(img, number, 1, layout) : 0;
        if (U <= 0 || !img.Contains(U, 97)) continue;
        auto it = stored.find(number);
        if (it == stored.end()) {
          // Positions count from 5 bytes into the object; the first channel's start at 21, end at 29.
          const int64_t start = GetDWordLE(img, U + 21), end = GetDWordLE(img, U + 29);
          // The byte distance is 4 more than the points take: start 92 and end 2096 give 1000
          // frames.
          const int64_t frames = (end - start - 4) / 2;
          if (frames < 1 || !img.Contains(U + 5 + start, 2 * frames)) {
            WriteLog("sf2-assemble: sample " + std::to_string(number) + " of \"" + name + "\" lies outside the bank; left out");
            continue;
          }
          const EOSSamplePoints pts = GetEOSSamplePoints(img, U);
          BankSample b;
          b.name = Trim(CutNul(img.Slice(U + 1, 16).ToString()));
          b.data = img.Slice(U + 5 + start, 2 * frames);
          b.rate = static_cast<int32_t>(GetDWordLE(img, U + 53));
          // The root key is read from the first voice that uses the sample, and later voices find
          // it already stored. Key 0 here is key 21 in the SoundFont.
          b.rootKey = img[V] + 21;
          b.loopEnd = static_cast<int32_t>(frames);
          const int64_t ls = pts.loopStart - pts.start, le = pts.loopEnd - pts.start + 1;
          if (ls >= 0 && ls < le && le <= frames) b.loopStart = static_cast<int32_t>(ls), b.loopEnd = static_cast<int32_t>(le);
          it = stored.emplace(number, static_cast<int32_t>(bank.samples.size())).first;
          bank.samples.push_back(std::move(b));
        }
        // The full range stands unless GetE3VoiceVelRange changes it.
        int32_t lowVel = 0, highVel = 127;
        emu::GetE3VoiceVelRange(img, R, slot, layer, layout.BankType, lowVel, highVel);
        AddSoundFontZone(bank.lists, false);
        E3ZoneToSoundFontZone(img, V, H + 21, K + 21, lowVel, highVel, it->second, bank.lists);
      }
      H = K + 1;
    }
  }
  if (bank.presets == 0) ThrowFormat("the bank holds no preset", "sf2-assemble");
}

ByteBuffer SampleHeaders(const Bank& bank) {
  ByteBuffer h(8);
  for (int i = 0; i < 4; ++i) h[i] = static_cast<uint8_t>("shdr"[i]);
  int64_t start = 0;
  for (const BankSample& s : bank.samples) {
    const int64_t frames = static_cast<int64_t>(s.data.size()) / 2;
    const int64_t at = ExtendBytes(h, 46);
    // The name field has 20 bytes; 19 characters leave room for the closing NUL.
    std::string name = s.name.substr(0, 19);
    for (size_t i = 0; i < name.size(); ++i) h[at + static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
    // SoundFont counts these positions in points from the start of all sample data, not in bytes,
    // and the loop points are made absolute the same way.
    PutLE(h, at + 20, start);
    PutLE(h, at + 24, start + frames);
    PutLE(h, at + 28, start + s.loopStart);
    PutLE(h, at + 32, start + s.loopEnd);
    PutLE(h, at + 36, s.rate);
    h[at + 40] = static_cast<uint8_t>(std::clamp(s.rootKey, 0, 127));
    // Type 1 is a mono sample, which fits since each reader stores one channel.
    PutLE(h, at + 44, 1, 2);
    // 46 points are the 92 guard bytes AssembleSoundFont writes after each sample; the two must
    // change together. After a first sample of 1000 frames the second starts at 1046.
    start += frames + 46;
  }
  // SoundFont closes the list with one extra record named "EOS".
  const int64_t at = ExtendBytes(h, 46);
  for (int i = 0; i < 3; ++i) h[at + i] = static_cast<uint8_t>("EOS"[i]);
  PutLE(h, 4, static_cast<int64_t>(h.size()) - 8);
  return h;
}

}  // namespace

int32_t AssembleSoundFont(Asker& asker, const std::string& sourcePath, const std::string& outPath) {
  ByteBuffer source;
  // An empty file is treated like one that cannot be read.
  if (LoadFile(asker, sourcePath, source) != 0 || source.empty())
    throw Error(err::kFileNotFound, "cannot read " + sourcePath, "sf2-assemble");
  Bank bank;
  // The lists need their chunk heads before a reader adds to them; BeginObject already counts on
  // those 8 bytes.
  InitSoundFontListChunks(bank.lists);
  const std::string ext = Lower(GetExtension(sourcePath));
  if (ext == ".efe" || ext == ".efa") AddEnsoniq(bank, source);
  else if (akai::GetAkaiDirSize(source) > 0 && (ext == ".ak1" || ext == ".ak3" || ext == ".img")) AddAkai(bank, source);
  else if (ext == ".e4b" || ext == ".eos") AddEos(bank, source);
  else if (ext == ".esi" || ext == ".e3b" || ext == ".e3x")
    AddE3(bank, emu::WithESiPrefix(source, StripExtension(StripPath(sourcePath, 100000))));
  else ThrowFormat(sourcePath + " is no Ensoniq instrument, Akai volume image or E-mu bank", "sf2-assemble");

  SampleFileOutput out(outPath);
  int64_t pos = WriteSoundFontHeader(out.file(), bank.name);
  const int64_t dataStart = pos;
  // 92 bytes are 46 points, the gap SoundFont asks for after each sample.
  const ByteBuffer guard(92);
  for (const BankSample& s : bank.samples) {
    sfio::WriteAt(out.file(), pos, s.data.span());
    pos += static_cast<int64_t>(s.data.size());
    sfio::WriteAt(out.file(), pos, guard.span());
    pos += 92;
  }
  ByteBuffer size(4);
  // The length of the sample chunk. Its size field lies directly before the data; one sample of
  // 1000 frames gives 2092.
  PutLE(size, 0, pos - dataStart);
  sfio::WriteAt(out.file(), dataStart - 4, size.span());
  // The enclosing list also counts its own 4-byte type and the sample chunk's 8-byte head, hence
  // 12 more: 2104 in the same case.
  PutLE(size, 0, pos - dataStart + 12);
  sfio::WriteAt(out.file(), dataStart - 16, size.span());
  const int64_t pdta = pos;
  ByteBuffer listHead(12);
  for (int i = 0; i < 4; ++i) listHead[i] = static_cast<uint8_t>("LIST"[i]), listHead[8 + i] = static_cast<uint8_t>("pdta"[i]);
  // Room for the list head, which is written once the end of the list is known.
  pos += 12;
  WriteSoundFontPresetChunks(out.file(), bank.lists, pos);
  WriteSoundFontInstrumentChunks(out.file(), bank.lists, pos);
  // The sample headers must come last in this list, after the preset and instrument chunks, as
  // SoundFont fixes the order.
  const ByteBuffer shdr = SampleHeaders(bank);
  sfio::WriteAt(out.file(), pos, shdr.span());
  pos += static_cast<int64_t>(shdr.size());
  PutLE(listHead, 4, pos - pdta - 8);
  sfio::WriteAt(out.file(), pdta, listHead.span());
  // The RIFF size at offset 4 covers the whole file except its first 8 bytes.
  PutLE(size, 0, pos - 8);
  sfio::WriteAt(out.file(), 4, size.span());
  // The last step, so an exception at any earlier point leaves the output uncommitted.
  out.Commit();
  return bank.presets;
}

}  // namespace velunor::giga
