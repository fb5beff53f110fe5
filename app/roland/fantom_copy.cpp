/*
 * Copies one patch from a Fantom .svd image into a free slot of another, bringing along the
 * multisamples its tones play and the sample files those multisamples name. CopyFantomPatch loads
 * both images, collects the numbers the patch depends on and gives each a new number in the
 * destination before anything is written. Sample files are copied next, then the records are
 * renumbered in memory, and the destination .svd is replaced last. The smaller functions list,
 * find and remap numbers in an image or in a single record. Multisample numbers stored in tones
 * count from 1, while record indexes count from 0, hence the many "- 1" steps.
 */
#include "roland/fantom_copy.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/filetype_codes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "roland/cxv_services.h"
#include "roland/fantom/card_store.h"
#include "roland/fantom/fantom_card.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "samples/extract.h"
#include "samples/reader.h"

namespace velunor::roland {

namespace fkey = rec::fantom_key;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxSampleNumber = 9999;

// Keeps first-seen order, which matters because CopyFantomPatch hands out new numbers in the order
// of these lists.
void AddUnique(std::vector<int32_t>& list, int32_t v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// A tone counts only when both tests hold: its mix parameter is above 0 and its own parameter 72
// equals 3. The mix parameters of successive tones lie 9 apart, so t = 2 reads parameter 24.
// Listing and remapping share this test, so they agree on which tones they touch.
bool TonePlaysUserMultisample(const ByteBuffer& rec, int64_t patch, int t) {
  return GetSvdParam(rec, patch + kFantomToneMixOffset, 6 + 9 * t) > 0 &&
         GetSvdParam(rec, patch + kFantomToneOffset + kFantomToneSize * t, 72) == 3;
}

// patch is a byte offset, so the same code serves a patch inside an image and a separate record at
// offset 0. Parameters 74 and 75 are added unfiltered, so 0 can enter the list and callers must
// drop it before using it as an index.
void ListPatchAt(const ByteBuffer& b, int64_t patch, std::vector<int32_t>& list) {
  for (int t = 0; t < kFantomToneCount; ++t) {
    if (!TonePlaysUserMultisample(b, patch, t)) continue;
    const int64_t tone = patch + kFantomToneOffset + kFantomToneSize * t;
    AddUnique(list, GetSvdParam(b, tone, 74));
    AddUnique(list, GetSvdParam(b, tone, 75));
  }
}

// Throws unless the file loads and has exactly the image size. A load failure keeps its own error
// code; a wrong size gives kBadFormat. The fixed offsets used afterwards rely on this size check.
ByteBuffer LoadFantomImage(Asker& asker, const fs::path& p, const char* what) {
  ByteBuffer b;
  const int32_t e = LoadFile(asker, p.string(), b);
  if (e != 0 || b.size() != static_cast<size_t>(kFantomImageSize))
    throw Error(e ? e : err::kBadFormat, std::string("the ") + what + " " + p.string() + " is not a Fantom .svd file",
                "CopyFantomPatch");
  return b;
}

}  // namespace

// Reads the one to three digits before the first colon: "007:Strings" gives 7. A missing or
// leading colon, a longer prefix or a non-digit gives 120. The length limit also keeps atoi from
// overflowing.
int32_t GetPatchNumberFromName(const std::string& name) {
  const size_t colon = name.find(':');
  if (name.empty() || colon == std::string::npos || colon == 0 || colon > 3) return 120;
  const std::string head = name.substr(0, colon);
  if (!std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; })) return 120;
  return std::atoi(head.c_str());
}

// Returns the index, from 0, of the first record that still has its kind's initial name, or -1
// when there is none or the kind is not one of the three. A slot is judged free by name alone; its
// contents are not examined.
int32_t FindFantomInitSlot(const ByteBuffer& image, int32_t kind) {
  int count;
  const char* name;
  int64_t (*offset)(const ByteBuffer&, int);
  switch (kind) {
    case ft::kFantomPerformance:
      count = kFantomPerformanceCount, name = "INIT PERF", offset = FantomPerformanceOffset;
      break;
    case ft::kFantomPatch: count = kFantomPatchCount, name = "INIT PATCH", offset = FantomPatchOffset; break;
    case ft::kFantomRhythmKit: count = kFantomRhythmCount, name = "INIT RHYTHM", offset = FantomRhythmOffset; break;
    default: return -1;
  }
  for (int i = 0; i < count; ++i) {
    const std::string n = GetSvdName(image, offset(image, i));
    // A fresh performance reads "INIT PERFORM" in some images; both mark a free performance.
    if (n == name || (kind == ft::kFantomPerformance && IsInitPerformanceName(n))) return i;
  }
  return -1;
}

void ListFantomPatchMultisamples(const ByteBuffer& image, int32_t patch, std::vector<int32_t>& list) {
  if (patch < 0 || patch >= kFantomPatchCount) ThrowRange("patch number " + std::to_string(patch), "ListFantomPatchMultisamples");
  ListPatchAt(image, FantomPatchOffset(image, patch), list);
}

void ListPatchRecordMultisamples(const ByteBuffer& record, std::vector<int32_t>& list) { ListPatchAt(record, 0, list); }

// Numbers outside the map, or mapped to 0, stay as they are, so a map needs entries only for the
// multisamples that move.
void RemapFantomPatchMultisamples(ByteBuffer& record, const std::vector<int32_t>& map) {
  for (int t = 0; t < kFantomToneCount; ++t) {
    if (!TonePlaysUserMultisample(record, 0, t)) continue;
    const int64_t tone = kFantomToneOffset + kFantomToneSize * t;
    for (int p : {74, 75}) {
      const int32_t old = GetSvdParam(record, tone, p);
      if (old >= 0 && static_cast<size_t>(old) < map.size() && map[static_cast<size_t>(old)] != 0)
        SetSvdParam(record, tone, p, map[static_cast<size_t>(old)]);
    }
  }
}

// multisample is an index from 0, one less than the number a tone stores. Only key entries of kind
// 3 contribute, and their numbers are added unfiltered, 0 included.
void ListFantomMultisampleSamples(const ByteBuffer& image, int32_t multisample, std::vector<int32_t>& list) {
  if (multisample < 0 || multisample >= kFantomMultisampleCount)
    ThrowRange("multisample number " + std::to_string(multisample), "ListFantomMultisampleSamples");
  const int64_t rec = FantomMultisampleOffset(image, multisample);
  for (int k = 0; k < kFantomMultisampleKeyCount; ++k) {
    const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
    if (static_cast<int32_t>(rec::Get(image, e, fkey::kKind)) != 3) continue;
    AddUnique(list, static_cast<int32_t>(rec::Get(image, e, fkey::kLeftSample)));
    AddUnique(list, static_cast<int32_t>(rec::Get(image, e, fkey::kRightSample)));
  }
}

void RemapFantomMultisampleSamples(ByteBuffer& record, const std::vector<int32_t>& map) {
  for (int k = 0; k < kFantomMultisampleKeyCount; ++k) {
    const int64_t e = kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
    if (static_cast<int32_t>(rec::Get(record, e, fkey::kKind)) != 3) continue;
    for (const rec::Field& f : {fkey::kLeftSample, fkey::kRightSample}) {
      const int32_t old = static_cast<int32_t>(rec::Get(record, e, f));
      // A map entry of 0 leaves the number alone, while a negative one clears it to 0. A negative
      // old number turns into a huge size_t and fails the bounds test.
      if (static_cast<size_t>(old) < map.size() && map[static_cast<size_t>(old)] != 0)
        rec::Put(record, e, f, std::max(0, map[static_cast<size_t>(old)]));
    }
  }
}

// Returns the lowest number, from 1, that no patch tone plays and that is not in used, or 0 when
// none is left. The patches are scanned only while used is empty; the result is then stored in
// used, so pass the same list to successive calls. With patches playing 1, 2 and 5, the calls
// return 3, 4 and 6.
int32_t GetFreeFantomMultisample(const ByteBuffer& image, std::vector<int32_t>& used) {
  std::vector<int32_t> collected;
  if (used.empty())
    for (int p = 0; p < kFantomPatchCount; ++p) ListFantomPatchMultisamples(image, p, collected);
  for (int32_t n = 1; n <= kFantomMultisampleCount; ++n) {
    if (std::find(used.begin(), used.end(), n) != used.end()) continue;
    if (std::find(collected.begin(), collected.end(), n) != collected.end()) continue;
    AddUnique(used, n);
    for (int32_t c : collected) AddUnique(used, c);
    return n;
  }
  return 0;
}

int32_t CopyFantomPatchByName(const fs::path& sourceSvd, const fs::path& destSvd, const std::string& itemName,
                              int32_t itemKind, Asker& asker) {
  // The name's number counts from 1, the index from 0. A name starting "000:" becomes -1, which
  // CopyFantomPatch refuses.
  return CopyFantomPatch(sourceSvd, destSvd, GetPatchNumberFromName(itemName) - 1, itemKind, asker);
}

// Returns the slot filled, or -1 after a message when the copy is refused, in which case nothing
// has been written. Read and write failures throw instead.
int32_t CopyFantomPatch(const fs::path& sourceSvd, const fs::path& destSvd, int32_t patchNumber, int32_t itemKind,
                        Asker& asker) {
  if (itemKind != kFantomItemPatch) {
    asker.Message(std::string("Only patches can be copied between Fantom files; a dragged ") +
                      (itemKind == kFantomItemPerformance ? "performance" : itemKind == kFantomItemRhythm ? "rhythm kit" : "item") +
                      " is not copied. Nothing was changed.",
                  kOKOnly | kExclamation);
    return -1;
  }
  if (patchNumber < 0 || patchNumber >= kFantomPatchCount) {
    asker.Message("The dragged item does not name a patch of the source file. Nothing was changed.", kOKOnly | kExclamation);
    return -1;
  }
  const ByteBuffer source = LoadFantomImage(asker, sourceSvd, "source");
  ByteBuffer dest = LoadFantomImage(asker, destSvd, "destination");
  const fs::path srcFolder = SampleFolderOfSvd(sourceSvd);
  const fs::path dstFolder = SampleFolderOfSvd(destSvd);

  const int32_t slot = FindFantomInitSlot(dest, ft::kFantomPatch);
  if (slot < 0) {
    asker.Message("There is no patch named INIT PATCH in " + destSvd.string() +
                      ". Please initialize a patch to make room. Nothing was changed.",
                  kOKOnly | kExclamation);
    return -1;
  }
  ByteBuffer patch;
  GetFantomPatch(source, patch, patchNumber);
  std::vector<int32_t> multisamples;
  ListPatchRecordMultisamples(patch, multisamples);
  // The remaining numbers index msMap directly and, less one, the source's multisample records, so
  // 0 and anything beyond the count must go first.
  multisamples.erase(std::remove_if(multisamples.begin(), multisamples.end(),
                                    [](int32_t m) { return m < 1 || m > kFantomMultisampleCount; }),
                     multisamples.end());

  // New multisample numbers first: the copy goes ahead only when all of them fit.
  std::vector<int32_t> msMap(kFantomMultisampleCount + 1, 0);
  std::vector<int32_t> used;
  for (int32_t m : multisamples) {
    const int32_t n = GetFreeFantomMultisample(dest, used);
    if (n == 0) {
      asker.Message("Every multisample of " + destSvd.string() + " is in use. Nothing was changed.", kOKOnly | kExclamation);
      return -1;
    }
    msMap[static_cast<size_t>(m)] = n;
  }

  // New sample numbers: each left number once, a stereo file taking two numbers (right = left + 1).
  std::vector<int32_t> lefts;
  std::vector<bool> stereo(kMaxSampleNumber + 2, false);
  for (int32_t m : multisamples) {
    const int64_t rec = FantomMultisampleOffset(source, m - 1);
    for (int k = 0; k < kFantomMultisampleKeyCount; ++k) {
      const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
      if (static_cast<int32_t>(rec::Get(source, e, fkey::kKind)) != 3) continue;
      const int32_t l = static_cast<int32_t>(rec::Get(source, e, fkey::kLeftSample));
      const int32_t r = static_cast<int32_t>(rec::Get(source, e, fkey::kRightSample));
      // This range check also guards the indexing of stereo and sampleMap by left number.
      if (l < 1 || l > kMaxSampleNumber) continue;
      AddUnique(lefts, l);
      if (r > 0) stereo[static_cast<size_t>(l)] = true;
    }
  }
  std::vector<int32_t> sampleMap(kMaxSampleNumber + 2, 0);
  std::vector<std::pair<fs::path, fs::path>> copies;
  int32_t last = 0;
  GetNextFantomSampleNumber(dstFolder.string(), last, 10, FantomNumbering());
  // Numbers run upward from here without a further search. With last = 40, a stereo, a mono and
  // another stereo file get 41, 43 and 44, the right sides taking 42 and 45.
  int32_t next = last + 1;
  for (int32_t s : lefts) {
    const fs::path from = srcFolder / (FantomSampleName(s) + ".wav");
    std::error_code ec;
    if (!fs::exists(from, ec)) {
      WriteLog("Fantom patch copy: " + from.string() + " is missing; its keys are left empty");
      // A missing file does not stop the copy: -1 marks it, and its key entries get sample number
      // 0 below.
      sampleMap[static_cast<size_t>(s)] = -1;
      continue;
    }
    SampleInfo info;
    // Either sign of stereo reserves a second number: two channels in the file, or a key entry
    // with a right number. At next = 9999 a mono file still fits, but a stereo one is refused.
    const bool isStereo = (GetWAVInfo(from.string(), info) && info.Channels == 2) || stereo[static_cast<size_t>(s)];
    if (next + (isStereo ? 1 : 0) > kMaxSampleNumber) {
      asker.Message("The sample folder " + dstFolder.string() + " has no sample numbers left. Nothing was changed.",
                    kOKOnly | kExclamation);
      return -1;
    }
    sampleMap[static_cast<size_t>(s)] = next;
    copies.emplace_back(from, dstFolder / (FantomSampleName(next) + ".wav"));
    next += isStereo ? 2 : 1;
  }

  // Holds the sample files already written, so that a later failure can remove them again.
  std::vector<fs::path> made;
  bool statusOpen = false;
  try {
    if (!copies.empty()) {
      std::error_code ec;
      fs::create_directories(dstFolder, ec);
      ShowStatus(asker, 1);
      statusOpen = true;
    }
    for (const auto& [from, to] : copies) {
      SetStatusText(asker, "Copying sample " + from.filename().string() + "\nto " + to.filename().string());
      ByteBuffer data;
      const int32_t e = LoadFile(asker, from.string(), data);
      if (e != 0) throw Error(e, "cannot read " + from.string(), "CopyFantomPatch");
      ReplaceFileAtomically(to, data);
      made.push_back(to);
    }
    if (statusOpen) ShowStatus(asker, -1);
    // Clearing the flag keeps the handler below from closing the status window a second time if a
    // later step throws.
    statusOpen = false;

    for (int32_t m : multisamples) {
      ByteBuffer rec;
      GetFantomMultisample(source, rec, m - 1);
      // Key entries: the left number through the map, the right one the left + 1 of a stereo file.
      for (int k = 0; k < kFantomMultisampleKeyCount; ++k) {
        const int64_t e = kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
        if (static_cast<int32_t>(rec::Get(rec, e, fkey::kKind)) != 3) continue;
        const int32_t l = static_cast<int32_t>(rec::Get(rec, e, fkey::kLeftSample));
        const int32_t r = static_cast<int32_t>(rec::Get(rec, e, fkey::kRightSample));
        if (l < 1 || l > kMaxSampleNumber) continue;
        const int32_t n = sampleMap[static_cast<size_t>(l)];
        // With sample 12 mapped to 41, an entry 12/13 becomes 41/42, and an entry 12/0 becomes
        // 41/0. The old right number is only tested for being above 0; its value is not carried
        // over.
        rec::Put(rec, e, fkey::kLeftSample, n > 0 ? n : 0);
        rec::Put(rec, e, fkey::kRightSample, n > 0 && r > 0 ? n + 1 : 0);
      }
      PutFantomMultisample(dest, rec, msMap[static_cast<size_t>(m)] - 1);
    }
    RemapFantomPatchMultisamples(patch, msMap);
    PutFantomPatch(dest, patch, slot);
    // Until this line the .svd on disk is untouched. Writing it after the samples means it does
    // not name new files before they exist.
    ReplaceFileAtomically(destSvd, dest);
  } catch (...) {
    if (statusOpen) ShowStatus(asker, -1);
    // The error_code form of remove reports failure without throwing, so the original error is the
    // one passed on.
    std::error_code ec;
    for (const fs::path& p : made) fs::remove(p, ec);
    throw;
  }
  AddNewFileToExplorer(destSvd.string());
  return slot;
}

}  // namespace velunor::roland
