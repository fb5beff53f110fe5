/*
 * Moves one performance or patch record between XV-5080 images, either directly from file to file
 * or through a package held in memory. Each route follows the same chain of references: a
 * performance part names a patch, a patch's key table names partials, and a partial record names
 * up to four samples. CopyXVObject follows the chain for patches only, while BuildXVObjectPackage
 * and ImportXVObjectPackage follow it from performances too. Each link that is carried over is
 * renumbered on the way. Numbers in key tables count from 1, but sample references in partial
 * records count from 0, so conversions by one occur throughout.
 */
#include "roland/xv_copy.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/fantom/card_store.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "samples/fileio.h"

namespace velunor::roland {

namespace fs = std::filesystem;

namespace {

// Pads with zeros to at least width digits and never shortens: Digits(7, 4) gives "0007",
// Digits(12345, 4) gives "12345".
std::string Digits(int n, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*d", width, n);
  return b;
}

fs::path SvpOf(const fs::path& svd) { return svd.parent_path() / "Sample" / "Smpl_prm.svp"; }

// index counts from 0 while the file names count from 1, so index 0 is "0001.wav". Callers holding
// a number from 1 must subtract one first.
fs::path SampleFile(const fs::path& svd, int64_t index) {
  return svd.parent_path() / "Sample" / (Digits(static_cast<int>(index + 1), 4) + ".wav");
}

}  // namespace

int32_t CopyXVObject(const std::string& sourceSvd, const std::string& destSvd, int32_t kind, int64_t recordOffset,
                     const RolandOptions& options, Asker& asker) {
  const bool patch = kind == 62;
  const int count = patch ? kXVPatchCount : kXVPerformanceCount;
  const int size = patch ? kXVPatchSize : kXVPerformanceSize;
  const ByteBuffer src = sfio::LoadWhole(sourceSvd);
  ByteBuffer dst = sfio::LoadWhole(destSvd);
  // The source needs to hold just the wanted record, but the destination must have the full image
  // size, since the names of all its records are read below and one of them is overwritten in
  // place.
  if (!src.Contains(recordOffset, size) || dst.size() < static_cast<size_t>(kXVImageSize)) {
    WriteLog("XV-5080 copy: the record at " + std::to_string(recordOffset) + " of " + sourceSvd + " is not there");
    return 1;
  }
  auto recordAt = [&](int n) { return patch ? XVPatchOffset(n) : XVPerformanceOffset(n); };
  // The destination's list and its first free record.
  std::vector<std::string> items;
  int free = -1;
  for (int n = 0; n < count; ++n) {
    const std::string name = UnpackSvdName(dst, recordAt(n));
    items.push_back(Digits(n + 1, patch ? 3 : 2) + ":" + name);
    // Only the first match is kept. An empty name does not count as free here, unlike in
    // IsFreeName, which the package import uses.
    if (free < 0 && name == (patch ? "INIT PATCH" : "INIT PERFORM")) free = n;
  }
  int slot = free;
  if (options.rolandShowObjDestinationDialog || free < 0) {
    Question choose;
    choose.kind = QuestionKind::ChooseList;
    choose.title = "Copy XV-5080 Object";
    choose.text = "Select your XV-5080 you want to replace...";
    choose.items = items;
    // With no free record free is -1, so the list starts on its first entry instead.
    choose.defaultIndex = std::max(free, 0);
    slot = asker.Put(choose).index;
    // An index outside the list ends the copy before anything has been written.
    if (slot < 0 || slot >= count) return 1;
  }
  ByteBuffer record = src.Slice(recordOffset, size);

  const fs::path from(sourceSvd), to(destSvd);
  std::error_code ec;
  // equivalent compares the folders themselves, so two spellings of one folder count as the same.
  // If it fails it returns false, and the folders are then treated as different. In a shared
  // folder both files use the same .svp, so the key table can stay as it is.
  const bool otherFolder = !fs::equivalent(from.parent_path(), to.parent_path(), ec);
  if (patch && otherFolder && GetSvdParam(record, 0, 369) == 1) {
    std::vector<int32_t> partials;
    for (int k = 0; k < kXVKeyCount; ++k) {
      // A key entry of 0 names no partial. The others are stored less one, each once, in the order
      // first met: entries 5, 0, 5, 9 give partials {4, 8}.
      const int32_t f = GetIntBE(record, kXVKeyTableOffset + kXVKeyEntrySize * k);
      if (f > 0 && std::find(partials.begin(), partials.end(), f - 1) == partials.end()) partials.push_back(f - 1);
    }
    if (!partials.empty()) {
      const ByteBuffer srcSvp = sfio::LoadWhole(SvpOf(from));
      const auto sdir = ReadSvpDirectory(srcSvp);
      ByteBuffer dstSvp = fs::exists(SvpOf(to), ec) ? sfio::LoadWhole(SvpOf(to)) : BuildEmptySvpImage();
      ReadSvpDirectory(dstSvp);
      // The chunk length includes a 16-byte head, which is taken off before dividing by the record
      // size. The record offsets below skip the same 16 bytes.
      const int64_t srcPartials = (sdir[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
      const int64_t srcSamples = (sdir[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
      std::vector<int32_t> samples, newPartial(partials.size()), newSample;
      std::vector<ByteBuffer> records;
      for (int32_t p : partials) {
        if (p >= srcPartials) throw Error(err::kBadFormat, "the patch names a partial the .svp does not hold", "CopyXVObject");
        ByteBuffer r = srcSvp.Slice(sdir[kSvpChunkPTP].offset + 16 + 128LL * p, kSvpPartialRecordSize);
        for (int b = 0; b < 4; ++b) {
          // The four sample references lie at bytes 16, 32, 48 and 64 of the partial record. Those
          // that are negative or beyond the source's samples are not collected.
          const int32_t s = GetIntLE(r, 16 * (b + 1));
          if (s >= 0 && s < srcSamples && std::find(samples.begin(), samples.end(), s) == samples.end())
            samples.push_back(s);
        }
        records.push_back(r);
      }
      // The sample entries first known, then the partials with their references renumbered.
      ByteBuffer work = dstSvp;
      const int64_t dstSamplesBefore = [&] {
        const auto d = ReadSvpDirectory(work);
        return (d[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
      }();
      // The partials are appended before the samples, so the numbers the samples will get are
      // worked out in advance. With 10 samples in the destination, source samples {3, 7} become 10
      // and 11.
      for (size_t i = 0; i < samples.size(); ++i) newSample.push_back(static_cast<int32_t>(dstSamplesBefore + i));
      for (size_t i = 0; i < records.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
          const int32_t s = GetIntLE(records[i], 16 * (b + 1));
          if (s < 0) continue;
          const auto it = std::find(samples.begin(), samples.end(), s);
          // A reference that was not collected above has no new number and becomes -1, so it
          // cannot point at an unrelated sample of the destination.
          PutIntLE(records[i], 16 * (b + 1), it == samples.end() ? -1 : newSample[static_cast<size_t>(it - samples.begin())]);
        }
        // AddSvpSample returns a number counted from 1, and newPartial keeps it counted from 0.
        newPartial[i] = AddSvpSample(work, records[i]) - 1;
      }
      for (size_t i = 0; i < samples.size(); ++i) {
        const ByteBuffer r = srcSvp.Slice(sdir[kSvpChunkSMP].offset + 16 + 48LL * samples[i], kSvpSampleRecordSize);
        const int32_t n = AddSvpSample(work, r) - 1;
        // The partials already carry the predicted numbers, so a different one would leave them
        // naming the wrong samples. Up to here only work, in memory, has changed, so the throw
        // leaves the destination files untouched.
        if (n != newSample[i]) throw Error(err::kBadFormat, "the destination .svp numbers its samples apart", "CopyXVObject");
      }
      for (int k = 0; k < kXVKeyCount; ++k) {
        const int64_t e = kXVKeyTableOffset + kXVKeyEntrySize * k;
        const int32_t f = GetIntBE(record, e);
        const auto it = std::find(partials.begin(), partials.end(), f - 1);
        // Adding one returns to the key table's counting. If partial 4 became 20, an entry of 5 is
        // rewritten as 21.
        if (f > 0 && it != partials.end()) PutBE(record, e, newPartial[static_cast<size_t>(it - partials.begin())] + 1, 2);
      }
      fs::create_directories(SvpOf(to).parent_path(), ec);
      for (size_t i = 0; i < samples.size(); ++i) {
        std::error_code copyError;
        const fs::path target = SampleFile(to, newSample[i]);
        // The copy goes to a hidden name such as ".0012.wav.part" and is renamed once complete, so
        // a copy that breaks off never leaves a partial file under the final name. A failed sample
        // is logged and skipped, but its entry stays in the .svp, because the numbering depends on
        // it.
        const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
        fs::copy_file(SampleFile(from, samples[i]), temp, fs::copy_options::overwrite_existing, copyError);
        if (copyError) {
          WriteLog("XV-5080 copy: " + SampleFile(from, samples[i]).string() + " was not copied: " + copyError.message());
          fs::remove(temp, copyError);
          continue;
        }
        fs::rename(temp, target, copyError);
      }
      try {
        FinishSvpImage(work, to.parent_path());
      } catch (const Error& e) {
        // A sample file that could not be copied: the counts that the appending kept stand.
        WriteLog("XV-5080 copy: the sample-parameter file was written without its lengths: " + e.description());
      }
      ReplaceFileAtomically(SvpOf(to), work);
    }
  }
  // The .svd is written last. An exception in the sample work above therefore leaves its records
  // as they were, with no key table naming partials that were not added.
  dst.Write(recordAt(slot), record.span());
  ReplaceFileAtomically(to, dst);
  return 2;
}

namespace {

constexpr int64_t kPackageHead = 512;
// In a package the list entry and the record of one item lie side by side: 32 + 128 = 160 bytes
// for a partial and 32 + 48 = 80 for a sample. In the .svp they come from separate chunks.
constexpr int64_t kPartialEntry = 32 + kSvpPartialRecordSize, kSampleEntry = 32 + kSvpSampleRecordSize;

// The patch number fills bits 2 to 9 of the big-endian word at part + 2. SetPartPatch keeps the
// two bits below it: patch 5 with both of them set is 5 * 4 + 3 = 23.
int32_t PartPatch(const ByteBuffer& b, int64_t part) { return (GetWordBE(b, part + 2) >> 2) & 0xFF; }
void SetPartPatch(ByteBuffer& b, int64_t part, int32_t patch) {
  PutBE(b, part + 2, (GetWordBE(b, part + 2) & 3) | ((patch & 0xFF) << 2), 2);
}

// Returns the position of v and appends it first when it is new, so the list collects each value
// once and positions already given out stay valid. On {7}, asking for 9 gives 1 and asking for 7
// still gives 0.
template <typename T>
int32_t IndexOf(std::vector<T>& list, T v) {
  auto it = std::find(list.begin(), list.end(), v);
  if (it != list.end()) return static_cast<int32_t>(it - list.begin());
  list.push_back(v);
  return static_cast<int32_t>(list.size() - 1);
}

bool IsFreeName(const std::string& name, bool patch) {
  return name.empty() || name == (patch ? "INIT PATCH" : "INIT PERFORM");
}

}  // namespace

void BuildXVObjectPackage(const std::string& svdPath, int64_t recordOffset, int32_t kind, ByteBuffer& package) {
  const ByteBuffer svd = sfio::LoadWhole(svdPath);
  const bool perf = kind == 61;
  if (!svd.Contains(recordOffset, perf ? kXVPerformanceSize : kXVPatchSize))
    throw Error(err::kBadFormat, "the record lies outside the .svd", "BuildXVObjectPackage");
  std::vector<int32_t> patches;
  ByteBuffer perfRecord;
  if (perf) {
    perfRecord = svd.Slice(recordOffset, kXVPerformanceSize);
    for (int p = 0; p < kXVPerfPartCount; ++p) {
      const int64_t part = kXVPerfPartOffset + kXVPerfPartSize * p;
      const int32_t n = PartPatch(perfRecord, part);
      // Parts naming patches 12, 12 and 40 are rewritten to 0, 0 and 1, with patches as {12, 40}.
      // Numbers from kXVPatchCount up are left alone and bring no patch along.
      if (n < kXVPatchCount) SetPartPatch(perfRecord, part, IndexOf(patches, n));
    }
  } else {
    // A single patch is read straight from recordOffset below; this entry makes the list one long,
    // which sets the patch count in the head.
    patches.push_back(static_cast<int32_t>((recordOffset - XVPatchOffset(0)) / kXVPatchSize));
  }
  std::vector<ByteBuffer> patchRecords;
  std::vector<int32_t> partials, samples;
  for (size_t i = 0; i < patches.size(); ++i) {
    ByteBuffer r = perf ? svd.Slice(XVPatchOffset(patches[i]), kXVPatchSize) : svd.Slice(recordOffset, kXVPatchSize);
    if (GetSvdParam(r, 0, 369) == 1)
      for (int k = 0; k < kXVKeyCount; ++k) {
        const int64_t e = kXVKeyTableOffset + kXVKeyEntrySize * k;
        const int32_t f = GetIntBE(r, e);
        // partials is shared by all the patches, so a partial used by two of them is packed once.
        // The value written is its position in the package, counted from 1.
        if (f > 0) PutBE(r, e, IndexOf(partials, f - 1) + 1, 2);
      }
    patchRecords.push_back(r);
  }
  ByteBuffer parts, sams;
  if (!partials.empty()) {
    const ByteBuffer svp = sfio::LoadWhole(SvpOf(fs::path(svdPath)));
    const auto d = ReadSvpDirectory(svp);
    const int64_t P = (d[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
    const int64_t S = (d[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
    for (int32_t p : partials) {
      if (p >= P) throw Error(err::kBadFormat, "a key names a partial the .svp does not hold", "BuildXVObjectPackage");
      parts.append(svp.View(d[kSvpChunkPTL].offset + 16 + 32LL * p, 32));
      ByteBuffer r = svp.Slice(d[kSvpChunkPTP].offset + 16 + 128LL * p, kSvpPartialRecordSize);
      for (int b = 0; b < 4; ++b) {
        const int32_t s = GetIntLE(r, 16 * (b + 1));
        // samples fills up while the partials are packed, so the sample entries can only be
        // written after this loop. References outside the source's samples become -1.
        PutIntLE(r, 16 * (b + 1), s >= 0 && s < S ? IndexOf(samples, s) : -1);
      }
      parts.append(r);
    }
    for (int32_t s : samples) {
      sams.append(svp.View(d[kSvpChunkSML].offset + 16 + 32LL * s, 32));
      sams.append(svp.View(d[kSvpChunkSMP].offset + 16 + 48LL * s, 48));
    }
  }
  package = ByteBuffer(static_cast<size_t>(kPackageHead));
  package[0] = perf ? 1 : 0;
  package[1] = static_cast<uint8_t>(patches.size());
  PutBE(package, 2, static_cast<int64_t>(partials.size()), 2);
  PutBE(package, 4, static_cast<int64_t>(samples.size()), 2);
  // At most 255 bytes of the path are stored, at 256 to 510, so a longer path is cut and byte 511
  // is never part of it.
  for (size_t i = 0; i < svdPath.size() && i < 255; ++i) package[256 + static_cast<int64_t>(i)] = static_cast<uint8_t>(svdPath[i]);
  package.append(perfRecord);
  for (const ByteBuffer& r : patchRecords) package.append(r);
  package.append(parts);
  package.append(sams);
}

int32_t ImportXVObjectPackage(const std::string& destSvd, const ByteBuffer& pkg, Asker& asker) {
  pkg.Check(0, kPackageHead);
  const int perfs = pkg[0] ? 1 : 0, patches = pkg[1];
  const int32_t partials = GetWordBE(pkg, 2), samples = GetWordBE(pkg, 4);
  const int64_t patchAt = kPackageHead + static_cast<int64_t>(kXVPerformanceSize) * perfs;
  const int64_t partAt = patchAt + static_cast<int64_t>(kXVPatchSize) * patches;
  const int64_t sampleAt = partAt + kPartialEntry * partials;
  // The sections follow one another without gaps, so checking that the last one fits also covers
  // those before it.
  pkg.Check(sampleAt, kSampleEntry * samples);
  std::string source;
  for (int64_t i = 256; i < 512 && pkg[i] != 0; ++i) source += static_cast<char>(pkg[i]);

  ByteBuffer dst = sfio::LoadWhole(destSvd);
  if (dst.size() < static_cast<size_t>(kXVImageSize)) throw Error(err::kBadFormat, "not an XV-5080 .svd", "ImportXVObjectPackage");
  int perfSlot = -1;
  std::vector<int32_t> patchSlots;
  for (int n = 0; n < kXVPerformanceCount && perfs && perfSlot < 0; ++n)
    if (IsFreeName(UnpackSvdName(dst, XVPerformanceOffset(n)), false)) perfSlot = n;
  for (int n = 0; n < kXVPatchCount && static_cast<int>(patchSlots.size()) < patches; ++n)
    if (IsFreeName(UnpackSvdName(dst, XVPatchOffset(n)), true)) patchSlots.push_back(n);
  // All slots are found before anything is changed, so an object that does not fit completely is
  // refused as a whole.
  if ((perfs && perfSlot < 0) || static_cast<int>(patchSlots.size()) < patches) {
    asker.Message("There is no free performance or patch left in " + destSvd + " for this object.",
                  kOKOnly | kExclamation);
    return 1;
  }
  const fs::path to(destSvd);
  std::error_code ec;
  ByteBuffer svp = fs::exists(SvpOf(to), ec) ? sfio::LoadWhole(SvpOf(to)) : BuildEmptySvpImage();
  const auto d = ReadSvpDirectory(svp);
  // Counted before anything is appended. Package sample s is expected to become firstSample + s,
  // which needs the samples to be added in package order below.
  const int64_t firstSample = (d[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
  std::vector<int32_t> newPartial;
  for (int32_t p = 0; p < partials; ++p) {
    ByteBuffer r = pkg.Slice(partAt + kPartialEntry * p + 32, kSvpPartialRecordSize);
    for (int b = 0; b < 4; ++b) {
      const int32_t s = GetIntLE(r, 16 * (b + 1));
      PutIntLE(r, 16 * (b + 1), s >= 0 && s < samples ? firstSample + s : -1);
    }
    // Kept as returned, counted from 1, which is how key entries store it; no one is added when
    // the entries are rewritten below.
    newPartial.push_back(AddSvpSample(svp, r));
  }
  fs::create_directories(SvpOf(to).parent_path(), ec);
  for (int32_t s = 0; s < samples; ++s) {
    const int64_t e = sampleAt + kSampleEntry * s;
    const int32_t n = AddSvpSample(svp, pkg.Slice(e + 32, kSvpSampleRecordSize));
    // The sample's number in its source folder is its list entry's number.
    const int32_t old = GetWordBE(pkg, e + 16);
    // Without a source path or a number there is no file to look for; the sample's entry has
    // already been added and stays.
    if (source.empty() || old <= 0) continue;
    const fs::path from = SampleFile(fs::path(source), old - 1), target = SampleFile(to, n - 1);
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
    std::error_code copyError;
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, copyError);
    if (copyError) {
      WriteLog("XV-5080 import: " + from.string() + " was not copied: " + copyError.message());
      fs::remove(temp, copyError);
      continue;
    }
    fs::rename(temp, target, copyError);
  }
  for (int i = 0; i < patches; ++i) {
    ByteBuffer r = pkg.Slice(patchAt + static_cast<int64_t>(kXVPatchSize) * i, kXVPatchSize);
    for (int k = 0; k < kXVKeyCount; ++k) {
      const int64_t e = kXVKeyTableOffset + kXVKeyEntrySize * k;
      const int32_t f = GetIntBE(r, e);
      // The entry is a package position from 1, so entry 2 takes newPartial[1]. Entries beyond the
      // package's partials are left as they are.
      if (f > 0 && f <= partials) PutBE(r, e, newPartial[static_cast<size_t>(f - 1)], 2);
    }
    dst.Write(XVPatchOffset(patchSlots[static_cast<size_t>(i)]), r.span());
  }
  if (perfs) {
    ByteBuffer r = pkg.Slice(kPackageHead, kXVPerformanceSize);
    for (int p = 0; p < kXVPerfPartCount; ++p) {
      const int64_t part = kXVPerfPartOffset + kXVPerfPartSize * p;
      const int32_t n = PartPatch(r, part);
      // Turns the position in the package back into a patch number: with patchSlots {30, 31}, a
      // part holding 1 now names patch 31.
      if (n < patches) SetPartPatch(r, part, patchSlots[static_cast<size_t>(n)]);
    }
    dst.Write(XVPerformanceOffset(perfSlot), r.span());
  }
  ReplaceFileAtomically(to, dst);
  try {
    FinishSvpImage(svp, to.parent_path());
  } catch (const Error& e) {
    WriteLog("XV-5080 import: the sample-parameter file was written without its lengths: " + e.description());
  }
  ReplaceFileAtomically(SvpOf(to), svp);
  asker.Message("DONE!", kOKOnly | kInformation);
  return 2;
}

}  // namespace velunor::roland
