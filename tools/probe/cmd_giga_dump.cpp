// velunor-probe giga-dump FILE [--target CODE]: the instruments of a .gig as JSON: per instrument its regions
// (keys, dimension definitions, per sub-region the pool index and fields), the pool samples the target
// (default 202) needs, the start trims of the release samples and the name lists.
// velunor-probe giga-catalog FOLDER...: catalogues the .gig files under the folders into brisfile.dat.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

using namespace velunor;
using namespace velunor::giga;
namespace fs = std::filesystem;

namespace {

// Turns the instrument block of a .gig into one JSON document, and in a second command gathers
// .gig files from folders for the catalogue writer. The dump loads the block once, then walks its
// regions and opens or closes an instrument object whenever the instrument number changes. Trims
// and name lists are read from the file after the walk. The text collects in a string stream and
// reaches standard output only at the end, so an Error on the way prints no partial JSON.
template <class T>
std::string List(const std::vector<T>& v) {
  std::ostringstream o;
  o << "[";
  for (size_t i = 0; i < v.size(); ++i) o << (i ? ", " : "") << v[i];
  o << "]";
  return o.str();
}

std::string Names(const std::vector<std::string>& v) {
  std::string o = "[";
  for (size_t i = 0; i < v.size(); ++i) o += (i ? ", " : "") + probe::JsonString(v[i]);
  return o + "]";
}

// Gives -1 when the field has no position in this sub-region. Unsigned values are masked to their
// width, so a byte of 200 stays 200; a signed two-byte field is narrowed to 16 bits, so 0xFFFE
// becomes -2.
int32_t Field(const ByteBuffer& lins, int64_t sub, int64_t offset, int64_t width, bool isSigned) {
  const int64_t at = GigaSubRegionField(lins, sub, offset, width);
  if (at < 0) return -1;
  const int64_t v = GetLE(lins, at, static_cast<int>(width));
  if (!isSigned) return static_cast<int32_t>(v & ((int64_t{1} << (8 * width)) - 1));
  return width == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

int Dump(const probe::Args& args) {
  std::string file;
  // The target affects only the targetSamples lists; regions and fields are printed the same for
  // each code.
  int32_t target = ft::kGig;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target" && i + 1 < args.size()) {
      if (!probe::ParseCount(args[++i], target)) return probe::Fail("giga-dump: bad target " + args[i]);
    } else if (file.empty()) {
      file = args[i];
    } else {
      return probe::Fail("usage: giga-dump FILE [--target CODE]");
    }
  }
  if (file.empty()) return probe::Fail("usage: giga-dump FILE [--target CODE]");
  const std::string path = probe::PcPath(file);
  try {
    ByteBuffer lins;
    int64_t linsOffset = 0;
    GetGigaInstBlock(path, lins, linsOffset);
    const GigaPoolTables t = ReadGigaPoolTables(path);
    const int32_t indexOffset = t.layout.poolIndexOffset;
    std::ostringstream out;
    out << "{\"file\": " << probe::JsonString(path) << ", \"poolIndexOffset\": " << indexOffset
        << ", \"samples\": " << t.count << ", \"instruments\": [";
    int32_t current = -1;
    int64_t currentOffset = 0;
    bool firstRegion = true;
    // Ends the open instrument with its sample list. It reads current and currentOffset, so it
    // must run before they move on to the next instrument. With current still -1 nothing is open
    // and nothing is written, which keeps the array valid for a file without regions.
    auto closeInstrument = [&] {
      if (current < 0) return;
      std::vector<int32_t> needed;
      std::vector<uint8_t> flags;
      GetGigaInstrumentSampleList(path, lins, currentOffset, needed, flags, target);
      out << "], \"targetSamples\": " << List(needed) << "}";
    };
    WalkGigaRegions(lins, [&](const GigaRegionView& r) {
      // The walk reports regions, not instruments, so a changed number is the only sign that a new
      // instrument starts.
      if (r.instrument != current) {
        closeInstrument();
        out << (current >= 0 ? ", " : "") << "{\"name\": " << probe::JsonString(GetGigaInstrumentName(lins, r.instrumentOffset))
            << ", \"offset\": " << linsOffset + r.instrumentOffset << ", \"regions\": [";
        current = r.instrument;
        currentOffset = r.instrumentOffset;
        firstRegion = true;
      }
      int32_t lo = -1, hi = -1;
      // Steps through the chunks inside the region, after its 8-byte header and 4-byte list type.
      // Contains(p, 12) covers the chunk header and both key numbers read below. Without an rgnh
      // chunk, lo and hi stay -1.
      for (int64_t p = r.region + 12; p + 12 <= r.region + 8 + static_cast<int64_t>(static_cast<uint32_t>(GetLE(lins, r.region + 4))) &&
                                      lins.Contains(p, 12);) {
        const uint32_t size = static_cast<uint32_t>(GetLE(lins, p + 4));
        if (std::equal(lins.data() + p, lins.data() + p + 4, "rgnh")) {
          lo = static_cast<int32_t>(GetLE(lins, p + 8, 2));
          hi = static_cast<int32_t>(GetLE(lins, p + 10, 2));
          break;
        }
        // Chunks are padded to an even length: a size of 5 moves p on by 8 + 5 + 1 = 14 bytes.
        p += 8 + size + (size & 1);
      }
      out << (firstRegion ? "" : ", ") << "{\"lo\": " << lo << ", \"hi\": " << hi << ", \"dimensions\": [";
      firstRegion = false;
      bool firstDim = true;
      // Dimension definitions lie 8 bytes apart from lnk + 12, so the fifth starts at lnk + 44. A
      // negative lnk prints an empty list.
      for (int k = 0; k < 5 && r.lnk >= 0 && lins.Contains(r.lnk + 12 + 8 * k, 4); ++k) {
        const int64_t d = r.lnk + 12 + 8 * k;
        // A zero first byte marks an empty slot; later slots are still looked at.
        if (lins[d] == 0) continue;
        out << (firstDim ? "" : ", ") << "[" << int{lins[d]} << ", " << int{lins[d + 1]} << ", " << int{lins[d + 2]}
            << ", " << int{lins[d + 3]} << "]";
        firstDim = false;
      }
      out << "], \"subRegions\": [";
      for (size_t d = 0; d < r.subRegions.size(); ++d) {
        const int64_t sub = r.subRegions[d];
        // The pool table holds 4 bytes per sub-region in walk order, so sub-region 3 is found 12
        // bytes into it. Its start depends on the layout read from the file. An entry outside the
        // block prints as -1.
        const int64_t entry = r.lnk + indexOffset + 4 * static_cast<int64_t>(d);
        out << (d ? ", " : "") << "{\"pool\": " << (lins.Contains(entry, 4) ? static_cast<int32_t>(GetLE(lins, entry)) : -1)
            << ", \"unity\": " << Field(lins, sub, 24, 2, false) << ", \"fine\": " << Field(lins, sub, 26, 2, true)
            << ", \"gain\": " << Field(lins, sub, 30, 2, true) << ", \"loops\": " << Field(lins, sub, 36, 4, false)
            << ", \"velocityCurve\": " << Field(lins, sub, 160, 1, false)
            << ", \"curveScaling\": " << Field(lins, sub, 162, 1, false)
            << ", \"startOffset\": " << Field(lins, sub, 168, 2, true)
            << ", \"velocityUpper\": " << Field(lins, sub, 188, 1, false) << "}";
      }
      out << "]}";
    });
    // No further region follows the last instrument to close it, so it is closed here.
    closeInstrument();
    std::vector<int32_t> trims;
    ScanGigaDimensionSamples(path, trims);
    std::string text;
    std::vector<std::string> instruments, groups, samples;
    // The name reader needs an Asker, and this command takes no answers file.
    BatchPrompter batch;
    PrompterAsker asker(batch);
    const bool longNames = GetGigaNameLists(asker, path, text, instruments, groups, samples);
    out << "], \"startTrims\": " << List(trims) << ", \"names\": {\"long\": " << (longNames ? "true" : "false")
        << ", \"instruments\": " << Names(instruments) << ", \"groups\": " << Names(groups)
        << ", \"samples\": " << Names(samples) << "}}\n";
    std::cout << out.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(path + ": " + e.description());
  }
}

int Catalog(const probe::Args& args) {
  if (args.empty()) return probe::Fail("usage: giga-catalog FOLDER...");
  std::vector<fs::path> files;
  for (const std::string& a : args) {
    const fs::path folder = probe::PcPath(a);
    std::error_code ec;
    // The catalogue is written once, after all folders are scanned, so a wrong argument stops the
    // command before anything is written.
    if (!fs::is_directory(folder, ec)) return probe::Fail("giga-catalog: " + folder.string() + " is not a folder");
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && IsGigaExtension(LowerAscii(it->path().extension().string()))) files.push_back(it->path());
  }
  // Directory iteration has no defined order; sorting hands the files over in a repeatable one.
  std::sort(files.begin(), files.end());
  try {
    const int32_t count = WriteGigaCatalog(files);
    std::cout << "{\"files\": " << count << ", \"catalogue\": " << probe::JsonString((DataFolder() / "brisfile.dat").string())
              << "}\n";
    return 0;
  } catch (const Error& e) {
    return probe::Fail("giga-catalog: " + e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-dump",
                      "FILE.gig [--target CODE] -- instruments, regions, dimensions, sub-region fields, the "
                      "target's sample list, start trims and name lists as JSON",
                      Dump);
VELUNOR_PROBE_COMMAND("giga-catalog", "FOLDER... -- catalogues the .gig files under the folders (brisfile.dat)",
                      Catalog);
