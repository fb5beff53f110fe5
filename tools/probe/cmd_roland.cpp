// svd-dump FILE: a Fantom or XV-5080 .svd as JSON (directory, performances, patches with their tones,
// rhythm kits with their keys, multisamples and key maps). svp-dump FILE: an XV-5080 .svp as JSON.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "probe.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"

using namespace velunor;
using namespace velunor::roland;

namespace {

// Every parameter of the parts dumped whose stored value, less its bias, lies outside the row's range, as
// JSON objects (the part's offset in the image, the number, the stored and shown values, the range).
std::vector<std::string> g_outOfRange;

// Looks at every row of the part, including those without a name that Params leaves out of its
// array. The bias is taken off before the comparison because the range is given in shown values:
// with a bias of 64 and a range of -63 to 63, a stored 0 is shown as -64 and recorded, while a
// stored 64 is shown as 0 and passes.
void CheckRanges(const ByteBuffer& b, int64_t base, SvdPart part) {
  for (const SvdParamRow& r : SvdParamRows()) {
    if (r.part != part) continue;
    const int32_t stored = GetSvdParam(b, base, r.number);
    const int32_t shown = stored - r.bias;
    if (shown >= r.minimum && shown <= r.maximum) continue;
    std::ostringstream o;
    o << "{\"base\":" << base << ",\"n\":" << r.number << ",\"stored\":" << stored << ",\"shown\":" << shown
      << ",\"range\":[" << r.minimum << "," << r.maximum << "]}";
    g_outOfRange.push_back(o.str());
  }
}

// The named parameters of a part at base, as a JSON array.
std::string Params(const ByteBuffer& b, int64_t base, SvdPart part) {
  // Printing a part also checks it, so each call may add to g_outOfRange. Calling this twice for
  // the same part would list its findings twice.
  CheckRanges(b, base, part);
  std::ostringstream o;
  o << "[";
  bool first = true;
  for (const SvdParamRow& r : SvdParamRows()) {
    // Rows of other parts and rows with an empty use text are skipped, which is why the comma
    // depends on a flag and not on the row's position.
    if (r.part != part || !*r.use) continue;
    // The value printed is the stored one with the bias still in it; only the outOfRange entries
    // give the shown value as well.
    o << (first ? "" : ",") << "{\"n\":" << r.number << ",\"name\":" << probe::JsonString(r.use)
      << ",\"v\":" << GetSvdParam(b, base, r.number) << "}";
    first = false;
  }
  o << "]";
  return o.str();
}

std::string Directory(const std::vector<SvdDirectoryEntry>& dir) {
  std::ostringstream o;
  o << "[";
  for (size_t i = 0; i < dir.size(); ++i)
    o << (i ? "," : "") << "{\"tag\":" << probe::JsonString(dir[i].tag) << ",\"offset\":" << dir[i].offset
      << ",\"length\":" << dir[i].length << ",\"count\":" << dir[i].count << ",\"recordSize\":" << dir[i].recordSize
      << "}";
  o << "]";
  return o.str();
}

// The match is exact, so a record counts as unused by its name alone, whatever its other bytes
// hold.
bool IsInitPatchName(const std::string& name) { return name == "INIT PATCH"; }
bool IsInitRhythmName(const std::string& name) { return name == "INIT RHYTHM"; }

// Opens record n's object with its number, name and unused flag; true when the record is unused (its body
// is then left out). A used record clears empty.
bool RecordHead(std::ostringstream& o, const ByteBuffer& b, int64_t rec, int n,
                bool (*isUnused)(const std::string&), bool& empty) {
  const std::string name = GetSvdName(b, rec);
  const bool unused = isUnused(name);
  empty &= unused;
  // The object is left open on purpose: the caller adds the body of a used record and then writes
  // the closing brace in both cases. Records count from 0 in the code and from 1 in the output.
  o << (n ? "," : "") << "{\"number\":" << n + 1 << ",\"name\":" << probe::JsonString(name)
    << ",\"unused\":" << (unused ? "true" : "false");
  return unused;
}

// Adds members to the object SvdDump has opened and leaves it open for outOfRange. It makes no
// size checks of its own and relies on SvdDump having compared the image with kFantomImageSize.
// The flag empty runs through all four sections and stays true only if no record or multisample
// key is in use.
int DumpFantom(const ByteBuffer& b, std::ostringstream& o) {
  bool empty = true;
  o << ",\"performances\":[";
  for (int n = 0; n < kFantomPerformanceCount; ++n) {
    const int64_t rec = FantomPerformanceOffset(b, n);
    if (!RecordHead(o, b, rec, n, IsInitPerformanceName, empty)) {
      o << ",\"parts\":[";
      // A part's data lies in two separate tables of the performance, one with 36 bytes per part
      // and one with 11. For p = 2 the entries start 72 and 22 bytes into their tables. Parameter
      // 132 is read directly and not through Params, so it gets no range check.
      for (int p = 0; p < kFantomPerfPartCount; ++p)
        o << (p ? "," : "") << "{\"part\":" << p + 1
          << ",\"params\":" << Params(b, rec + kFantomPerfPart36Offset + 36 * p, SvdPart::kPerformancePart36)
          << ",\"switch\":" << GetSvdParam(b, rec + kFantomPerfPart11Offset + 11 * p, 132) << "}";
      o << "]";
    }
    o << "}";
  }
  o << "],\"patches\":[";
  for (int n = 0; n < kFantomPatchCount; ++n) {
    const int64_t rec = FantomPatchOffset(b, n);
    if (!RecordHead(o, b, rec, n, IsInitPatchName, empty)) {
      o << ",\"common\":" << Params(b, rec, SvdPart::kPatchCommon)
        << ",\"toneMix\":" << Params(b, rec + kFantomToneMixOffset, SvdPart::kToneMix) << ",\"tones\":[";
      for (int t = 0; t < kFantomToneCount; ++t)
        o << (t ? "," : "") << Params(b, rec + kFantomToneOffset + kFantomToneSize * t, SvdPart::kTone);
      o << "]";
    }
    o << "}";
  }
  o << "],\"rhythmKits\":[";
  for (int n = 0; n < kFantomRhythmCount; ++n) {
    const int64_t rec = FantomRhythmOffset(b, n);
    if (!RecordHead(o, b, rec, n, IsInitRhythmName, empty)) {
      o << ",\"keys\":[";
      for (int note = kFantomFirstRhythmNote; note <= kFantomLastRhythmNote; ++note)
        o << (note > kFantomFirstRhythmNote ? "," : "") << "{\"note\":" << note
          << ",\"params\":" << Params(b, FantomRhythmKeyBase(rec, note), SvdPart::kRhythmKey) << "}";
      o << "]";
    }
    o << "}";
  }
  o << "],\"multisamples\":[";
  // Multisamples have no unused name to test, so each is listed with its name, and only its keys
  // decide whether it counts as content.
  for (int n = 0; n < kFantomMultisampleCount; ++n) {
    const int64_t rec = FantomMultisampleOffset(b, n);
    o << (n ? "," : "") << "{\"number\":" << n + 1 << ",\"name\":" << probe::JsonString(UnpackSvdName(b, rec))
      << ",\"keys\":[";
    bool first = true;
    for (int k = 0; k < kFantomMultisampleKeyCount; ++k) {
      const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
      const int32_t type = GetWordBE(b, e);
      // A key of type 0 is left out and does not clear empty, so a multisample that has a name but
      // no keys still leaves the file empty.
      if (type == 0) continue;
      empty = false;
      o << (first ? "" : ",") << "{\"note\":" << k << ",\"type\":" << type << ",\"left\":" << GetWordBE(b, e + 2)
        << ",\"right\":" << GetWordBE(b, e + 4) << "}";
      first = false;
    }
    o << "]}";
  }
  o << "],\"empty\":" << (empty ? "true" : "false");
  return 0;
}

// Follows the same scheme as DumpFantom, but the record offsets depend on the number alone. Rhythm
// sets are only counted, so empty speaks for the performances and patches and says nothing about
// the rhythm sets.
int DumpXV(const ByteBuffer& b, std::ostringstream& o) {
  bool empty = true;
  o << ",\"performances\":[";
  for (int n = 0; n < kXVPerformanceCount; ++n) {
    const int64_t rec = XVPerformanceOffset(n);
    if (!RecordHead(o, b, rec, n, IsInitPerformanceName, empty)) {
      o << ",\"parts\":[";
      for (int p = 0; p < kXVPerfPartCount; ++p) {
        // With a word of 517 at bytes 2-3 the patch printed is 129, since the shift drops the
        // remainder of 1.
        const int64_t part = rec + kXVPerfPartOffset + kXVPerfPartSize * p;
        // The patch number: the 16-bit word at bytes 2-3 without its two low bits.
        o << (p ? "," : "") << "{\"part\":" << p + 1 << ",\"patch\":" << (GetWordBE(b, part + 2) >> 2) << "}";
      }
      o << "]";
    }
    o << "}";
  }
  o << "],\"patches\":[";
  for (int n = 0; n < kXVPatchCount; ++n) {
    const int64_t rec = XVPatchOffset(n);
    if (!RecordHead(o, b, rec, n, IsInitPatchName, empty)) {
      o << ",\"common\":" << Params(b, rec, SvdPart::kPatchCommon)
        << ",\"keyTableFlag\":" << GetSvdParam(b, rec, 369) << ",\"keys\":[";
      bool first = true;
      for (int k = 0; k < kXVKeyCount; ++k) {
        const int64_t e = rec + kXVKeyTableOffset + kXVKeyEntrySize * k;
        const int32_t partial = GetIntBE(b, e);
        // An entry is skipped only when it has neither a positive partial nor bit 3 of byte 7. A
        // partial of 5 without the bit is therefore printed with used false, and a partial of 0
        // with the bit is printed with used true.
        if (partial <= 0 && !(b[e + 7] & 0x08)) continue;
        // The key table starts at MIDI note 21, the lowest key of an 88-key piano: entry 0 is note
        // 21, entry 39 is note 60.
        o << (first ? "" : ",") << "{\"note\":" << k + 21 << ",\"partial\":" << partial
          << ",\"used\":" << ((b[e + 7] & 0x08) ? "true" : "false") << "}";
        first = false;
      }
      o << "]";
    }
    o << "}";
  }
  o << "],\"rhythmSets\":" << kXVRhythmCount << ",\"empty\":" << (empty ? "true" : "false");
  return 0;
}

int SvdDump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: svd-dump FILE");
  ByteBuffer b;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(args[0]), b) != 0 || b.empty()) return probe::Fail("cannot read " + args[0]);
  try {
    const auto dir = ReadSvdDirectory(b);
    const int32_t model = SvdModelOf(dir);
    // Zero stands for a model that is neither of the two, and is refused before the size is looked
    // at.
    const int64_t need = model == kFileTypeFantom ? kFantomImageSize : model == kFileTypeXV5080 ? kXVImageSize : 0;
    if (need == 0) return probe::Fail(args[0] + ": neither a Fantom nor an XV-5080 .svd");
    // This has to come before the dump, which reads records at computed offsets without checking
    // the length. A file longer than a complete image is accepted.
    if (static_cast<int64_t>(b.size()) < need)
      return probe::Fail(args[0] + ": " + std::to_string(b.size()) + " bytes, a complete image has " +
                         std::to_string(need));
    std::ostringstream o;
    o << "{\"file\":" << probe::JsonString(args[0]) << ",\"model\":\""
      << (model == kFileTypeFantom ? "Fantom" : "XV-5080") << "\",\"size\":" << b.size()
      << ",\"directory\":" << Directory(dir);
    // The list is global, so it is emptied before the dump fills it through Params. For the same
    // reason outOfRange can be written only after the last record.
    g_outOfRange.clear();
    if (model == kFileTypeFantom)
      DumpFantom(b, o);
    else
      DumpXV(b, o);
    o << ",\"outOfRange\":[";
    for (size_t i = 0; i < g_outOfRange.size(); ++i) o << (i ? "," : "") << g_outOfRange[i];
    o << "]}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

// Bytes outside printable ASCII become spaces before the trailing spaces are cut, so a name padded
// with zeros loses its padding while a zero inside it turns into a space. A field of nothing but
// padding gives "".
std::string Text16(const ByteBuffer& b, int64_t p) {
  std::string s = b.Slice(p, 16).ToString();
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The lowest byte comes first: 10 27 00 (hex) gives 10000. Three bytes always fit, so the result
// is never negative.
int32_t U24LE(const ByteBuffer& b, int64_t p) { return b[p] | (b[p + 1] << 8) | (b[p + 2] << 16); }

int SvpDump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: svp-dump FILE");
  ByteBuffer b;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(args[0]), b) != 0 || b.empty()) return probe::Fail("cannot read " + args[0]);
  try {
    const auto c = ReadSvpDirectory(b);
    // The tags are printed by position and not taken from the file, so their order has to match
    // the entries of c. Entries 0 and 2 describe the partials, 1 and 3 the samples: a list first,
    // then the records.
    const char* tags[] = {"PTLaXV88", "SMLaXV88", "PTPaXV88", "SMPaXV88"};
    std::ostringstream o;
    o << "{\"file\":" << probe::JsonString(args[0]) << ",\"size\":" << b.size()
      << ",\"totalWords\":" << GetDWordBE(b, 8) << ",\"directory\":[";
    for (int k = 0; k < 4; ++k)
      o << (k ? "," : "") << "{\"tag\":\"" << tags[k] << "\",\"offset\":" << c[k].offset << ",\"length\":" << c[k].length
        << ",\"count\":" << c[k].count << ",\"recordSize\":" << c[k].recordSize << "}";
    o << "],\"partials\":[";
    // Each chunk has 16 bytes ahead of its rows. The smaller count is used so that an entry exists
    // in both list and records: lengths of 336 and 1168 hold 10 list rows and 9 records, which
    // gives 9 partials. The division drops an incomplete last row.
    const int64_t partials = std::min((c[0].length - 16) / 32, (c[2].length - 16) / 128);
    for (int64_t k = 0; k < partials; ++k) {
      const int64_t list = c[0].offset + 16 + 32 * k, rec = c[2].offset + 16 + 128 * k;
      o << (k ? "," : "") << "{\"entry\":" << k + 1 << ",\"name\":" << probe::JsonString(Text16(b, rec))
        << ",\"number\":" << GetWordBE(b, list + 16) << ",\"length\":" << GetDWordBE(b, list + 20) << ",\"samples\":[";
      // The four sample numbers stand 16 bytes apart, after the 16-byte name. They are
      // little-endian, while the list fields just above are big-endian.
      for (int s = 1; s <= 4; ++s) o << (s > 1 ? "," : "") << GetIntLE(b, rec + 16 * s);
      o << "]}";
    }
    o << "],\"samples\":[";
    const int64_t samples = std::min((c[1].length - 16) / 32, (c[3].length - 16) / 48);
    for (int64_t k = 0; k < samples; ++k) {
      // Byte order differs between the two again: the list row is big-endian, the record's three
      // positions are 24-bit little-endian values at bytes 17, 21 and 25. The single bytes are
      // cast to int so that they print as numbers.
      const int64_t list = c[1].offset + 16 + 32 * k, rec = c[3].offset + 16 + 48 * k;
      o << (k ? "," : "") << "{\"entry\":" << k + 1 << ",\"name\":" << probe::JsonString(Text16(b, rec))
        << ",\"number\":" << GetWordBE(b, list + 16) << ",\"length\":" << GetDWordBE(b, list + 20)
        << ",\"start\":" << U24LE(b, rec + 17) << ",\"loopStart\":" << U24LE(b, rec + 21)
        << ",\"loopEnd\":" << U24LE(b, rec + 25) << ",\"loopMode\":" << int(b[rec + 36])
        << ",\"rateCode\":" << int(b[rec + 44]) << ",\"rootKey\":" << int(b[rec + 45]) << "}";
    }
    o << "]}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("svd-dump", "FILE -- a Fantom or XV-5080 .svd as JSON; outOfRange lists the parameters of the "
                                  "records dumped whose value lies outside their range", SvdDump);
VELUNOR_PROBE_COMMAND("svp-dump", "FILE -- an XV-5080 sample-parameter file (.svp) as JSON", SvpDump);
