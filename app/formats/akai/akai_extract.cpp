#include "formats/akai/akai_extract.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "samples/sample_options.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/program.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/extract_write.h"
#include "samples/fileio.h"
#include "samples/stereopair.h"
#include "samples/writer.h"

namespace velunor::akai {

using namespace xutil;

namespace {


// The name without its two-character side ending, trimmed.
std::string PairStem(const std::string& name) { return Trim(name.size() >= 2 ? name.substr(0, name.size() - 2) : name); }

bool IsLeftName(const std::string& name) {
  const std::string t = name.size() >= 2 ? name.substr(name.size() - 2) : std::string();
  return t == "-L" || t == " L";
}

// "Already read" marks a sample whose data an earlier pass replaced by that text.
bool AlreadyReadMark(const ByteBuffer& data) {
  size_t i = 0;
  while (i < data.size() && data[static_cast<int64_t>(i)] == 0) ++i;
  const std::string head = data.Slice(static_cast<int64_t>(i), std::min<int64_t>(24, static_cast<int64_t>(data.size() - i))).ToString();
  return head.starts_with("Already read") || head.starts_with("AlAlrereadad");
}

// True when both files hold the same bytes.
bool SameFileContent(const std::string& a, const std::string& b) {
  if (GetFileLength(a) != GetFileLength(b)) return false;
  return sfio::LoadWhole(a) == sfio::LoadWhole(b);
}

// The working copy of one sample object: placed from the detached file when it lies past the image.
class VolumeCopy {
 public:
  VolumeCopy(const ByteBuffer& volume, const AkaiDetachedData& detached) : img_(volume), file_(detached.file) {
    if (!file_.empty()) {
      loaded_ = static_cast<int64_t>(img_.size()) / kClusterBytes * kClusterBytes;
      img_.resize(static_cast<size_t>(loaded_));
    }
  }
  ByteBuffer& image() { return img_; }
  // The header position of an object of length bytes at cluster; -1 when it does not lie in the volume.
  int64_t Place(int32_t cluster, int64_t length, int64_t at) {
    const int64_t pos = int64_t{cluster} * kClusterBytes;
    if (!file_.empty() && pos >= loaded_) {
      ByteBuffer obj = sfio::LoadRange(file_, pos - loaded_, length);
      if (static_cast<int64_t>(obj.size()) < length) return -1;
      img_.resize(static_cast<size_t>(at));
      img_.append(obj);
      return at;
    }
    return img_.Contains(pos, length) ? pos : -1;
  }
  bool detached() const { return !file_.empty(); }
  // What the stereo pairing reads: the image itself, or for detached data the directory with every sample
  // header in a cluster of its own (the entries' first clusters rewritten to match), so that partners whose
  // objects lie in the file are compared too.
  const ByteBuffer& PairingView(int32_t dirSize) {
    if (file_.empty()) return img_;
    if (!view_.empty()) return view_;
    const int64_t dirBytes = (dirSize + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
    view_ = img_.Slice(0, std::min<int64_t>(dirBytes, static_cast<int64_t>(img_.size())));
    view_.resize(static_cast<size_t>(dirBytes));
    for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize) {
      if (!IsAkaiSampleType(view_[e + 16])) continue;
      const int64_t pos = int64_t{GetWordLE(view_, e + 20)} * kClusterBytes;
      ByteBuffer head = pos + 192 <= loaded_ ? img_.Slice(pos, 192) : sfio::LoadRange(file_, pos - loaded_, 192);
      head.resize(192);
      const int64_t at = static_cast<int64_t>(view_.size());
      view_.append(head);
      view_.resize(static_cast<size_t>(at + kClusterBytes));
      PutLE(view_, e + 20, at / kClusterBytes, 2);
    }
    return view_;
  }
  int64_t loaded() const { return loaded_; }

 private:
  ByteBuffer img_;
  ByteBuffer view_;
  std::string file_;
  int64_t loaded_ = 0;
};

// The stereo partner of the sample at directory entry e, looked for in what the pairing reads.
StereoPartner PairAkaiSample(VolumeCopy& copy, int32_t dirSize, const std::string& name, int64_t e,
                             std::vector<std::string>& usedPartners) {
  const ByteBuffer& view = copy.PairingView(dirSize);
  return CombineStereoSamples(view, name, e, int64_t{GetWordLE(view, e + 20)} * kClusterBytes, usedPartners,
                              stereokind::kAkai, dirSize);
}

// Places the partner's object in the working copy; a partner whose data lie past the volume is dropped and
// the sample stays mono.
void PlaceAkaiPartner(VolumeCopy& copy, const std::string& name, StereoPartner& partner, int64_t& partnerHeader,
                      int64_t& partnerLength) {
  ByteBuffer& img = copy.image();
  partnerLength = GetLE(img, partner.entry + 17, 3);
  const int64_t at = copy.detached() ? static_cast<int64_t>(img.size()) : copy.loaded();
  partnerHeader = copy.Place(GetWordLE(img, partner.entry + 20), partnerLength, at);
  if (partnerHeader < 0) {
    WriteLog("Akai sample \"" + partner.name + "\": its data lie past the volume; \"" + name + "\" stays mono");
    partner = StereoPartner{};
  }
}

// The sample's name as written: a temporary "#V#X#Q#" name resolved, a stereo pair's without its side.
std::string AkaiSampleName(Asker& asker, const std::string& name, bool stereo) {
  std::string sampleName = name;
  if (sampleName.starts_with("#V#X#Q#")) {
    std::string full = stereo ? sampleName.substr(0, std::min<size_t>(10, sampleName.size())) +
                                    sampleName.substr(sampleName.size() - 2)
                              : sampleName;
    ResolveAkaiTempName(asker, full);
    if (full.find('/') != std::string::npos) full = sampleName;
    sampleName = full;
  }
  if (stereo) sampleName = PairStem(sampleName);
  return sampleName;
}

// The file a sample goes to; counter is the running number of the numbered targets.
std::string AkaiSamplePath(const SamplePathRules& w, const std::string& sampleName, bool stereo, int32_t& counter) {
  if (w.bank) return w.bt.path;
  if (w.temps) return GetTempFile();
  if (w.code == 6) return w.folder + ZeroPad(++counter, 4) + ".wav";
  if (w.code == 10) {
    std::string path = w.folder + "smpl" + ZeroPad(counter + 1, 4) + w.ext;
    counter += stereo ? 2 : 1;
    return path;
  }
  if (w.target == ft::kEmulatorXBank)
    return SafeChildPath(w.folder, w.sourceName + "SL" + ZeroPad(++counter, 3)) + w.ext;
  if (w.target == ft::kFusionSample) return SafeChildPath(w.folder, MakeLegalName(sampleName).substr(0, 32)) + w.ext;
  if (w.code == 11) {
    std::string n12 = sampleName;
    n12.resize(12, ' ');
    return SafeChildPath(w.folder, n12) + w.ext;
  }
  if (w.code == 2) {
    std::string dos = Trim(MakeDosFileName(sampleName));
    return SafeChildPath(w.folder, dos.substr(0, 8)) + w.ext;
  }
  if (HasCommandSwitch("TRAVEX")) return SafeChildPath(w.folder, SwitchSampleFileName(sampleName, stereo, w.ext));
  return SafeChildPath(w.folder, sampleName) + w.ext;
}

// A sample object in the working copy: its header position and length.
struct AkaiSampleAt {
  int64_t header, length;
};

// The object's 16-bit data and its 68-byte smpl chunk.
void TakeAkaiData(ByteBuffer& img, const AkaiSampleAt& at, ByteBuffer& d, ByteBuffer& chunk, int32_t code,
                  int32_t device) {
  chunk = ByteBuffer(68);
  const int64_t words = GetDWordLE(img, at.header + 26);
  ExtractAkaiSampleData(img, d, at.header, chunk, at.length - 2 * words, code == 4 ? ft::kAkaiS5000Program : device);
}

// The sample's record and data (with a partner, the two sides interleaved, left first). False (logged)
// when the sample holds no data.
bool ReadAkaiSample(ByteBuffer& img, const std::string& name, const std::string& sampleName, const AkaiSampleAt& at,
                    const AkaiSampleAt* partner, int32_t code, int32_t device, SampleInfo& r, ByteBuffer& data) {
  const bool stereo = partner != nullptr;
  r.Name = sampleName;
  r.Bits = 16;
  r.Channels = static_cast<uint8_t>(stereo ? 2 : 1);
  r.FrameSize = 2 * r.Channels;
  int32_t root = 60, rate = 44100, tune = 0;
  GetAkaiSampleRootAndTune(img, at.header, root, rate, tune);
  r.RootKey = static_cast<uint8_t>(std::clamp(root, 0, 127));
  r.RootKeySet = true;
  r.SampleRate = rate;
  // The header's tune is what the sampler adds on playing; the sample's own pitch is the other way.
  r.FineTune = -tune;
  if (code == 11) MoveRateIntoPitch(r);
  ByteBuffer chunk;
  TakeAkaiData(img, at, data, chunk, code, device);
  // The loop end lies on the sampler's block of words: say so where the header's loop point did not.
  const int64_t point = GetDWordLE(img, at.header + 38);
  if (chunk[36] != 0 && GetDWordLE(chunk, 56) != point && GetDWordLE(img, at.header + 30) == 0)
    WriteLog("Akai sample \"" + name + "\": loop end " + std::to_string(point) + " moved to " +
             std::to_string(GetDWordLE(chunk, 56)) + ", the block boundary the sampler plays");
  if (stereo) {
    ByteBuffer right, rchunk;
    TakeAkaiData(img, *partner, right, rchunk, code, device);
    const size_t n = std::max(data.size(), right.size());
    data.resize(n);
    right.resize(n);
    if (IsLeftName(name)) InterleaveStereo(data, right);
    else InterleaveStereo(right, data), data = std::move(right);
  }
  r.DataSize = static_cast<int32_t>(data.size());
  r.SE = r.DataSize / r.FrameSize;
  if (chunk[36] != 0) {
    r.numLoops = 1;
    r.LoopType = loopmode::kForward;
    r.LS = static_cast<int32_t>(GetDWordLE(chunk, 52));
    r.LE = static_cast<int32_t>(GetDWordLE(chunk, 56));
    if (r.LE >= r.SE || r.LS > r.LE) r.numLoops = 0, r.LoopType = loopmode::kNone;
  }
  if (!HasLoop(r)) r.LS = 0, r.LE = std::max(0, r.SE - 1);
  if (r.DataSize < 2) {
    WriteLog("Akai sample \"" + name + "\" holds no data; skipped");
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The sample entries of the directory's first dirSize bytes, by their type byte alone.
int32_t SampleEntriesIn(const ByteBuffer& img, int32_t dirSize) {
  int32_t samples = 0;
  for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize)
    if (IsAkaiSampleType(img[e + 16])) ++samples;
  return samples;
}

// Targets whose names are cut short take a free numbered name rather than replace a file: the target-file
// check's flags and extension for them (flags 0: the ordinary path).
struct AkaiNameCheck {
  int32_t flags = 0;
  std::string ext;
};
AkaiNameCheck NameCheckFor(int32_t code, int32_t target, const std::string& ext) {
  if (code == 11) return {896, ext};
  if (target == ft::kFusionSample) return {128, ext};
  if (code == 2) return {1408, ".ksf"};
  if (code == 8) return {896, ".aif"};
  return {0, ext};
}

void ConvertRowToMP3(Asker& asker, SampleNameTable& table, size_t row, bool mp3) {
  std::string p = table.Get(row, 0);
  ConvertSampleToMP3(asker, p, mp3);
  table.SetPath(row, p);
}

}  // namespace

int32_t ExtractAkaiSamples(Asker& asker, const ByteBuffer& volume, int32_t mode, std::string& dest,
                           SampleNameTable& table,
                           int32_t& target, const ExtractOptions& opts, const AkaiDetachedData& detached) {
  bool combine = CurrentOptions<SampleOptions>().combineStereo;
  ExtractPass pass(asker, mode, dest, table, target, opts);
  ExtractSteps steps;
  steps.settle = [&](ExtractPass&) {
    // A SoundFont takes the halves apart with code 11; a bank writes with code 0; an ASR-X gets AIFF.
    pass.word = opts.isText ? 0 : opts.value;
    if (target == ft::kSoundFont) combine = false, pass.word = ExtractFlags::kSeparateStereoBit + 11;
    else if (pass.bank) pass.word = 0;
    if (!pass.bank && pass.code() == 8) target = ft::kAif, combine = false;
  };
  steps.named = [&](ExtractPass&) {
    // The volume's name: the bank's, else row 0's (which then empties).
    pass.shown = pass.bt.active ? pass.bt.name : table.Get(0, 0);
    if (pass.shown.starts_with("+V+X+Q+")) ResolveAkaiTempName(asker, pass.shown);
    if (!pass.bt.active) table.Set(0, 0, "");
  };
  int32_t counter = 0;
  size_t lastRow = 0;
  std::optional<VolumeCopy> volumeCopy;
  int32_t dirSize = 0;
  steps.prepare = [&](ExtractPass&) {
    GetNextFantomSampleNumber(dest, counter, pass.code(), opts.fantom);
    volumeCopy.emplace(volume, detached);
    dirSize = static_cast<int32_t>(GetAkaiDirSize(volumeCopy->image()) / kEntrySize * kEntrySize);
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    const int32_t post = pass.remap.post;
    const bool mp3 = pass.remap.mp3;
    const bool bank = pass.bank;
    const int32_t word = pass.word;
    const int32_t code = pass.code();
    const bool split = (!bank && pass.flags().separateStereo) || !combine || code == 6 || code == 2 ||
                       target == ft::kTritonSample;
    const SamplePathRules where(pass);
    int32_t& result = pass.result;
    VolumeCopy& copy = *volumeCopy;
    ByteBuffer& img = copy.image();
    const int32_t samples = SampleEntriesIn(img, dirSize);
    if (samples == 0) {
      pass.closeBank = false;
      return kExtractNothing;
    }
    const std::string first = GetAkaiName(img, 0);
    std::vector<std::string> usedPartners;
    UsedNames usedNames;
    ByteBuffer& bankHeaders = pass.bankHeaders;
    int32_t bankPos = static_cast<int32_t>(pass.bt.headerLength);
    int32_t last = 0;
    size_t row = 0;
    int32_t done = 0;
    for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize) {
      const uint8_t type = img[e + 16];
      if (!IsAkaiSampleType(type)) continue;
      SetStatusPercent(asker, Percent(done++, samples));
      if (CheckCancelPressed(asker)) {
        result = kExtractCancelled;
        break;
      }
      std::string name = GetAkaiName(img, e);
      const int64_t length = GetLE(img, e + 17, 3);
      const int32_t cluster = GetWordLE(img, e + 20);
      const int64_t header = copy.Place(cluster, length, copy.loaded());
      if (header < 0 || length < 50) {
        WriteLog("Akai sample \"" + name + "\": its cluster " + std::to_string(cluster) +
                 " lies past the volume; skipped");
        continue;
      }
      try {
        if (target == ft::kPulsarSample) {
          const std::string path = SafeChildPath(where.folder, name) + where.ext;
          SetStatusText(asker, "Translating \"" + first + "\"\r\nConverting Sample \"" + name + "\" to " + path);
          RunWithDiskRetry(pass.asker(), dest, [&] { sfio::ReplaceFile(path, img.View(header, length)); });
          result = kExtractWritten;
          continue;
        }
        // The stereo partner.
        StereoPartner partner;
        if (!split && !bank) {
          partner = PairAkaiSample(copy, dirSize, name, e, usedPartners);
          if (partner.skip) continue;
        }
        int64_t partnerHeader = -1, partnerLength = 0;
        if (partner.channels == 2) PlaceAkaiPartner(copy, name, partner, partnerHeader, partnerLength);
        const bool stereo = partner.channels == 2;
        std::string sampleName = AkaiSampleName(asker, name, stereo);
        std::string path = AkaiSamplePath(where, sampleName, stereo, counter);
        const AkaiNameCheck check = NameCheckFor(code, target, where.ext);
        if (check.flags != 0 && !bank && !where.temps) {
          const int32_t answer = ClaimTargetFile(pass.asker(), path, check.ext, check.flags, last);
          if (answer == tfc::kCancel) break;
          if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
        }
        MakeNameUnique(sampleName, usedNames, 0);
        usedNames.Add(sampleName);
        SetStatusText(asker, "Translating \"" + first + "\"\r\nConverting Sample \"" + sampleName + "\" to " + path);

        SampleInfo r;
        ByteBuffer data;
        const AkaiSampleAt left{header, length}, right{partnerHeader, partnerLength};
        if (!ReadAkaiSample(img, name, sampleName, left, stereo ? &right : nullptr, code, type - 3, r, data))
          continue;
        int32_t fileType = target, flavour = 0;
        GetHeaderFlavour(fileType, code, flavour);
        const bool bigEndian = fileType == ft::kAif || fileType == ft::kTritonSample;
        if (bigEndian) SwapSampleBytes(data, 16), r.Interleave = 2;
        else r.Interleave = 1;
        if (target == ft::kSoundFont) data.append(ByteBuffer(92)), r.DataSize += 92;

        // Table row.
        table.SetPath(row, path);
        table.SetName(row, sampleName);
        table.SetNumber(row, bank ? bankPos : static_cast<int32_t>(row));
        ++row;
        if (!bank && AlreadyReadMark(data)) {
          result = kExtractWritten;
          continue;
        }
        // An existing file whose whole content equals the new one stays.
        const bool wrote = WriteExtractedSample(
            pass.asker(), {pass.bt, bankHeaders, bankPos}, dest, path, data, r, mode, fileType, flavour, post,
            bank ? 3 : word,
            [&](const std::string& temp) {
              return code != 6 && !where.temps && FileExists(path) && SameFileContent(temp, path);
            });
        if (!wrote) SetStatusText(asker, "Translating \"" + first + "\"\r\nFound \"" + path + "\"...");
        result = kExtractWritten;
        if (!bank && mp3) ConvertRowToMP3(asker, table, row - 1, mp3);
      } catch (const Error& err) {
        if (err.number() != err::kBadFormat && err.number() != err::kSubscriptOutOfRange) throw;
        WriteLog("Akai sample \"" + name + "\": " + err.description() + "; skipped");
      }
    }
    lastRow = row;
    return result;
  };
  // A Giga extraction hands back the last file it wrote in place of the folder.
  steps.finish = [&](ExtractPass&) {
    if (pass.code() == 5 && lastRow > 0) dest = table.Get(lastRow - 1, 0);
  };
  return RunExtractorFrame(pass, steps);
}

void RegisterAkaiExtractors() {
  for (int32_t type : {ft::kAkaiS3000Image, ft::kAkaiS1000Image})
    RegisterExtractor(type, "Akai", [](Asker& asker, const ExtractSource& src, int32_t mode, std::string& dest,
                                        SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
      ByteBuffer loaded;
      const ByteBuffer* image = src.image;
      if (!image) loaded = sfio::LoadWhole(src.path), image = &loaded;
      if (table.Get(0, 0).empty()) table.Set(0, 0, StemOf(src.path));
      return ExtractAkaiSamples(asker, *image, mode, dest, table, target, opts);
    });
}

}  // namespace velunor::akai
