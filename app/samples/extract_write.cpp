/*
 * Covers the steps around writing one sample: picking the format really written, naming files the
 * target numbers itself, folding the rate into pitch, and the write. RemapSampleTarget changes the
 * caller's target in place, so it has to run before anything that depends on the target. The
 * fantom counter and the bank position belong to the caller and carry over from one sample to the
 * next.
 */
#include "samples/extract_write.h"

#include <algorithm>
#include <cmath>

#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "samples/extract_util.h"
#include "samples/writer.h"

namespace velunor {

SampleTargetRemap RemapSampleTarget(int32_t& target) {
  SampleTargetRemap r;
  if (target == ft::kAcidProject) target = ft::kWav, r.post = ft::kAcidProject;
  else if (target == ft::kReCycle) target = ft::kAif, r.post = ft::kReCycle;
  else if (target == ft::kMp3) target = ft::kWav, r.mp3 = true;
  return r;
}

std::string NumberedSamplePath(const BankTarget& bank, bool temps, int32_t code, int32_t target,
                               const std::string& folder, const std::string& sourceName, const std::string& name,
                               int32_t running, int32_t channels, int32_t& fantom, const std::string& ext) {
  using xutil::ZeroPad;
  // Bank and temporary paths come first and leave fantom untouched.
  if (bank.active) return bank.path;
  if (temps) return GetTempFile();
  if (code == 6) return folder + ZeroPad(++fantom, 4) + ext;
  if (code == 10) {
    const std::string path = folder + "smpl" + ZeroPad(fantom + 1, 4) + ext;
    // One number per channel: from 4, a stereo sample is named smpl0005 and leaves 6, so the next
    // is smpl0007.
    fantom += channels;
    return path;
  }
  if (target == ft::kEmulatorXBank) return SafeChildPath(folder, sourceName + "SL" + ZeroPad(running + 1, 3)) + ext;
  if (target == ft::kFusionSample) return SafeChildPath(folder, MakeLegalName(xutil::Trim(name)).substr(0, 32)) + ext;
  return {};
}

void MoveRateIntoPitch(SampleInfo& r) {
  if (r.SampleRate <= 0 || r.SampleRate == 44100) return;
  // For example 48000 Hz gives about -147 cents: root key 60 becomes 59 and the fine tune -47.
  const double cents = 1200.0 * std::log2(44100.0 / r.SampleRate) + r.FineTune;
  const int64_t semis = std::lround(cents / 100.0);
  r.RootKey = static_cast<uint8_t>(std::clamp<int64_t>(r.RootKey + semis, 0, 127));
  r.FineTune = static_cast<int32_t>(std::lround(cents - 100.0 * semis));
  r.SampleRate = 44100;
}

bool WriteExtractedSample(Asker& asker, const BankWrite& bank, const std::string& dest, const std::string& path,
                          const ByteBuffer& data, const SampleInfo& record, int32_t mode, int32_t fileType,
                          int32_t flavour, int32_t post, int32_t option,
                          const std::function<bool(const std::string& tempPath)>& keep) {
  bool written = true;
  RunWithDiskRetry(asker, dest, [&] {
    // Copied inside the retried step, so a new attempt starts from the caller's unchanged data and
    // record.
    ByteBuffer d = data, chunk;
    SampleInfo x = record;
    if (bank.target.active) {
      WriteSampleHeader(bank.headers, chunk, mode, x, fileType, flavour);
      int32_t at = bank.position;
      WriteSampleData(asker, bank.target.path, bank.target.file, x, bank.headers, d, chunk, fileType, at, option);
      // Stored only once the data is written; an exception before this leaves the old position.
      bank.position = at;
      return;
    }
    ByteBuffer head;
    WriteSampleHeader(head, chunk, mode, x, fileType, flavour);
    SampleFileOutput o(path);
    // The argument that carries the position for a bank carries the after-step here.
    int32_t marker = post;
    WriteSampleData(asker, o.tempPath(), o.file(), x, head, d, chunk, fileType, marker, option);
    if (keep && keep(o.tempPath())) {
      written = false;
      return;
    }
    o.Commit();
  });
  return written;
}

}  // namespace velunor
