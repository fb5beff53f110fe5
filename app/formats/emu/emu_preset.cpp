/*
 * Cuts a single preset out of a bank and builds a new, smaller bank image around it with the
 * samples it uses, behind a 512-byte prefix. ExtractEOSPreset copies chunks and writes a new table
 * of contents, first pulling in the voices of linked presets; sample numbers stay as they are.
 * ExtractE3Preset copies the bank header, resets its pointer tables and renumbers the samples from
 * 1. Both return an empty string on success and otherwise the reason.
 */
#include "formats/emu/emu_preset.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "formats/emu/e3_bank.h"
#include "formats/emu/eos_bank.h"

namespace velunor::emu {

namespace {

// A sample pointer is this bias plus the distance from the start of the sample data, so the first
// sample of a new bank gets 0x400000.
constexpr int64_t kSampleBias = 0x400000;

// The chunk at at (8-byte head included), checked to lie inside the image.
std::string Chunk(const ByteBuffer& image, int64_t at, ByteBuffer& out) {
  // The 8-byte head is checked first because the length used in the second check is read from it.
  if (!image.Contains(at, 8) || !image.Contains(at, int64_t{GetDWordBE(image, at + 4)} + 8))
    return "the chunk at " + std::to_string(at - 512) + " runs past the bank";
  out = image.Slice(at, int64_t{GetDWordBE(image, at + 4)} + 8);
  return {};
}

// Appends the voices of preset number (following its own links once each) to chunk.
std::string AppendLinkedVoices(const ByteBuffer& bank, const std::vector<EOSTocEntry>& toc, int32_t number,
                               std::set<int32_t>& followed, ByteBuffer& chunk) {
  // A preset already followed adds nothing more, which ends the recursion when presets link in a
  // circle, such as 5 to 7 and 7 back to 5.
  if (!followed.insert(number).second) return {};
  const auto it = std::find_if(toc.begin(), toc.end(), [&](const EOSTocEntry& t) { return t.tag == "E4P1" && t.number == number; });
  // A link to a preset the bank lacks is passed over without an error.
  if (it == toc.end()) return {};
  ByteBuffer linked;
  if (std::string why = Chunk(bank, 512 + it->offset, linked); !why.empty()) return why;
  // Voices start 92 bytes into a preset chunk, and byte 29 holds their count. Their lengths vary,
  // so each one has to be measured to find the next.
  int64_t v = 92;
  for (int i = 0; i < linked[29]; ++i) {
    if (!linked.Contains(v, 284) || !linked.Contains(v, EOSVoiceLength(linked, v)))
      return "a voice of preset " + std::to_string(number) + " runs past its chunk";
    const int64_t length = EOSVoiceLength(linked, v);
    // A voice with 1 at byte 24 is only a link, with the target's number at byte 28. It is
    // followed and not copied.
    if (linked[v + 24] == 1) {
      if (std::string why = AppendLinkedVoices(bank, toc, GetIntBE(linked, v + 28), followed, chunk); !why.empty())
        return why;
    } else {
      chunk.append(linked.View(v, length));
      // The voice count and the chunk length grow with every voice added, so that later walks over
      // the chunk reach it.
      chunk[29] = static_cast<uint8_t>(chunk[29] + 1);
      PutBE(chunk, 4, int64_t{GetDWordBE(chunk, 4)} + length);
    }
    v += length;
  }
  return {};
}

}  // namespace

// Errors can arise only before out is assigned, so a failed call leaves out as it was.
std::string ExtractEOSPreset(const ByteBuffer& bank, int64_t presetOffset, ByteBuffer& out) {
  std::vector<EOSTocEntry> toc;
  if (std::string why = ReadEOSToc(bank, 512, toc); !why.empty()) return why;
  if (toc.empty() || toc[0].tag != "E4Ma") return "the bank's TOC does not begin with its multimap";
  ByteBuffer preset, map;
  if (std::string why = Chunk(bank, 512 + presetOffset, preset); !why.empty()) return why;
  if (preset.Slice(0, 4).ToString() != "E4P1") return "no preset at offset " + std::to_string(presetOffset);
  if (std::string why = Chunk(bank, 512 + toc[0].offset, map); !why.empty()) return why;
  // The preset becomes number 0 of the new bank, matching the number given in its table entry
  // below.
  PutBE(preset, 8, 0, 2);
  const int voices = preset[29];
  std::set<int32_t> used;
  int64_t v = 92;
  std::vector<int32_t> links;
  for (int i = 0; i < voices; ++i) {
    if (!preset.Contains(v, 284) || !preset.Contains(v, EOSVoiceLength(preset, v)))
      return "voice " + std::to_string(i) + " runs past its preset";
    if (preset[v + 24] == 1) {
      links.push_back(GetIntBE(preset, v + 28));
      // The link is cleared because the linked preset is not carried over; its voices are appended
      // to this one after the loop.
      preset[v + 24] = 0;
      PutBE(preset, v + 28, -1, 2);
    }
    v += EOSVoiceLength(preset, v);
  }
  for (int32_t n : links) {
    // The set is new for each direct link, so two links to the same preset add its voices twice.
    std::set<int32_t> followed;
    if (std::string why = AppendLinkedVoices(bank, toc, n, followed, preset); !why.empty()) return why;
  }
  v = 92;
  // Runs after the appending so that samples used by linked voices are found too. Zones are 22
  // bytes each from 284 on: the sample number of zone 1 is at v + 284 + 22 + 8 = v + 314.
  for (int i = 0; i < preset[29]; ++i) {
    for (int z = 0; z < preset[v + 2]; ++z) used.insert(GetIntBE(preset, v + 284 + 22 * z + 8));
    v += EOSVoiceLength(preset, v);
  }
  std::vector<std::pair<EOSTocEntry, ByteBuffer>> samples;
  for (const EOSTocEntry& t : toc) {
    if (t.tag != "E3S1" || !used.count(t.number)) continue;
    ByteBuffer c;
    if (std::string why = Chunk(bank, 512 + t.offset, c); !why.empty()) return why;
    samples.emplace_back(t, std::move(c));
  }
  const int64_t tocLength = 32 * (2 + static_cast<int64_t>(samples.size()));
  out = ByteBuffer(512);
  out.append(bank.View(512, 12));
  ByteBuffer head(static_cast<size_t>(8 + tocLength));
  head.Write(0, ByteBuffer::FromString("TOC1").span());
  PutBE(head, 4, tocLength);
  // Counts the 12-byte FORM head, the 8-byte TOC1 head and the entries. Three samples make 32 * 5
  // = 160 bytes of entries, so the first chunk is at 180.
  int64_t pos = 20 + tocLength;  // FORM-relative position of the next chunk
  // pos moves on by the chunk's size at each call, so the calls must come in the order in which
  // the chunks are appended to out.
  auto entry = [&](int64_t k, const std::string& tag, int64_t size, int32_t number, const ByteBuffer& chunk) {
    const int64_t e = 8 + 32 * k;
    head.Write(e, ByteBuffer::FromString(tag).span());
    PutBE(head, e + 4, size);
    PutBE(head, e + 8, pos);
    PutBE(head, e + 12, number, 2);
    head.Write(e + 14, chunk.View(10, 16));
    head[e + 31] = 85;
    pos += static_cast<int64_t>(chunk.size());
  };
  entry(0, "E4Ma", 256, toc[0].number, map);
  entry(1, "E4P1", int64_t{GetDWordBE(preset, 4)} - 2, 0, preset);
  for (size_t k = 0; k < samples.size(); ++k)
    entry(2 + static_cast<int64_t>(k), "E3S1", int64_t{GetDWordBE(samples[k].second, 4)} - 2, samples[k].first.number,
          samples[k].second);
  out.append(head);
  out.append(map);
  out.append(preset);
  for (const auto& s : samples) out.append(s.second);
  // Set last, when the size is final. It counts what follows the 8-byte FORM head at 512: a
  // 10520-byte image gives 10000.
  PutBE(out, 516, static_cast<int64_t>(out.size()) - 520);
  out.Write(0, preset.View(10, 16));
  return {};
}

// out is filled step by step, so after an error it may hold an unfinished bank and is not to be
// used.
std::string ExtractE3Preset(const ByteBuffer& bank, int32_t number, ByteBuffer& out) {
  const EmuBankLayout l = SetE3BankLayout(bank);
  const int64_t at = GetE3ObjectOffset(bank, number, 0, l);
  const int64_t length = GetE3PresetLength(bank, number, l);
  if (at == 0 || length < 142) return "no preset " + std::to_string(number) + " in the bank";
  const int voices = bank[at + 53];
  // Zone records follow 142 fixed bytes and 4 bytes per voice. With 2 voices they start at 150,
  // and a length of 294 leaves 144 / 48 = 3 records.
  const int64_t zones = 142 + 4 * int64_t{voices};
  if (zones > length) return "preset " + std::to_string(number) + " is shorter than its voices";
  const int64_t zoneCount = (length - zones) / 48;
  if (!bank.Contains(0, l.PresetDataStart)) return "the bank is shorter than its header";
  out = bank.Slice(0, l.PresetDataStart);
  // The pointer table keeps preset 0 alone (its start word, then every end word bias + its length), the
  // sample table is emptied; the E3 keeps 100 presets and 100 samples, the others 256 and 1000.
  const int64_t table = l.PresetTableOffset - 4, sampleEnd = l.SampleTableOffset + 4 * int64_t{l.MaxSamples};
  std::fill(out.begin() + l.PresetTableOffset, out.begin() + sampleEnd, uint8_t{0});
  PutLE(out, table, l.PresetPointerBias);
  for (int k = 1; k <= l.MaxPresets; ++k) PutLE(out, table + 4 * k, l.PresetPointerBias + length);
  out.append(bank.View(at, length));
  // The new sample data start here, right behind the preset; the pointers written below count from
  // p.
  const int64_t p = static_cast<int64_t>(out.size());
  std::map<int32_t, int32_t> renumber;
  std::set<int64_t> done;
  for (int v = 0; v < voices; ++v) {
    for (int layer = 0; layer < 2; ++layer) {
      const int zr = bank[at + 144 + 4 * v + layer];
      if (zr == 255) continue;
      if (zr >= zoneCount) return "voice " + std::to_string(v) + " names zone record " + std::to_string(zr) + ", past its preset";
      // The offset points into out, where the preset now starts at PresetDataStart; the zone is
      // changed there and bank stays as it is.
      const int64_t z = l.PresetDataStart + zones + 48 * int64_t{zr};
      // Two layers may share a zone record. Visiting it again would read the new number as an old
      // one and fetch the wrong sample.
      if (!done.insert(z).second) continue;
      int32_t n = GetE3SampleNumber(out, z, l.BankType);
      if (n <= 0) continue;
      // A number above 255 whose table slot is empty is taken by its low byte: 300 becomes 44.
      if (n > 255 && bank.Contains(l.SampleTableOffset + 4 * int64_t{n}, 4) &&
          GetDWordLE(bank, l.SampleTableOffset + 4 * int64_t{n}) == 0)
        n &= 0xFF;
      if (!renumber.count(n)) {
        const int64_t obj = GetE3ObjectOffset(bank, n, 1, l);
        if (obj == 0 || GetDWordLE(bank, l.SampleTableOffset + 4 * int64_t{n}) <= 0x3FFFFF)
          return "sample " + std::to_string(n) + " of the preset is not in the bank";
        const int64_t size = E3ObjectLength(bank, obj);
        if (!bank.Contains(obj, size)) return "sample " + std::to_string(n) + " runs past the bank";
        // Taken before the insertion, so new numbers run 1, 2, 3 in order of first use. The
        // pointer is likewise set before the sample is appended, while the size of out is still
        // its start.
        const int32_t fresh = static_cast<int32_t>(renumber.size()) + 1;
        renumber[n] = fresh;
        PutLE(out, l.SampleTableOffset + 4 * fresh, static_cast<int64_t>(out.size()) - p + kSampleBias);
        out.append(bank.View(obj, size));
      }
      SetE3SampleNumber(out, z, renumber[n], l.BankType);
    }
  }
  // The word behind the last slot marks the end of the sample data.
  PutLE(out, sampleEnd, static_cast<int64_t>(out.size()) - p + kSampleBias);
  const ByteBuffer name = bank.Slice(at, 16);
  out.Write(528, name.span());
  out.Write(588, name.span());
  PutLE(out, 560, p - 587);
  PutLE(out, 564, static_cast<int64_t>(out.size()) - p);
  // Sizes in 512-byte blocks, each part rounded up on its own: 1000 bytes take 2 blocks and 1025
  // take 3, so the total is 5.
  PutLE(out, 572, (p - 587 + 511) / 512);
  PutLE(out, 576, (static_cast<int64_t>(out.size()) - p + 511) / 512);
  PutLE(out, 584, GetLE(out, 572) + GetLE(out, 576));
  std::fill(out.begin() + 16, out.begin() + 512, uint8_t{0});
  out.Write(0, name.span());
  out[28] = 129;
  return {};
}

}  // namespace velunor::emu
