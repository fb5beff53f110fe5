/*
 * Builds and edits a sampler instrument as one byte image, in which a table of pointers, each
 * counted from offset 512, names the objects that follow the fixed part. A sample goes in through
 * AddEnsoniqWavesample: a layer and a free number are found, the header and data are composed, and
 * Append puts the record after the last named object. Each Append ends in FinishEnsoniqInstrument,
 * which pads the image, rewrites the sizes and relinks the wavesamples. All state is in the image,
 * so offsets are read again from the table. Replaced objects keep their bytes until
 * CompactEnsoniqInstrument copies the named ones to a new image.
 */
#include "formats/ensoniq/ensoniq_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/names.h"
#include "foundation/numbers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"
#include "samples/extract_util.h"

namespace velunor::ensoniq {

namespace {

// A pointer to this offset holds 656 (1168 - 512). No object may start below it;
// CompactEnsoniqInstrument clears entries that point lower.
constexpr int64_t kFixedEnd = 1168;
constexpr int64_t kLayerBytes = 224;
constexpr int64_t kEffectBytes = 1664;

using xutil::Upper;

// 88 keys, the number a layer has room for: its two-byte key entries run from byte 48 (key 21) to
// byte 223 (key 108), the end of its 224 bytes.
uint8_t LimitKey(int k) { return static_cast<uint8_t>(std::clamp(k, 21, 108)); }

// The pointer-table entries that name objects, in table order: pitch tables, layers, wavesamples and the
// effect entry the model byte selects.
std::vector<int64_t> ObjectEntries(const ByteBuffer& image) {
  // Entries 580 to 608 are pitch tables, 612 to 640 layers, 648 to 1152 wavesamples 1 to 127.
  // Entry 644 would be wavesample 0, a number that means "no wavesample" in the key tables, so it
  // is left out.
  std::vector<int64_t> out;
  for (int64_t e = 580; e <= 1152; e += 4)
    if (e != 644) out.push_back(e);
  out.push_back(image[573] == 254 ? 1160 : 1156);
  return out;
}

// Wavesample header defaults: (byte, value) pairs; every other byte is 0.
constexpr std::pair<int, uint8_t> kWavesampleDefaults[] = {
    {0, 18},   {4, 8},    {5, 128},  {7, 83},   {9, 41},
    // envelope 0
    {40, 0},   {42, 0},   {44, 10},  {46, 100}, {48, 127}, {50, 64},  {52, 90},  {54, 100}, {56, 52},
    {58, 80},  {60, 85},  {62, 40},  {64, 64},  {66, 80},  {68, 30},  {70, 0},   {72, 128}, {74, 0},
    // envelope 1 (filter)
    {84, 64},  {86, 127}, {88, 10},  {90, 64},  {92, 127}, {94, 64},  {96, 60},  {98, 100}, {100, 52},
    {102, 55}, {104, 85}, {106, 40}, {108, 50}, {110, 80}, {112, 30}, {114, 0},  {116, 129}, {118, 0},
    // envelope 2 (amplitude)
    {128, 64}, {130, 127}, {132, 0}, {134, 64}, {136, 127}, {138, 64}, {140, 64}, {142, 127}, {144, 52},
    {146, 64}, {148, 127}, {150, 40}, {152, 64}, {154, 127}, {156, 20}, {158, 0}, {160, 129}, {162, 0},
    {170, 67}, {171, 1},  {174, 8},  {178, 13}, {180, 3},  {186, 3},  {188, 150}, {190, 150},
    {200, 13}, {202, 13}, {208, 127}, {210, 13}, {214, 127}, {216, 127}, {218, 127}, {220, 3},
    {226, 40}, {230, 40}, {231, 127}, {232, 10}, {233, 13}, {236, 20}, {238, 2},
    {250, 1},  {260, 64}, {268, 191}, {269, 64}, {272, 25}, {274, 21}, {276, 108}, {278, 13}, {282, 6},
};

// Cuts the image to the end of its last object and appends record, whose table entry gets its pointer.
void Append(ByteBuffer& image, int64_t entry, const ByteBuffer& record) {
  // The end must be taken before the new pointer is stored, since it is worked out from the table
  // and the lengths of the objects there. The resize drops the old filler. The record must carry
  // its own length in its first bytes, because the finish step reads it to find the new end. In a
  // new EPS-16 Plus instrument the end is 2832, so the first layer gets pointer 2320 and the new
  // end is 3056.
  const int64_t end = GetEnsoniqInstrumentEnd(image);
  image.resize(static_cast<size_t>(end));
  PutEnsoniqPointer(image, entry, static_cast<int32_t>(end - 512));
  image.append(record);
  FinishEnsoniqInstrument(image);
}

// Expects keys already limited to 21 to 108. The entry of key k is at layer byte 6 + 2k, so a
// lower key would read other fields: key 17 gives byte 40, the low velocity.
bool KeysFree(const ByteBuffer& image, int64_t layerOffset, int lo, int hi) {
  for (int k = lo; k <= hi; ++k)
    if (image[layerOffset + 6 + 2 * k] != 0) return false;
  return true;
}

}  // namespace

// Replaces whatever image held. Models 0 and 1 get the effect block and a filler up to 3072 bytes;
// another model ends after the fixed part, with no object named.
void CreateEnsoniqInstrument(ByteBuffer& image, const SampleInfo& info, int model) {
  image = ByteBuffer(static_cast<size_t>(kFixedEnd));
  PutEnsoniqLength(image, 512, 160);  // replaced when the instrument is finished
  constexpr std::pair<int, uint8_t> kFixed[] = {{516, 201}, {517, 192}, {518, 255}, {519, 208}, {520, 159},
                                                {521, 112}, {548, 1},   {550, 1},   {552, 1},   {554, 1},
                                                {556, 0},   {558, 1},   {560, 2},   {562, 3},   {564, 255},
                                                {572, 255}, {573, 254}, {574, 21},  {576, 108}, {578, 0}};
  for (const auto& [at, v] : kFixed) image[at] = v;
  const std::string name = !info.InstName.empty() ? Upper(info.InstName)
                           : !info.Name.empty()   ? Upper(info.Name)
                                                  : std::string("UNNAMED INST");
  TextToBytes(image, 522, 12, 2, PadEnsoniqName(name));
  if (model == 0 || model == 1) {
    // Byte 573 also decides which effect entry ObjectEntries follows: 1160 for 254, 1156 for other
    // values. The 41 goes into that same entry, and 41 x 16 = 656 is the pointer to offset 1168,
    // where the block is written. The two must change together, or the end of the instrument is
    // computed without the effect.
    image[573] = model == 0 ? 254 : 255;
    if (model == 0) {
      image[1162] = 41;
      image[1166] = 85;
    } else {
      image[1158] = 41;
      image[1162] = 16;
    }
    image.resize(3072);
    ByteBuffer effect;
    if (GetTemplate(effect, "ENFX") < 0 || static_cast<int64_t>(effect.size()) < kEffectBytes)
      throw Error(err::kFileNotFound, "the Ensoniq effect block is missing from the template file",
                  "CreateEnsoniqInstrument");
    image.Write(kFixedEnd, effect.View(0, kEffectBytes));
    // The size in units of 16 bytes: 104 x 16 = 1664, the length of the block.
    image[kFixedEnd] = 104;
    // The block ends at 1168 + 1664 = 2832, which leaves 240 bytes up to 3072; 240 / 16 = 15 is
    // the filler's size byte, as FinishEnsoniqInstrument would write it.
    constexpr uint8_t kFiller[] = {15, 16, 0, 0, 8, 64};
    for (int i = 0; i < 6; ++i) image[2832 + i] = kFiller[i];
  } else {
    image[573] = 0;
  }
  BuildEnsoniqFileHeader(image, kTypeInstrument);
}

// Takes the object with the highest start and adds its length, so it relies on objects that do not
// overlap. Bytes after that object, such as the filler, do not count.
int64_t GetEnsoniqInstrumentEnd(const ByteBuffer& image) {
  int64_t last = 0;
  for (int64_t e : ObjectEntries(image)) {
    const int32_t p = GetEnsoniqPointer(image, e);
    if (p > 0) last = std::max<int64_t>(last, p + 512);
  }
  if (last == 0) return kFixedEnd;
  return last + GetEnsoniqLength(image, last);
}

// When several entries hold the same pointer the lowest number wins, so a shared wavesample
// appears once in a layer's chain.
int GetEnsoniqWavesampleNumber(const ByteBuffer& image, int32_t pointer) {
  for (int n = 1; n <= kWavesamples; ++n)
    if (GetEnsoniqPointer(image, 644 + 4 * n) == pointer) return n;
  return 0;
}

// Can be run again on a finished image: the filler is cut or rebuilt from the computed end, and
// sizes and links are written afresh. The lengths of the named objects must be right beforehand.
void FinishEnsoniqInstrument(ByteBuffer& image) {
  const int64_t end = GetEnsoniqInstrumentEnd(image);
  // Rounds up to whole blocks: an end of 3056 gives 3072, a filler of 16 bytes (size byte 1) and 5
  // blocks after the file header, so the length at 512 becomes 2560. An end already on a block
  // boundary gets no filler.
  const int64_t length = (end + 511) / 512 * 512;
  image.resize(static_cast<size_t>(length));
  if (length > end) {
    const int64_t n = length - end;
    image[end] = static_cast<uint8_t>(n / 16);
    constexpr uint8_t kHead[] = {16, 0, 0, 8, 64, 0};
    for (int64_t i = 0; i < 6 && i + 1 < n; ++i) image[end + 1 + i] = kHead[i];
    for (int64_t i = 7; i < n; ++i) image[end + i] = (i - 7) % 2 == 0 ? 0 : 255;
  }
  const int64_t blocks = length / 512 - 1;
  PutBE(image, 52, blocks, 2);
  PutBE(image, 54, blocks, 2);
  PutBE(image, 552, blocks, 2);
  PutEnsoniqLength(image, 512, static_cast<int32_t>(blocks * 512));

  // Chain each layer's wavesamples in image order.
  for (int l = 0; l < kLayers; ++l) {
    const int64_t y = LayerOffset(image, l);
    if (!Present(y)) continue;
    std::vector<int32_t> pointers;
    int previous = 0;
    for (int k = 0; k < kKeys; ++k) {
      // Index 0 is key 21, hence byte 48 here against 6 + 2 x key elsewhere. A run of keys with
      // the same number is looked up once; a number that returns after a gap is removed by the
      // sort and unique below.
      const int n = image[y + 48 + 2 * k];
      if (n == 0 || n == previous) {
        previous = n;
        continue;
      }
      previous = n;
      const int32_t p = GetEnsoniqPointer(image, 644 + 4 * n);
      if (p > 0 && (pointers.empty() || pointers.back() != p)) pointers.push_back(p);
    }
    // Sorting by pointer gives image order, which can differ from number order. With wavesample 3
    // stored before wavesample 1, the layer gets first 3 and last 1, 3 gets next 1, and 1 gets
    // previous 3. The outer links are 0.
    std::sort(pointers.begin(), pointers.end());
    pointers.erase(std::unique(pointers.begin(), pointers.end()), pointers.end());
    std::vector<int> numbers;
    for (int32_t p : pointers) numbers.push_back(GetEnsoniqWavesampleNumber(image, p));
    image[y + 6] = static_cast<uint8_t>(numbers.empty() ? 0 : numbers.front());
    image[y + 8] = static_cast<uint8_t>(numbers.empty() ? 0 : numbers.back());
    for (size_t i = 0; i < numbers.size(); ++i) {
      const int64_t w = WavesampleOffset(image, numbers[i]);
      image[w + 8] = static_cast<uint8_t>(numbers.size() == 1 || i == 0 ? 0 : numbers[i - 1]);
      image[w + 6] = static_cast<uint8_t>(numbers.size() == 1 || i + 1 == numbers.size() ? 0 : numbers[i + 1]);
    }
  }
}

// Finds the number first, then prefers a present layer with the same stereo flag, the same
// velocity range and all keys of the sample free; a new layer is made only when none fits. Nothing
// is changed when it returns -1.
int FindOrAddEnsoniqLayer(ByteBuffer& image, const SampleInfo& info, int32_t& wavesample) {
  const bool stereo = info.Channels == 2;
  wavesample = 0;
  // A stereo sample needs two consecutive free numbers, n and n + 1, so the search stops one short
  // of the last.
  for (int n = 1; n <= (stereo ? kWavesamples - 1 : kWavesamples) && wavesample == 0; ++n)
    if (GetEnsoniqPointer(image, 644 + 4 * n) == 0 && (!stereo || GetEnsoniqPointer(image, 648 + 4 * n) == 0))
      wavesample = n;
  if (wavesample == 0) return -1;
  const int lo = LimitKey(info.LoKey), hi = LimitKey(info.HiKey);
  int empty = -1;
  // Stereo pairs start on an even index, with the second channel in the layer after it. A pair is
  // usable only if both halves fit, or both are absent when it is to be created.
  for (int l = 0; l < kLayers; l += stereo ? 2 : 1) {
    const int64_t y = LayerOffset(image, l);
    if (!Present(y)) {
      if (empty < 0 && (!stereo || !Present(LayerOffset(image, l + 1)))) empty = l;
      continue;
    }
    if ((image[y + 39] != 0) != stereo) continue;
    if (image[y + 40] != info.LoVel || image[y + 42] != info.HiVel) continue;
    if (!KeysFree(image, y, lo, hi)) continue;
    if (stereo) {
      const int64_t y2 = LayerOffset(image, l + 1);
      if (!Present(y2) || !KeysFree(image, y2, lo, hi)) continue;
    }
    return l;
  }
  if (empty < 0) return -1;
  const bool fullRange = info.LoVel == 0 && info.HiVel == 127;
  const std::string name = fullRange ? "UNNAMEDLAYER"
                           : stereo  ? std::string(12, ' ')
                                     : "VEL " + std::to_string(info.LoVel) + "-" + std::to_string(info.HiVel);
  for (int c = 0; c < (stereo ? 2 : 1); ++c) {
    const int l = empty + c;
    ByteBuffer layer(static_cast<size_t>(kLayerBytes));
    // 14 x 16 = 224, the layer's length, which Append needs to find the new end.
    layer[0] = 14;
    PutBE(layer, 4, 1600 + 64 * l, 2);
    TextToBytes(layer, 10, 12, 2, PadEnsoniqName(name));
    layer[39] = stereo ? 1 : 0;
    layer[40] = info.LoVel;
    layer[42] = info.HiVel;
    // One bit for each layer: layer 3 sets 8.
    image[556] = static_cast<uint8_t>(image[556] | (1 << l));
    Append(image, 612 + 4 * l, layer);
  }
  return empty;
}

// The layer must be present and the number free, as FindOrAddEnsoniqLayer leaves them. The keys of
// the range are overwritten without a check.
int32_t WriteEnsoniqWavesample(ByteBuffer& image, const ByteBuffer& data, const SampleInfo& info,
                               const WavesampleOverrides& overrides, int layer, int32_t number) {
  // Rounded up to 16 bytes: 35 bytes take 48. Fewer than 16 bytes count as no data, and only the
  // header is stored.
  const int64_t dataLength = data.size() > 15 ? (static_cast<int64_t>(data.size()) + 15) / 16 * 16 : 0;
  ByteBuffer ws(static_cast<size_t>(kWavesampleHeader));
  for (const auto& [at, v] : kWavesampleDefaults) ws[at] = v;
  TextToBytes(ws, 10, 12, 2, "UNNAMED WS  ");
  if (!info.Name.empty()) TextToBytes(ws, 10, 12, 2, PadEnsoniqName(Upper(info.Name)));
  PutEnsoniqLength(ws, 0, static_cast<int32_t>(kWavesampleHeader + dataLength));
  PutBE(ws, 4, 2112 + 64 * number, 2);
  const int lo = LimitKey(info.LoKey), hi = LimitKey(info.HiKey);
  ws[274] = static_cast<uint8_t>(lo);
  ws[276] = static_cast<uint8_t>(hi);
  // Tested before the key table is touched, so no key is left naming a wavesample that was not
  // stored.
  if (GetEnsoniqInstrumentEnd(image) - 512 + dataLength >= kInstrumentLimit) return 0;

  const int64_t y = LayerOffset(image, layer);
  if (!Present(y)) ThrowFormat("layer " + std::to_string(layer) + " is absent", "WriteEnsoniqWavesample");
  for (int k = lo; k <= hi; ++k) {
    image[y + 6 + 2 * k] = static_cast<uint8_t>(number);
    image[y + 7 + 2 * k] = 0;
  }
  ws[238] = HasLoop(info) ? 2 : 0;
  // Without a usable root key the middle of the range is taken: keys 40 to 51 give 45.
  ws[170] = info.RootKey >= 21 ? info.RootKey : static_cast<uint8_t>(lo + (hi - lo) / 2);
  PutEnsoniqSampleAddress(ws, 240, info.SS);
  // SampleInfo's end is the frame count; the wavesample's end names its last sample.
  PutEnsoniqSampleAddress(ws, 248, std::max(info.SS, info.SE - 1));
  PutEnsoniqSampleAddress(ws, 256, info.LS);
  PutEnsoniqSampleAddress(ws, 264, info.LE);
  int32_t cents = 0;
  if (info.SampleRate > 0) ws[272] = GetEnsoniqRateCode(info.SampleRate, cents);
  // Starts at 6 so that the length and the number word in bytes 0 to 5 stay right. It comes after
  // the sample's own values, which it replaces, and before the tuning, which therefore works on a
  // forced root key or fine tune.
  for (int row = 6; row < 288; ++row)
    if (overrides.flag[static_cast<size_t>(row)]) ws[row] = overrides.value[static_cast<size_t>(row)];

  // Tuning: whole hundreds of cents move the root key, the rest is the fine tune on one scale of 127
  // units to 99 cents (the largest remainder).
  const int32_t total = cents + ToSignedByte(ws[182]);
  const int32_t hundreds = total / 100;
  ws[170] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(ws[170]) - hundreds, 0, 127));
  const int32_t rest = total - 100 * hundreds;
  const int32_t fine = ToInt32(rest * 127.0 / 99.0);
  ws[182] = static_cast<uint8_t>(fine < 0 ? 256 + fine : fine);

  ByteBuffer record = ws;
  if (dataLength > 0) {
    ByteBuffer padded = data;
    // An odd byte count is first completed to a whole word with a zero, so that the word repeated
    // below is aligned.
    if (static_cast<int64_t>(padded.size()) % 2 != 0) padded.push_back(0);
    const int64_t last = static_cast<int64_t>(padded.size()) - 2;
    const uint8_t hiByte = padded[last], loByte = padded[last + 1];
    while (static_cast<int64_t>(padded.size()) < dataLength) {
      padded.push_back(hiByte);
      padded.push_back(loByte);
    }
    record.append(padded);
  }
  Append(image, 644 + 4 * number, record);
  return number;
}

int32_t AddEnsoniqWavesample(ByteBuffer& image, const ByteBuffer& data, const SampleInfo& info,
                             WavesampleOverrides& overrides) {
  if (image.size() < static_cast<size_t>(kFixedEnd)) CreateEnsoniqInstrument(image, info);
  int32_t number = 0;
  const int layer = FindOrAddEnsoniqLayer(image, info, number);
  if (layer < 0) return 0;
  if (info.Channels != 2) return WriteEnsoniqWavesample(image, data, info, overrides, layer, number);
  int32_t result = 0;
  for (int c = 0; c < 2; ++c) {
    // Pans the channels to opposite sides, 127 and then 129 (-127 as a signed byte). The row stays
    // set in the caller's overrides, so they need a Clear before they serve a mono sample.
    overrides.Set(221, static_cast<uint8_t>(127 + 2 * c));
    ByteBuffer channel;
    channel.reserve(data.size() / 2);
    // Channel 0 takes bytes 0-1, 4-5 and so on, channel 1 bytes 2-3, 6-7; an incomplete last word
    // is dropped.
    for (int64_t i = 2 * c; i + 1 < static_cast<int64_t>(data.size()); i += 4) {
      channel.push_back(data[i]);
      channel.push_back(data[i + 1]);
    }
    result = WriteEnsoniqWavesample(image, channel, info, overrides, layer + c, number + c);
    if (result == 0) return 0;
  }
  return result;
}

// Works on a copy and replaces image only at the end, so a throw leaves it as it was. Objects that
// no entry names are not copied, which is how replaced wavesamples disappear.
void CompactEnsoniqInstrument(ByteBuffer& image) {
  ByteBuffer out = image.Slice(0, kFixedEnd);
  std::map<int32_t, int32_t> moved;  // an object two entries name is stored once
  for (int64_t e : ObjectEntries(image)) {
    const int32_t p = GetEnsoniqPointer(image, e);
    if (p <= 0) continue;
    if (p + 512 < kFixedEnd) {
      PutEnsoniqPointer(out, e, 0);
      continue;
    }
    auto it = moved.find(p);
    if (it == moved.end()) {
      const int64_t size = GetEnsoniqLength(image, p + 512);
      if (size <= 0 || !image.Contains(p + 512, size))
        ThrowFormat("an object of the instrument runs past its end", "CompactEnsoniqInstrument");
      // The new pointer is the present end of the copy less 512, so it must be taken before the
      // object is appended: the first object gets 656.
      it = moved.emplace(p, static_cast<int32_t>(out.size()) - 512).first;
      out.append(image.View(p + 512, size));
    }
    PutEnsoniqPointer(out, e, it->second);
  }
  FinishEnsoniqInstrument(out);
  image = std::move(out);
}

// Takes the offset of a table entry, not a layer number. Entries below 612 are pitch tables, and
// the bounds test turns a pointer past the image into false.
bool IsEnsoniqStereoLayer(const ByteBuffer& image, int64_t tableOffset) {
  if (tableOffset < 612) return false;
  const int32_t p = GetEnsoniqPointer(image, tableOffset);
  return p > 0 && image.Contains(p + 512 + 39, 1) && image[p + 512 + 39] != 0;
}

// Layers count from 1 here, so layer 1 has entry 612. If Present rejects the layer, low comes back
// as given. The result 0 cannot be mistaken for a key, as the keys tested start at 21.
int FindFreeEnsoniqKey(const ByteBuffer& image, int layer, int low, int high) {
  const int64_t y = static_cast<int64_t>(GetEnsoniqPointer(image, 608 + 4 * layer)) + 512;
  if (!Present(y)) return low;
  for (int k = low; k <= high; ++k)
    if (k >= 21 && k <= 108 && image[y + 6 + 2 * k] == 0) return k;
  return 0;
}

int32_t RemoveEnsoniqLoopFractions(ByteBuffer& image, Asker& asker) {
  int32_t changed = 0;
  for (int n = 1; n <= 127; ++n) {
    ShowProgressPercent(asker, n - 1, 127);
    const int64_t w = WavesampleOffset(image, n);
    if (!Present(w) || image[w + 34] != 0) continue;  // absent, or a copy (scaled with its source)
    float fraction = 0;
    const int32_t loopEnd = GetEnsoniqSampleAddress(image, w + 264, &fraction);
    const int32_t f = static_cast<int32_t>(std::lround(fraction));
    if (f < 1 || f > 15) continue;
    const int64_t size = GetEnsoniqLength(image, w);
    if (size <= kWavesampleHeader + 2 || !image.Contains(w, size))
      ThrowFormat("wavesample " + std::to_string(n) + " runs past the instrument", "RemoveEnsoniqLoopFractions");
    const int64_t bytes = size - kWavesampleHeader;
    asker.Message(std::to_string(bytes) + " ready to alter wsnum " + std::to_string(n) + "\n");
    // Stretch by 1 + f/16: after every frame that brings the running sum to 1, the mean of that frame and
    // the next. Frame x of the old data lands on x + floor(x * f / 16).
    const int64_t frames = bytes / 2;
    // Reads from the image, which must not be resized until the new data is complete; Append comes
    // last for that reason.
    const auto frame = [&](int64_t i) { return static_cast<int16_t>(GetWordBE(image, w + kWavesampleHeader + 2 * i)); };
    ByteBuffer data;
    data.reserve(static_cast<size_t>(bytes + bytes * f / 16 + 32));
    const auto push = [&](int32_t v) {
      data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
      data.push_back(static_cast<uint8_t>(v & 0xFF));
    };
    int32_t sum = 0;  // in sixteenths
    for (int64_t i = 0; i < frames; ++i) {
      push(frame(i));
      sum += f;
      // As f is at most 15, the sum stays below 16 after the subtraction and one inserted frame is
      // enough. With f = 8 a mean follows frame 1, so old frame 2 lands on 3. The last frame has
      // no successor and gets no mean.
      if (sum >= 16 && i + 1 < frames) {
        push((frame(i) + frame(i + 1)) / 2);
        sum -= 16;
      }
    }
    // Counted before the padding below, so that mapped addresses stop at the last real frame. With
    // f = 4, address 100 becomes 125.
    const int64_t newFrames = static_cast<int64_t>(data.size()) / 2;
    const auto map = [&](int64_t x) { return std::min<int64_t>(x + x * f / 16, newFrames - 1); };
    while (data.size() % 16 != 0) push(static_cast<int16_t>(GetWordBE(data, static_cast<int64_t>(data.size()) - 2)));

    ByteBuffer record = image.Slice(w, kWavesampleHeader);
    for (int64_t at : {240, 248, 256})
      PutEnsoniqSampleAddress(record, at, static_cast<int32_t>(map(GetEnsoniqSampleAddress(record, at))));
    // The fractional end rounds up to the next frame: the scaled end plus one, never past the data.
    PutEnsoniqSampleAddress(record, 264, static_cast<int32_t>(std::min<int64_t>(map(loopEnd) + 1, newFrames - 1)));
    PutEnsoniqLength(record, 0, static_cast<int32_t>(kWavesampleHeader + static_cast<int64_t>(data.size())));
    record.append(data);
    // Copies of this wavesample play the same data: their addresses move with it.
    for (int m = 1; m <= 127; ++m) {
      const int64_t c = m == n ? 0 : WavesampleOffset(image, m);
      if (!Present(c) || image[c + 34] != n) continue;
      for (int64_t at : {240, 248, 256}) PutEnsoniqSampleAddress(image, c + at, static_cast<int32_t>(map(GetEnsoniqSampleAddress(image, c + at))));
      float cf = 0;
      const int32_t cle = GetEnsoniqSampleAddress(image, c + 264, &cf);
      // A copy has its own loop end, so it is rounded up only if that end carries a fraction
      // itself.
      const int64_t scaled = cf > 0 ? std::min<int64_t>(map(cle) + 1, newFrames - 1) : map(cle);
      PutEnsoniqSampleAddress(image, c + 264, static_cast<int32_t>(scaled));
    }
    if (GetEnsoniqInstrumentEnd(image) - 512 + static_cast<int64_t>(record.size()) >= kInstrumentLimit)
      ThrowFormat("the stretched wavesample " + std::to_string(n) + " does not fit the instrument", "RemoveEnsoniqLoopFractions");
    // The table entry now names the stretched record, while the old one keeps its space and still
    // counts towards the size limit until the compaction after the loop.
    Append(image, 644 + 4 * n, record);
    ++changed;
  }
  ShowProgressPercent(asker, 127, 127);
  if (changed > 0) {
    CompactEnsoniqInstrument(image);
    FinishEnsoniqInstrument(image);
  }
  return changed;
}

}  // namespace velunor::ensoniq
