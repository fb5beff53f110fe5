// A bank's presets, voices, zones and samples as JSON, read as the bank's own readers read them: the EOS table
// of contents or the E3/ESi preset and sample tables. Malformed banks raise a format error naming the place.
#include "formats/emu/emu_describe.h"

#include <sstream>

#include "formats/emu/e3_bank.h"
#include "formats/emu/eos_bank.h"
#include "foundation/error.h"
#include "foundation/json.h"
#include "foundation/textfields.h"

namespace velunor::emu {

// The NUL cut runs before the blanks are trimmed, so blanks ahead of the NUL go too: "Pad  \0xyz"
// gives "Pad".
std::string EmuBankText(const ByteBuffer& b, int64_t at, int64_t n) {
  std::string s = BytesToText(b, at, n);
  if (const size_t z = s.find('\0'); z != std::string::npos) s.resize(z);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Both bank families share this object; only the offsets differ. The name starts 10 bytes into an
// EOS sample but 1 byte into an E3/ESi one, so a wrong eos flag shifts the name as well as the
// numbers.
static std::string SampleJson(const ByteBuffer& image, int64_t header, bool eos, int32_t number) {
  const EmuSampleInfo s = GetEmuSampleInfo(image, header, eos);
  std::ostringstream o;
  o << "{\"number\": " << number << ", \"name\": " << JsonString(EmuBankText(image, header + (eos ? 10 : 1), 16))
    << ", \"channels\": " << s.channels << ", \"class\": " << s.channelClass << ", \"frames\": " << s.frames
    << ", \"end\": " << s.end << ", \"loopStart\": " << s.loopStart << ", \"loopEnd\": " << s.loopEnd
    << ", \"loop\": " << (s.loop ? "true" : "false") << ", \"rate\": " << s.rate
    << ", \"pitch\": " << GetEmuSamplePitch(image, header, eos ? 210 : 209)
    << ", \"root\": " << GetEmuSampleRootKey(image, header, eos ? 210 : 209) << "}";
  return o.str();
}

// Walks the table of contents once. Entries go straight to the output, while presets and samples
// collect in their own streams, because the two kinds can alternate in the table but must come out
// as two separate arrays. Offsets in the table count from the FORM, hence form + t.offset.
static std::string EosBankJson(const ByteBuffer& image, int64_t form) {
  std::vector<EOSTocEntry> toc;
  if (std::string why = ReadEOSToc(image, form, toc); !why.empty()) ThrowFormat(why);
  std::ostringstream o, presets, samples;
  o << "{\"kind\": \"eos\", \"toc\": [";
  // Presets and samples need their own counters for the commas, since k also counts entries of
  // other tags.
  int np = 0, ns = 0;
  for (size_t k = 0; k < toc.size(); ++k) {
    const EOSTocEntry& t = toc[k];
    const int64_t at = form + t.offset;
    o << (k ? ", " : "") << "{\"tag\": " << JsonString(t.tag) << ", \"number\": " << t.number
      << ", \"offset\": " << t.offset << ", \"size\": " << t.size << "}";
    if (t.tag == "E4P1") {
      presets << (np++ ? ",\n  " : "") << "{\"number\": " << t.number << ", \"name\": "
              << JsonString(EmuBankText(image, at + 10, 16)) << ", \"voices\": [";
      const int voices = image[at + 29];
      int64_t v = at + 92;
      // The chunk's big-endian length leaves out its own 8 bytes of tag and length, so they are
      // added back to reach the end.
      const int64_t end = at + 8 + GetDWordBE(image, at + 4);
      for (int i = 0; i < voices; ++i) {
        // The first test must stay in front: EOSVoiceLength looks into the voice, so the 284 fixed
        // bytes have to lie inside the chunk before it is asked. The second test then covers the
        // zones that follow them.
        if (v + 284 > end || v + EOSVoiceLength(image, v) > end)
          ThrowFormat("EOS preset " + std::to_string(t.number) + ": voice " + std::to_string(i) +
                      " runs past its chunk");
        const EOSRanges r = GetEOSZoneRanges(image, v, -1, false, false);
        presets << (i ? ", " : "") << "{\"keys\": [" << r.lowKey << ", " << r.highKey << "], \"velocities\": ["
                << r.lowVel << ", " << r.highVel << "], \"link\": "
                << (image[v + 24] == 1 ? GetIntBE(image, v + 28) : -1) << ", \"zones\": [";
        for (int z = 0; z < image[v + 2]; ++z) {
          // Zones follow the voice's fixed part at 22 bytes each, so zone 2 starts at v + 284 + 44
          // = v + 328.
          const int64_t zone = v + 284 + 22 * z;
          const EOSRanges zr = GetEOSZoneRanges(image, v, zone, false, false);
          presets << (z ? ", " : "") << "{\"keys\": [" << zr.lowKey << ", " << zr.highKey << "], \"velocities\": ["
                  << zr.lowVel << ", " << zr.highVel << "], \"sample\": " << GetIntBE(image, zone + 8) << "}";
        }
        presets << "]}";
        v += EOSVoiceLength(image, v);
      }
      presets << "]}";
    } else if (t.tag == "E3S1") {
      samples << (ns++ ? ",\n  " : "") << SampleJson(image, at, true, t.number);
    }
  }
  o << "],\n \"presets\": [" << presets.str() << "],\n \"samples\": [" << samples.str() << "]}";
  return o.str();
}

// A preset is 142 fixed bytes, then 4 bytes for each voice, then zones of 48 bytes. Empty preset
// and sample slots are skipped but keep their place in the numbering, so the printed numbers may
// have gaps and still match the references between objects.
static std::string E3BankJson(const ByteBuffer& image) {
  const EmuBankLayout l = SetE3BankLayout(image);
  std::ostringstream o;
  o << "{\"kind\": \"" << (l.BankType == 1 ? "e3" : l.BankType == 2 ? "e3x" : "esi") << "\", \"name\": "
    << JsonString(EmuBankText(image, 528, 16)) << ", \"presets\": [";
  int np = 0;
  for (int32_t p = 0; p < l.MaxPresets; ++p) {
    const int64_t len = GetE3PresetLength(image, p, l);
    const int64_t at = GetE3ObjectOffset(image, p, 0, l);
    if (len == 0 || at == 0) continue;
    const int voices = image[at + 53];
    const int64_t zones = at + 142 + 4 * int64_t{voices};
    // The zone count isn't read from a field but worked out from the preset's length: 342 bytes
    // with 2 voices leave 342 - 142 - 8 = 192 bytes, which is 4 zones.
    const int64_t zoneCount = (len - 142 - 4 * int64_t{voices}) / 48;
    if (zoneCount < 0) ThrowFormat("preset " + std::to_string(p) + " is shorter than its voices");
    o << (np++ ? ",\n  " : "\n  ") << "{\"number\": " << p << ", \"name\": " << JsonString(EmuBankText(image, at, 16))
      << ", \"link\": " << int(image[at + 49]) << ", \"voices\": [";
    for (int v = 0; v < voices; ++v) {
      o << (v ? ", " : "") << "{\"keys\": [";
      int runs = 0;
      for (int k = 0; k < 88; ++k) {  // runs of keys in MIDI numbers
        // The 88 bytes at 54 hold one voice number for each key and end right where the voice
        // records begin (54 + 88 = 142). A run starts only where the key belongs to v and the key
        // before it doesn't. Keys 3 to 7 print as [24, 28], because index 0 is MIDI note 21.
        if (image[at + 54 + k] != v || (k > 0 && image[at + 54 + k - 1] == v)) continue;
        int e = k;
        while (e + 1 < 88 && image[at + 54 + e + 1] == v) ++e;
        o << (runs++ ? ", " : "") << "[" << k + 21 << ", " << e + 21 << "]";
      }
      o << "], \"layers\": [";
      for (int layer = 0; layer < 2; ++layer) {
        // Bytes 2 and 3 of the 4-byte voice record give the zone index of each layer.
        const int zr = image[at + 142 + 4 * v + 2 + layer];
        int32_t lo = 0, hi = 127;
        GetE3VoiceVelRange(image, at, v, layer, l.BankType, lo, hi);
        o << (layer ? ", " : "");
        // 255 or an index past the last zone becomes null instead of being left out, so a layer's
        // position in the array still tells which layer it is. The test also keeps the zone read
        // below within the counted zones.
        if (zr == 255 || zr >= zoneCount) {
          o << "null";
          continue;
        }
        const int64_t z = zones + 48 * zr;
        o << "{\"zone\": " << zr << ", \"velocities\": [" << lo << ", " << hi << "], \"root\": " << image[z] + 21
          << ", \"sample\": " << GetE3SampleNumber(image, z, l.BankType) << "}";
      }
      o << "]}";
    }
    o << "]}";
  }
  o << "],\n \"samples\": [";
  int ns = 0;
  for (int32_t n = 0; n < l.MaxSamples; ++n) {
    // Table words up to 0x3FFFFF count as empty slots. Contains comes first so that a table cut
    // off by the end of the image is not read past it.
    if (!image.Contains(l.SampleTableOffset + 4 * int64_t{n}, 4) ||
        GetDWordLE(image, l.SampleTableOffset + 4 * int64_t{n}) <= 0x3FFFFF)
      continue;
    // Unlike a preset without an offset, which is skipped, a filled sample slot that leads nowhere
    // is an error.
    const int64_t at = GetE3ObjectOffset(image, n, 1, l);
    if (at == 0) ThrowFormat("sample " + std::to_string(n) + " lies outside the bank");
    o << (ns++ ? ",\n  " : "\n  ") << SampleJson(image, at, false, n);
  }
  o << "]}";
  return o.str();
}

// The EOS test goes first and settles the matter; the E3 bank type is asked only when no FORM was
// found. Offset 0 is a valid find, so the test is >= 0.
std::string DescribeEmuBank(const ByteBuffer& image) {
  const int64_t form = FindEOSForm(image);
  if (form >= 0) return EosBankJson(image, form);
  const int32_t type = GetEmuBankType(image);
  if (type >= 1 && type <= 3) return E3BankJson(image);
  ThrowFormat("not an E-mu bank");
}

}  // namespace velunor::emu
