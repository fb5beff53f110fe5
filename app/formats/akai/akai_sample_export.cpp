/*
 * Finds the row of a sample table that serves the sample a zone names, and makes one when the zone
 * needs a single side of a stereo file. ExportAkaiSample splits the name into stem and side, then
 * counts how many zones of the keygroup use each side. A zone left without a partner gets a row of
 * its own, cut from the stereo file if need be; the others go to FinalSearch, where the left zone
 * stands for the pair. Results are row indexes, or -1 when there is no row to use.
 */
#include "formats/akai/akai_sample_export.h"

#include <array>
#include <filesystem>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "samples/waveutil.h"

namespace velunor::akai {

namespace fs = std::filesystem;

namespace {

// Left and right alternate, as StereoSide takes the side from the index modulo 2.
constexpr std::array<std::string_view, 4> kSuffixes = {"-L", "-R", " L", " R"};

std::string RightTrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The side of a stereo name (0 left, 1 right) and its stem; -1 for any other name.
int StereoSide(const std::string& name, bool twelve, std::string& stem) {
  const std::string t = RightTrim(name);
  // Three characters leave at least one in front of the suffix; with twelve, only names that fill
  // all 12 places count as stereo.
  if ((twelve && t.size() != static_cast<size_t>(kAkaiNameLength)) || t.size() < 3) return -1;
  for (size_t i = 0; i < kSuffixes.size(); ++i) {
    if (t.ends_with(kSuffixes[i])) {
      stem = RightTrim(t.substr(0, t.size() - 2));
      return static_cast<int>(i % 2);
    }
  }
  return -1;
}

// Rows in use: up to the first row without a name.
size_t UsedRows(const SampleNameTable& table) {
  // The result is also the index at which SplitSide adds a row, so a row with an empty name hides
  // those behind it.
  size_t n = 0;
  while (n < table.rows() && !table.Get(n, 1).empty()) ++n;
  return n;
}

// A row named like the stem is a stereo file: the left zone gets it with stereoFile set, the right
// zone gets -1, so the pair is used once. The exact name counts only when no such row exists, even
// if it comes first.
int32_t FinalSearch(const SampleNameTable& table, const std::string& name, const std::string& stem, int side,
                    bool& stereoFile) {
  int32_t remembered = -1;
  for (size_t r = 0; r < UsedRows(table); ++r) {
    if (side >= 0 && table.Get(r, 1) == stem) {
      if (side == 1) return -1;
      stereoFile = true;
      return static_cast<int32_t>(r);
    }
    if (remembered < 0 && table.Get(r, 1) == name) remembered = static_cast<int32_t>(r);
  }
  return remembered;
}

// One side of the stereo file of row stereoRow as a new row.
int32_t SplitSide(Asker& asker, SampleNameTable& table, size_t stereoRow, const std::string& zoneName, int side,
                  int32_t& splitSource, const AkaiAddWave& addWave, const FantomIndex& fantom) {
  const std::string stereoPath = table.Get(stereoRow, 0);
  const fs::path folder = fs::path(stereoPath).parent_path();
  const std::string ext = GetExtension(stereoPath);
  const size_t row = UsedRows(table);
  if (ext == ".stw") {
    // The side goes to the end of the same file; its row keeps the position it starts at.
    ByteBuffer file;
    if (LoadFile(asker, stereoPath, file) != 0) throw Error(err::kPathNotFound, "cannot read " + stereoPath);
    // A row's number is the position its sample starts at (a row without one: `none`); a number that is
    // no whole number is a position outside the file.
    auto position = [&](size_t r, int64_t none) {
      const SampleEntry& e = table.Entry(r);
      return e.numberText.empty() ? none : e.number().value_or(-1);
    };
    const int64_t from = position(stereoRow, 0);
    // A sample ends where the next row's starts, or at the end of the file when that row has no
    // number.
    const int64_t to = position(stereoRow + 1, static_cast<int64_t>(file.size()));
    if (from < 0 || to < from || to > static_cast<int64_t>(file.size()))
      throw Error(err::kBadFormat, "the sample positions of " + stereoPath + " lie outside it");
    ByteBuffer left = file.Slice(from, (to - from) / 4 * 4), right;
    UninterleaveStereo(left, right);
    // Taken before the append, as this is where the new side will start.
    const int64_t at = static_cast<int64_t>(file.size());
    file.append(side == 0 ? left : right);
    WriteFileReplacing(stereoPath, [&](int fd) { WriteAt(fd, file.data(), file.size(), 0, "ExportAkaiSample"); });
    table.Set(row, 0, stereoPath);
    table.Set(row, 1, zoneName);
    table.SetNumber(row, at);
    // Counts from 1 and is set only on this path; with other files the caller's value stays.
    splitSource = static_cast<int32_t>(stereoRow) + 1;
    return static_cast<int32_t>(row);
  }
  std::string path;
  const bool numbered = fs::path(stereoPath).filename().string().rfind("smpl", 0) == 0;
  if (numbered) {
    int32_t number = 0;
    GetNextFantomSampleNumber(folder.string(), number, 10, fantom);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number + 1);
    path = (folder / ("smpl" + std::string(digits) + ext)).string();
  } else {
    path = SafeChildPath(folder.string(), zoneName) + ext;
  }
  // Both sides are made in the target folder, so the rename stays within it. The row is added only
  // after the rename has worked.
  const std::string tempL = (folder / "tempL.tmp").string(), tempR = (folder / "tempR.tmp").string();
  std::error_code ec;
  fs::remove(tempL, ec);
  fs::remove(tempR, ec);
  SplitStereoSampleFile(stereoPath, tempL, tempR);
  fs::remove(side == 0 ? tempR : tempL, ec);
  fs::rename(side == 0 ? tempL : tempR, path, ec);
  if (ec) throw Error(err::kPathFileAccess, "cannot make " + path + ": " + ec.message());
  table.Set(row, 0, path);
  table.Set(row, 1, zoneName);
  // Here the number is the row's index, not a position as in a .stw file.
  table.SetNumber(row, static_cast<int64_t>(row));
  if (numbered && addWave) addWave(path, zoneName, std::to_string(row));
  return static_cast<int32_t>(row);
}

}  // namespace

int32_t ExportAkaiSample(Asker& asker, SampleNameTable& table, const std::string& zoneName, bool& stereoFile,
                         bool usePan, const ByteBuffer& image, int zone, int64_t keygroup, int32_t& splitSource,
                         const AkaiAddWave& addWave, const FantomIndex& fantom) {
  stereoFile = false;
  const bool twelve = AkaiOptions::Current().akai12Char;
  std::string stem;
  const int side = StereoSide(zoneName, twelve, stem);
  if (side < 0) return FinalSearch(table, zoneName, stem, side, stereoFile);

  int count[2] = {0, 0};
  bool laterSame = false;
  for (int j = 0; j < 4; ++j) {
    const std::string other = GetAkaiName(image, keygroup + kKeygroupZone + kZoneSize * j);
    std::string otherStem;
    const int s = StereoSide(other, twelve, otherStem);
    if (s >= 0 && otherStem == stem) ++count[s];
    if (j > zone && other == RightTrim(zoneName)) laterSame = true;
  }
  // Only a surplus zone goes on here, and of equal names only the last. With zones L, L, R the
  // first L and the R share the stereo row through FinalSearch, and the second L gets its own
  // side.
  if (count[side] > count[1 - side] && !laterSame) {
    const int32_t pan = ToSignedByte(image[keygroup + kKeygroupZone + kZoneSize * zone + 18]);
    int64_t stereoRow = -1;
    // The split waits until the loop is over, so a later row with the zone's exact name is still
    // preferred to a new one. With usePan, a left zone at pan -50 or a right one at 50 takes the
    // stereo row uncut, and stereoFile stays false.
    for (size_t r = 0; r < UsedRows(table); ++r) {
      if (table.Get(r, 1) == zoneName) return static_cast<int32_t>(r);
      if (stereoRow < 0 && table.Get(r, 1) == stem) {
        stereoRow = static_cast<int64_t>(r);
        if (usePan && pan == (side == 0 ? -50 : 50)) return static_cast<int32_t>(r);
      }
    }
    if (stereoRow >= 0)
      return SplitSide(asker, table, static_cast<size_t>(stereoRow), RightTrim(zoneName), side, splitSource, addWave,
                       fantom);
  }
  return FinalSearch(table, zoneName, stem, side, stereoFile);
}

}  // namespace velunor::akai
