#include "roland/s700/s700_extract.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "foundation/error.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "roland/fantom_copy.h"
#include "roland/s700/s700_image.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/filetypes.h"
#include "samples/reader.h"
#include "samples/writer.h"

namespace velunor::roland {

using namespace xutil;
namespace fs = std::filesystem;

namespace {


bool HasMarker(const ByteBuffer& d) {
  if (d.size() < 12) return false;
  const std::string head = d.Slice(0, 12).ToString();
  return head == "Already read" || head == "AlAlrereadad";
}

// Alternate 16-bit words of two buffers (the first buffer's words at the even positions).
ByteBuffer Interleave16(const ByteBuffer& a, const ByteBuffer& b) {
  const int64_t frames = std::max(a.size(), b.size()) / 2;
  ByteBuffer out(static_cast<size_t>(frames * 4));
  for (int64_t f = 0; f < frames; ++f) {
    for (int i = 0; i < 2; ++i) {
      if (a.Contains(2 * f + i, 1)) out[4 * f + i] = a[2 * f + i];
      if (b.Contains(2 * f + i, 1)) out[4 * f + 2 + i] = b[2 * f + i];
    }
  }
  return out;
}

// One channel (0 or 1) of interleaved 16-bit stereo data.
ByteBuffer Channel16(const ByteBuffer& d, int ch) {
  const int64_t frames = static_cast<int64_t>(d.size()) / 4;
  ByteBuffer out(static_cast<size_t>(frames * 2));
  for (int64_t f = 0; f < frames; ++f) out[2 * f] = d[4 * f + 2 * ch], out[2 * f + 1] = d[4 * f + 2 * ch + 1];
  return out;
}

// The identity of a sample for reuse: its record and its data.
std::string SampleIdentity(const ByteBuffer& record, const ByteBuffer& data) {
  const std::string r = record.ToString();
  return r + ":" + std::to_string(std::hash<std::string>{}(data.ToString())) + ":" + std::to_string(data.size());
}

void AddWritten(RolandExtractRun& run, const std::string& path) {
  if (std::find(run.writtenFiles.begin(), run.writtenFiles.end(), path) == run.writtenFiles.end())
    run.writtenFiles.push_back(path);
}

}  // namespace

int32_t ExtractRolandSamples(const ByteBuffer& image, int32_t mode, std::string& dest, SampleNameTable& table,
                             int32_t& target, RolandExtractRun& run, const ExtractOptions& opts) {
  (void)mode;
  const bool names3 = GetOptionInt("Roland3Names", 1) == 1;
  bool join = GetOptionInt("CombineStereo", 1) == 1;
  const bool unconditional = GetOptionInt("CombineStereoUnconditional", 0) == 1;
  const bool links = GetOptionInt("WriteShortCutsAliases", 1) == 1;
  int32_t post = 0;
  bool mp3 = false;
  int32_t word = opts.isText ? 0 : opts.value;
  if (target == sft::kAcid) target = sft::kWav, post = sft::kAcid;
  else if (target == sft::kRecycle) target = sft::kAiff, post = sft::kRecycle;
  else if (target == 350) target = sft::kWav, mp3 = true;
  if (target == sft::kSoundFont) join = false, word = (word & ~0xFF) | xopt::kSeparateStereo | (word & 0xFF);
  const bool bank = IsBankSampleTarget(target);
  if (bank) word = (word & ~0xFF) | 3;
  const int32_t code = word & 0xFF;
  if (code == 2 || code == 8 || target == 200 || code == 11) join = false;
  const int32_t checkMode = GetOverwriteMode(opts);
  const bool mac = GetOption("MacNameLengths", "0") == "1";
  std::string objectName;
  BankTarget bt;
  std::string ext;
  bool status = false;
  int32_t result = kExtractNothing;
  return RunExtraction(
      bt, status,
      [&]() -> int32_t {
        const RolandImageLayout l = ReadRolandImageLayout(image);
        objectName = names3 ? RTrim(BytesToText(image, 4, 12)) : RTrim(BytesToText(image, 0, 16));
        const std::string fullName = BytesToText(image, 0, 16);
        const ByteBuffer detached = LoadDetachedRolandData(image);
        const ByteBuffer* dataFile = detached.empty() ? nullptr : &detached;
        OpenBankTarget(dest, bt, table, target);
        GetTargetSampleExtension(objectName, opts, target, ext);
        status = true;
        ClearSampleNameTable(table);
        int32_t counter = 0;
        GetNextFantomSampleNumber(dest, counter, code);
        UsedNames used;
        ByteBuffer bankHeaders;
        int32_t bankPos = static_cast<int32_t>(bt.headerLength);
        int32_t last = 0;
        size_t row = 0;
        int32_t filesWritten = 0;
        std::vector<bool> done(static_cast<size_t>(l.samples), false);
        auto recordName16 = [&](int32_t i) { return BytesToText(image, l.SampleRecord(i), 16); };
        auto sampleName = [&](int32_t i) {
          return names3 ? RTrim(BytesToText(image, l.SampleRecord(i) + 4, 12)) : RTrim(recordName16(i));
        };
        auto fetch = [&](int32_t i, SampleInfo& r) {
          const int64_t rec = l.SampleRecord(i);
          const int64_t at = static_cast<int64_t>(GetWordLE(image, l.SampleEntry(i) + 28)) * kS700UnitBytes;
          RolandSampleData s = GetRolandSampleData(image, rec, at, dataFile, (word & xopt::kKeepBackForth) != 0);
          r.SampleRate = GetRolandSampleRate(image[rec + 44]);
          r.RootKey = image[rec + 45];
          r.RootKeySet = true;
          r.FineTune = 0;
          r.Bits = 16;
          r.Channels = 1;
          r.FrameSize = 2;
          r.Interleave = 1;
          const bool loop = s.mode != 2 && s.mode != 5;
          r.numLoops = loop ? 1 : 0;
          r.LoopType = loop ? loopmode::kForward : loopmode::kNone;
          r.LE = static_cast<int32_t>(s.loopEnd);
          r.LS = static_cast<int32_t>(s.loopEnd - s.loopLength + ((image[rec + 20] - image[rec + 24]) >= 129 ? 1 : 0));
          r.LS = std::clamp(r.LS, 0, std::max(r.LE, 0));
          r.SS = 0;
          return std::move(s.data);
        };

        for (int32_t i = 0; i < l.samples; ++i) {
          if (done[static_cast<size_t>(i)]) continue;
          done[static_cast<size_t>(i)] = true;
          SetStatusPercent(Percent(i, l.samples));
          SampleInfo r;
          ByteBuffer data = fetch(i, r);
          std::string name = sampleName(i);
          const std::string rec16 = recordName16(i);
          // A partner for a stereo pair.
          int32_t partner = -1;
          const std::string upper = Upper(RTrim(rec16));
          if (join && (EndsWithNoCase(upper, "-L") || EndsWithNoCase(upper, "-R"))) {
            for (int32_t j = 0; j < l.samples && partner < 0; ++j) {
              if (j == i || done[static_cast<size_t>(j)]) continue;
              if (!IsStereoPairName(RTrim(rec16), RTrim(recordName16(j)))) continue;
              if (!unconditional &&
                  image.Slice(l.SampleRecord(i) + 16, 30) != image.Slice(l.SampleRecord(j) + 16, 30))
                continue;
              partner = j;
            }
          }
          if (partner >= 0) {
            SetStatusText("Translating Roland \"" + fullName + "\"\r\nCombining Samples:\r\n\"" + rec16 + "\" and \"" +
                          recordName16(partner) + "\" as stereo...");
            done[static_cast<size_t>(partner)] = true;
            SampleInfo pr;
            ByteBuffer pdata = fetch(partner, pr);
            const bool marked = HasMarker(data) && HasMarker(pdata);
            if (!marked) data = Interleave16(data, pdata);
            else data.append(pdata);
            r.Channels = 2;
            r.FrameSize = 4;
            if (name.size() >= 2) name = RTrim(name.substr(0, name.size() - 2));
          } else {
            SetStatusText("Translating Roland \"" + fullName + "\"\r\nConverting Sample \"" + rec16 + "\"");
          }
          const bool marked = HasMarker(data);
          r.Name = name;
          r.DataSize = static_cast<int32_t>(data.size());
          r.SE = r.DataSize / r.FrameSize;
          if (code == 11 && r.SampleRate > 0) {
            // Declared at 44100 Hz; the root key moves by whole semitones to keep the pitch.
            const int shift = static_cast<int>(std::lround(12.0 * std::log2(44100.0 / r.SampleRate)));
            r.RootKey = static_cast<uint8_t>(std::clamp(r.RootKey + shift, 0, 127));
            r.SampleRate = 44100;
          }
          std::string path;
          const int32_t before = counter;
          int32_t answer = BuildTargetSampleName(path, name, dest, bt.name, target, checkMode, code, mac,
                                                 r.Channels == 1 && partner < 0, r, counter, ext, used, &last);
          if (answer == tfc::kCancel) break;
          const size_t myRow = row;
          table.Set(row, 0, bank ? bt.path : path);
          table.Set(row, 1, target == 200 ? StemOf(path) : RTrim(rec16));
          table.Set(row, 2, std::to_string(filesWritten));
          ++row;
          if (partner >= 0) {
            table.Set(row, 0, "Refers to " + std::to_string(myRow));
            table.Set(row, 1, recordName16(partner).substr(0, 14));
            table.Set(row, 2, std::to_string(filesWritten));
            ++row;
          }
          if (answer == tfc::kSkip || answer == tfc::kSkipAll) {
            if (code == 10) counter = before;
            continue;
          }
          result = kExtractWritten;
          if (marked && !bank) {
            // Extracted by an earlier object of this translation.
            std::error_code ec;
            if (fs::exists(path, ec)) continue;
            const std::string file = FileNameOf(path);
            auto it = std::find_if(run.writtenFiles.begin(), run.writtenFiles.end(),
                                   [&](const std::string& w) { return FileNameOf(w) == file; });
            if (it != run.writtenFiles.end()) {
              table.Set(myRow, 0, *it);
              if (links && fs::path(*it) != fs::path(path)) {
                fs::create_symlink(*it, path, ec);
                if (ec) WriteLog("Could not link " + path + " to " + *it + ": " + ec.message());
              }
              continue;
            }
            // One half of a stereo file that an earlier object wrote joined.
            if (path.size() > 6 + ext.size() - 4) {
              const std::string stem = StemOf(path);
              const std::string tail = stem.size() >= 2 ? Upper(stem.substr(stem.size() - 2)) : "";
              if (tail == "-L" || tail == "-R") {
                const std::string joined = FolderOf(path) + RTrim(stem.substr(0, stem.size() - 2)) + ext;
                SampleInfo jr;
                if (fs::exists(joined, ec) && GetWAVInfo(joined, jr) && jr.Channels == 2) {
                  const ByteBuffer whole = sfio::LoadWhole(joined);
                  data = Channel16(
                      whole.Slice(jr.DataStart,
                                  std::min<int64_t>(jr.DataSize, static_cast<int64_t>(whole.size()) - jr.DataStart)),
                      tail == "-L" ? 0 : 1);
                  r.DataSize = static_cast<int32_t>(data.size());
                } else {
                  continue;
                }
              } else {
                continue;
              }
            }
          }
          // Fantom reuse within the translation, by sample identity.
          if (code == 10 && !marked) {
            const std::string id =
                SampleIdentity(image.Slice(l.SampleRecord(i), 48), data) + ":" + std::to_string(r.Channels);
            auto it = run.samples.find(id);
            if (it != run.samples.end()) {
              std::error_code ec;
              if (fs::exists(it->second, ec)) {
                if (fs::path(FolderOf(it->second)) != fs::path(WithSlash(dest))) {
                  fs::copy_file(it->second, path, fs::copy_options::overwrite_existing, ec);
                  if (!ec) AddWritten(run, path);
                } else {
                  table.Set(myRow, 0, it->second);
                }
                continue;
              }
            }
            run.samples[id] = path;
          }
          if (target == sft::kSoundFont) data.resize(data.size() + 92);
          if (code != 6 && !marked) {
            auto words = std::span<int16_t>(reinterpret_cast<int16_t*>(data.data()), data.size() / 2);
            if (r.Channels == 2) DeEmphStereo(words);
            else DeEmph(words);
          }
          ByteBuffer left, right;
          r.DataStart = 0;
          r.DataSize = static_cast<int32_t>(data.size());
          TakeSampleData(sft::kWav, target, data, left, right, r, false);
          if (target == sft::kMpc && r.Channels == 2) {
            // Stereo .snd data: the first channel whole, then the second.
            ByteBuffer a = Channel16(left, 0), b = Channel16(left, 1);
            left = a;
            left.append(b);
          }
          int32_t type = target, flavour = 0;
          GetHeaderFlavour(type, code, flavour);
          RunWithDiskRetry(dest, [&] {
            ByteBuffer dd = left, chunk, header;
            SampleInfo x = r;
            if (code == 10) {
              header.resize(4);
              PutLE(header, 0, GetPatchNumberFromName(fullName), 4);
            }
            if (bank) {
              WriteSampleHeader(bankHeaders, chunk, 2, x, type, flavour);
              int32_t at = bankPos;
              WriteSampleData(bt.path, bt.file, x, bankHeaders, dd, chunk, type, at, word);
              bankPos = at;
            } else {
              WriteSampleHeader(header, chunk, 2, x, type, flavour);
              SampleFileOutput o(path);
              int32_t marker = post;
              WriteSampleData(o.tempPath(), o.file(), x, header, dd, chunk, type, marker, word);
              o.Commit();
            }
          });
          ++filesWritten;
          if (!bank) {
            AddWritten(run, path);
            std::string p = path;
            ConvertSampleToMP3(p, mp3);
            table.Set(myRow, 0, p);
          }
          if (CheckCancelPressed()) {
            result = kExtractCancelled;
            break;
          }
        }
        if (bank) {
          CloseBankTarget(bt);
          WriteBankHeaders(dest, bankHeaders);
        }
        return result;
      },
      [&](const Error& e) { ShowExtractionError(e, objectName, ext); });
}

void RegisterRolandExtractors() {
  RegisterExtractor(211, "Roland S-700", [](const ExtractSource& src, int32_t mode, std::string& dest,
                                            SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
    ByteBuffer loaded;
    const ByteBuffer* image = src.image;
    if (!image) {
      loaded = sfio::LoadWhole(src.path);
      image = &loaded;
    }
    RolandExtractRun run;
    return ExtractRolandSamples(*image, mode, dest, table, target, run, opts);
  });
}

}  // namespace velunor::roland
