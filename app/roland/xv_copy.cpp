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

std::string Digits(int n, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*d", width, n);
  return b;
}

fs::path SvpOf(const fs::path& svd) { return svd.parent_path() / "Sample" / "Smpl_prm.svp"; }

fs::path SampleFile(const fs::path& svd, int64_t index) {
  return svd.parent_path() / "Sample" / (Digits(static_cast<int>(index + 1), 4) + ".wav");
}

}  // namespace

int32_t CopyXVObject(const std::string& sourceSvd, const std::string& destSvd, int32_t kind, int64_t recordOffset) {
  const bool patch = kind == 62;
  const int count = patch ? kXVPatchCount : kXVPerformanceCount;
  const int size = patch ? kXVPatchSize : kXVPerformanceSize;
  const ByteBuffer src = sfio::LoadWhole(sourceSvd);
  ByteBuffer dst = sfio::LoadWhole(destSvd);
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
    if (free < 0 && name == (patch ? "INIT PATCH" : "INIT PERFORM")) free = n;
  }
  int slot = free;
  if (GetOptionInt("RolandShowObjDestinationDialog", 1) == 1 || free < 0) {
    slot = CurrentPrompter().ChooseFromList("Copy XV-5080 Object", "Select your XV-5080 you want to replace...",
                                            items, std::max(free, 0));
    if (slot < 0 || slot >= count) return 1;
  }
  ByteBuffer record = src.Slice(recordOffset, size);

  const fs::path from(sourceSvd), to(destSvd);
  std::error_code ec;
  const bool otherFolder = !fs::equivalent(from.parent_path(), to.parent_path(), ec);
  if (patch && otherFolder && GetSvdParam(record, 0, 369) == 1) {
    std::vector<int32_t> partials;
    for (int k = 0; k < kXVKeyCount; ++k) {
      const int32_t f = GetIntBE(record, kXVKeyTableOffset + kXVKeyEntrySize * k);
      if (f > 0 && std::find(partials.begin(), partials.end(), f - 1) == partials.end()) partials.push_back(f - 1);
    }
    if (!partials.empty()) {
      const ByteBuffer srcSvp = sfio::LoadWhole(SvpOf(from));
      const auto sdir = ReadSvpDirectory(srcSvp);
      ByteBuffer dstSvp = fs::exists(SvpOf(to), ec) ? sfio::LoadWhole(SvpOf(to)) : BuildEmptySvpImage();
      ReadSvpDirectory(dstSvp);
      const int64_t srcPartials = (sdir[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
      const int64_t srcSamples = (sdir[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
      std::vector<int32_t> samples, newPartial(partials.size()), newSample;
      std::vector<ByteBuffer> records;
      for (int32_t p : partials) {
        if (p >= srcPartials) throw Error(err::kBadFormat, "the patch names a partial the .svp does not hold", "CopyXVObject");
        ByteBuffer r = srcSvp.Slice(sdir[kSvpChunkPTP].offset + 16 + 128LL * p, kSvpPartialRecordSize);
        for (int b = 0; b < 4; ++b) {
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
      for (size_t i = 0; i < samples.size(); ++i) newSample.push_back(static_cast<int32_t>(dstSamplesBefore + i));
      for (size_t i = 0; i < records.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
          const int32_t s = GetIntLE(records[i], 16 * (b + 1));
          if (s < 0) continue;
          const auto it = std::find(samples.begin(), samples.end(), s);
          PutIntLE(records[i], 16 * (b + 1), it == samples.end() ? -1 : newSample[static_cast<size_t>(it - samples.begin())]);
        }
        newPartial[i] = AddSvpSample(work, records[i]) - 1;
      }
      for (size_t i = 0; i < samples.size(); ++i) {
        const ByteBuffer r = srcSvp.Slice(sdir[kSvpChunkSMP].offset + 16 + 48LL * samples[i], kSvpSampleRecordSize);
        const int32_t n = AddSvpSample(work, r) - 1;
        if (n != newSample[i]) throw Error(err::kBadFormat, "the destination .svp numbers its samples apart", "CopyXVObject");
      }
      for (int k = 0; k < kXVKeyCount; ++k) {
        const int64_t e = kXVKeyTableOffset + kXVKeyEntrySize * k;
        const int32_t f = GetIntBE(record, e);
        const auto it = std::find(partials.begin(), partials.end(), f - 1);
        if (f > 0 && it != partials.end()) PutBE(record, e, newPartial[static_cast<size_t>(it - partials.begin())] + 1, 2);
      }
      fs::create_directories(SvpOf(to).parent_path(), ec);
      for (size_t i = 0; i < samples.size(); ++i) {
        std::error_code copyError;
        const fs::path target = SampleFile(to, newSample[i]);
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
  dst.Write(recordAt(slot), record.span());
  ReplaceFileAtomically(to, dst);
  return 2;
}

}  // namespace velunor::roland
