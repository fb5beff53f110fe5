// The .gig integrity check (gigcheck.h).
#include "formats/giga/gigcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/shellops.h"
#include "foundation/status.h"
#include "foundation/text.h"

namespace velunor::giga {
namespace {

// Walks a .gig file in three passes: the waves of the pool in table order, the pool pointers once
// more under stricter rules, then the sub-regions of the instruments. The wave pass has to come
// first, because it stores channel counts, data sizes and frame counts that the instrument pass
// compares loops against. Lesser faults are appended to one report string shared by the files of a
// run, while a thrown cause or error ends the run. The tool function at the end turns that report
// into a message, a text file and a delete question.
constexpr const char* kCrLf = "\r\n";

// A frame count as the messages write it: whole numbers without a fraction.
std::string Number(double v) {
  // The 1e15 limit keeps the cast to int64_t in range. 1000.0 prints as "1000"; five data bytes in
  // mono give 2.5 frames, which print as "2.5".
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
  std::ostringstream o;
  o.precision(15);
  o << v;
  return o.str();
}

// Strips spaces and tabs only. A blank text returns early, since substr would throw on a start of
// npos.
std::string Trimmed(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

std::string Q(const std::string& name) { return "\"" + name + "\""; }

// A cause that ends the check of every file.
struct Stop {
  // Not derived from std::exception, so RunGigaIntegrityCheck catches it apart from errors and
  // labels it "Cause:" instead of "Error:".
  std::string cause;
};

// The bounds test comes first, so a position of -1 or one near the end gives false. Tags need not
// have four letters: "wavefmt" covers a list type and the start of the chunk tag behind it.
bool TagAt(const ByteBuffer& b, int64_t at, std::string_view tag) {
  return at >= 0 && b.Contains(at, static_cast<int64_t>(tag.size())) &&
         b.ToString().compare(static_cast<size_t>(at), tag.size(), tag) == 0;
}

// The first chunk with the tag inside [start, end) of the buffer, entering LIST chunks; -1 when none.
int64_t FindIn(const ByteBuffer& b, std::string_view tag, int64_t start, int64_t end) {
  int64_t found = -1;
  ForGigaChunks(b, start, end, [&](int64_t at, int64_t size) {
    if (TagAt(b, at, tag)) {
      // Tested before the LIST branch, so a search for "LIST" yields the list itself and does not
      // enter it.
      found = at;
    } else if (TagAt(b, at, "LIST")) {
      // at + 12 skips the tag, the size and the list type, landing on the first chunk inside.
      found = FindIn(b, tag, at + 12, at + 8 + size);
    }
    return found < 0;
  });
  return found;
}

// What WavePass leaves for InstrumentPass. frames is a double because a damaged data size need not
// divide evenly into frames.
struct PoolWave {
  int32_t channels = 0;
  int64_t dataSize = 0;
  double frames = 0;
  bool compressed = false;
};

// Built anew for each file, but report_ refers to the caller's string, so lines added before a
// throw survive it.
class Checker {
 public:
  Checker(Asker& asker, const std::string& path, std::string& report) : asker_(asker), f_(path), report_(report) {}

  void Run() {
    const int64_t length = f_.length();
    // The size at byte 4 leaves out the 8 bytes of tag and size: a file of 1000 bytes must list
    // 992. The length test goes first so that a tiny file is not read at 4, and the 64-bit sum
    // cannot wrap near 4 GB.
    if (length < 12 || int64_t{f_.U32(4)} + 8 != length)
      throw Stop{"file size as listed does not match the actual file size"};
    const int64_t colh = f_.FindChunk("colh", 12, length);
    if (colh < 0) throw Stop{"colh chunk not found"};
    const uint32_t instruments = f_.U32(colh + 8);
    const int64_t lins = f_.FindChunk("lins", 12, length);
    if (lins < 0) throw Stop{"lins chunk not found"};
    // The copy includes the 8-byte chunk header, so linsOffset plus a position in it is a position
    // in the file.
    const ByteBuffer list = f_.Read(lins, int64_t{f_.U32(lins + 4)} + 8);
    if (f_.FindChunk("ptbl", 12, length) < 0) throw Stop{"ptbl chunk not found"};
    if (f_.FindChunk("wvpl", 12, length) < 0) throw Stop{"wvpl chunk not found"};
    tables_ = ReadGigaPoolTables(f_);
    WavePass();
    PointerPass();
    InstrumentPass(list, lins, instruments);
  }

 private:
  // The leading CR LF belongs to the fault, so an empty report means that nothing was found;
  // CheckGigaIntegrity relies on that.
  void Add(const std::string& lines) { report_ += kCrLf + lines; }

  // A message shown now that also goes into the report.
  void Notice(const std::string& text) {
    asker_.Message(text, kOKOnly);
    Add(text);
  }

  int64_t Entry(int32_t j) const { return GetGigaPoolOffset(tables_, j); }

  void WavePass() {
    const int32_t n = tables_.count;
    const int64_t base = tables_.poolStart;
    int64_t o = base;
    waves_.assign(static_cast<size_t>(n), {});
    for (int32_t j = 0; j < n; ++j) {
      // o is where the preceding wave ended, and the table should agree. If wave 0 takes 1010
      // bytes and entry 1 says 1012, both numbers are shown and the walk goes on from the table's
      // 1012.
      if (o - base != Entry(j)) {
        Notice("HELP: " + std::to_string(o - base) + kCrLf + std::to_string(Entry(j)));
        o = base + Entry(j);
      }
      const ByteBuffer head = f_.Read(o, 16);
      if (!TagAt(head, 0, "LIST") || !TagAt(head, 8, "wavefmt")) Add("Invalid Sample Header; at " + std::to_string(o));
      const int64_t listSize = f_.U32(o + 4);
      const int64_t end = o + 8 + listSize;
      if (end > f_.length()) ThrowFormat("wave " + std::to_string(j) + " runs past the end of the file");
      PoolWave& w = waves_[static_cast<size_t>(j)];
      // Offset 22 is the 12-byte list header, the 8-byte chunk header of "fmt " and the 2-byte
      // format code. The format chunk is taken to come first, as the "wavefmt" test above expects.
      w.channels = f_.Read(o + 22, 1)[0];
      const uint32_t rate = f_.U32(o + 24);
      const int64_t data = f_.FindChunk("data", o + 12, end);
      if (data < 0) ThrowFormat("no data chunk in wave " + std::to_string(j));
      w.dataSize = f_.U32(data + 4);
      if (data + 8 + w.dataSize > end) ThrowFormat("the data of wave " + std::to_string(j) + " runs past its list");
      // Guards the division in the next statement.
      if (w.channels == 0) ThrowFormat("wave " + std::to_string(j) + " has a channel count of 0");
      // Counts 16-bit samples: 4000 bytes in stereo are 1000 frames.
      w.frames = static_cast<double>(w.dataSize) / 2.0 / w.channels;
      if (rate == 0) Add("Zero SampleRate; at " + std::to_string(o));

      const int64_t inam = f_.FindChunk("INAM", o + 12, end);
      if (inam < 0) throw Stop{"Sample Name not found in Sample Chunk; at Offset " + std::to_string(o + 1)};
      // A name size reaching past the wave is cut to what is left of it; the maximum with 0 below
      // covers a chunk header that itself ends past the list.
      const int64_t nameSize = std::min<int64_t>(f_.U32(inam + 4), end - inam - 8);
      const std::string name = Trimmed(CutAtNull(f_.Read(inam + 8, std::max<int64_t>(nameSize, 0)).ToString()));
      SetStatusText(asker_, std::string("Giga Integrity check...") + kCrLf + "Checking Sample " + Q(name));
      SetStatusPercent(asker_, static_cast<int>(100.0 * j / n));

      const int64_t smpl = f_.FindChunk("smpl", o + 12, end);
      if (smpl < 0) throw Stop{"smpl chunk not found in " + name + "; at Offset " + std::to_string(o + 1)};
      // Compressed data says nothing about the frame count, so the loop is checked against plain data only.
      w.compressed = f_.FindChunk("ewav", o + 12, end) >= 0;
      // In the standard smpl layout the loop count sits 28 bytes into the data, and the first
      // loop's start and end 44 and 48 bytes in. Further loops are not looked at.
      const uint32_t loops = f_.U32(smpl + 36);
      if (loops > 0 && !w.compressed) {
        const int64_t start = f_.U32(smpl + 52), loopEnd = f_.U32(smpl + 56);
        const std::string at = std::to_string(o);
        // The chain reports at most one loop fault per wave: start 1200 and end 1500 in 1000
        // frames give just the Loop Start line.
        if (start > w.frames)
          Add("Loop Start greater than amount of Samples; at " + at + kCrLf + "          Loop Start: " +
              std::to_string(start) + ";  Amount of Samples: " + Number(w.frames));
        else if (loopEnd > w.frames)
          Add("Loop End greater than amount of Samples; at " + at + kCrLf + "          Loop End: " +
              std::to_string(loopEnd) + ";  Amount of Samples: " + Number(w.frames));
        else if (start >= loopEnd)
          Add("Loop Start equal or greater than Loop End; at " + at + kCrLf + "          Loop Start: " +
              std::to_string(start) + "; Loop end: " + std::to_string(loopEnd));
      }
      if (f_.FindChunk("3gix", o + 12, end) < 0)
        throw Stop{"3gix chunk not found in " + name + "; at Offset " + std::to_string(o + 1)};
      // The list size leaves out the pad byte after an odd chunk. Without adding it, the next wave
      // would be reported as a table mismatch.
      o = end + (listSize & 1);
    }
  }

  // Tests the same heads as WavePass, but a wrong one, which there merely added a line, ends the
  // check here.
  void PointerPass() {
    for (int32_t j = 0; j < tables_.count; ++j) {
      const int64_t at = tables_.poolStart + Entry(j);
      const std::string which = "ptbl Pointer for Sample " + std::to_string(j) + " is incorrect ";
      if (at + 16 > f_.length() || f_.Tag(at) != "LIST") throw Stop{which + "(from LIST)."};
      if (f_.Read(at + 8, 7).ToString() != "wavefmt") throw Stop{which + "(from wavefmt)."};
    }
  }

  // count comes from the colh chunk, not from the list: a list holding fewer instruments throws,
  // and any beyond the count are not visited.
  void InstrumentPass(const ByteBuffer& list, int64_t linsOffset, uint32_t count) {
    const int32_t n = tables_.count;
    const int32_t indexOffset = tables_.layout.poolIndexOffset;
    int64_t x = 12;
    for (uint32_t j = 0; j < count; ++j) {
      if (!list.Contains(x, 12)) ThrowFormat("instrument " + std::to_string(j) + " lies past the instrument list");
      const int64_t insEnd = std::min<int64_t>(x + 8 + GetDWordLE(list, x + 4), static_cast<int64_t>(list.size()));
      const int64_t inam = FindIn(list, "INAM", x + 12, insEnd);
      if (inam < 0)
        throw Stop{"Instrument Name not found in Instrument; at Offset " + std::to_string(linsOffset + x)};
      const std::string name = GetGigaInstrumentName(list, x);
      SetStatusText(asker_, std::string("Giga Integrity check...") + kCrLf + "Checking " + Q(name));
      SetStatusPercent(asker_, static_cast<int>(100.0 * j / count));
      const int64_t insh = FindIn(list, "insh", x + 12, insEnd);
      // Used for the progress text alone; a missing insh chunk shows 0 and is no fault.
      const uint32_t regions = insh >= 0 && list.Contains(insh + 8, 4) ? GetDWordLE(list, insh + 8) : 0;
      int32_t k = 0;
      WalkGigaRegions(list, [&](const GigaRegionView& r) {
        ++k;
        // The three letters "rgn" match both "rgn " and "rgn2".
        if (!TagAt(list, r.region, "LIST") || !TagAt(list, r.region + 8, "rgn")) {
          Notice("ALERT at " + std::to_string(x));
          return;
        }
        if (r.lnk < 0 || !list.Contains(r.lnk + 8, 4)) return;
        const uint32_t subs = GetDWordLE(list, r.lnk + 8);
        // The cap of 32 keeps a damaged count from driving the loop through billions of rounds.
        for (uint32_t s = 1; s <= subs && s <= 32; ++s) {
          const int64_t entry = r.lnk + indexOffset + 4 * int64_t{s - 1};
          if (!list.Contains(entry, 4)) ThrowFormat("the sub-region table of " + Q(name) + " runs past its region");
          // Read as signed, so 0xFFFFFFFF becomes -1 and is skipped below instead of being
          // reported as a number past the pool.
          const int32_t e = static_cast<int32_t>(GetDWordLE(list, entry));
          SetStatusText(asker_, std::string("Giga Integrity check...") + kCrLf + "Checking " + Q(name) + "; Region " +
                        std::to_string(k) + " of " + std::to_string(regions) + "; Sub-Region " + std::to_string(s) +
                        "; Sample " + std::to_string(e));
          if (e >= n) {
            Add("Invalid Sample Number in Instrument " + Q(name) + kCrLf + "        Found Number: " +
                std::to_string(e) + "; MaxNumber: " + std::to_string(n - 1) +
                "; Offset: " + std::to_string(linsOffset + entry));
            continue;
          }
          // Keeps both lookups below in range: a negative number has no wave, and the count in the
          // link chunk may exceed the sub-region chunks found.
          if (e < 0 || s > r.subRegions.size()) continue;
          const int64_t ewl = r.subRegions[s - 1];
          // 56 bytes reach to the end of the loop size, the last field read here.
          if (!list.Contains(ewl, 56)) ThrowFormat("a sub-region of " + Q(name) + " is too short");
          if (GetDWordLE(list, ewl + 36) == 0) continue;
          const PoolWave& w = waves_[static_cast<size_t>(e)];
          if (w.compressed) continue;
          const int64_t start = GetDWordLE(list, ewl + 48), size = GetDWordLE(list, ewl + 52);
          const std::string at = "; Offset: " + std::to_string(linsOffset + ewl);
          if (start > w.frames)
            Add("Invalid Loop Start in Instrument " + Q(name) + kCrLf + "        Sub-Region Loop Start: " +
                std::to_string(start) + " Amount of Samples: " + Number(w.frames) + at);
          if (size > w.frames)
            Add("Invalid Loop Size in Instrument " + Q(name) + kCrLf + "        Sub-Region Loop Size: " +
                std::to_string(size) + " Amount of Samples: " + Number(w.frames) + at);
          // Start and size can each fit while their sum does not: 600 + 500 frames in stereo make
          // 4400 bytes, too many for a wave of 1000 frames with 4000.
          const int64_t product = (start + size) * 2 * w.channels;
          if (product > w.dataSize)
            Add("Loop Start plus Loop Size outsize data in Instrument " + Q(name) + kCrLf +
                "        LoopStart + LoopSize: " + std::to_string(product) + "; Data Length: " +
                std::to_string(w.dataSize) + at);
        }
      }, x);
      // Steps over header, data and pad byte: from 12 with a size of 101 to 121, then 122. A
      // damaged size is caught by the bounds test at the top of the next round.
      x = x + 8 + GetDWordLE(list, x + 4);
      x += x & 1;
    }
  }

  Asker& asker_;
  GigFile f_;
  std::string& report_;
  GigaPoolTables tables_;
  // Indexed by pool number, one element per table entry.
  std::vector<PoolWave> waves_;
};

}  // namespace

GigaCheckResult RunGigaIntegrityCheck(Asker& asker, const std::vector<std::string>& paths) {
  GigaCheckResult r;
  ShowStatus(asker, 1);
  for (const std::string& path : paths) {
    // Set before the check so that a file which stops it is still named.
    r.lastPath = path;
    try {
      // The Checker is constructed inside the try, so an exception from its file member is
      // reported too.
      Checker(asker, path, r.report).Run();
    } catch (const Stop& s) {
      r.report += std::string(kCrLf) + "Corrupt .gig file." + kCrLf + "        Cause:" + s.cause;
      r.stopped = true;
    } catch (const std::exception& e) {
      r.report += std::string(kCrLf) + "Corrupt .gig file." + kCrLf + "        Error:" + e.what();
      r.stopped = true;
    }
    if (r.stopped) break;
  }
  // Reached after a stop as well, because both handlers fall through; it balances the ShowStatus
  // call with 1 above.
  ShowStatus(asker, -1);
  return r;
}

int32_t CheckGigaIntegrity(Asker& asker, const std::vector<std::string>& paths, GigaCheckResult* result) {
  const GigaCheckResult r = RunGigaIntegrityCheck(asker, paths);
  if (result) *result = r;
  // Empty when no paths were given; there is nothing to report then.
  if (r.lastPath.empty()) return 0;
  if (r.report.empty()) {
    asker.Message(r.lastPath + " is likely a good .gig file.", kOKOnly | kInformation);
    return 0;
  }
  asker.Message("REPORT FOR " + r.lastPath + kCrLf + r.report, kOKOnly | kExclamation);
  const std::filesystem::path log = DataFolder() / "gigalog.txt";
  // A failed save is merely logged, and the question below is still asked.
  if (!SaveTextFile(asker, log.string(), r.report)) WriteLog("Giga integrity check: could not write " + log.string());
  if (asker.Message("Do you want to delete this file? (Deleting will place .gig file in Recycle Bin.)",
                    kYesNo | kQuestion | kDefaultButton2) == kYes)
    DeleteToRecycleBin(asker, r.lastPath);
  return 0;
}

}  // namespace velunor::giga
