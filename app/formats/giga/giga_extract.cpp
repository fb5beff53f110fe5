// Giga sample extraction: the waves of a .gig's wave pool become sample files of the target type.
//
// Two passes: the first plans every wave's size (compressed waves are decoded once and parked in temporary
// files) so that a size restriction is known before anything is written; the second writes. The planned
// sizes are decoded sizes, so the restriction total counts what is written. Compressed waves keep their
// loop. A wave whose chunks or data are missing or truncated is reported in the log and skipped; the others
// are written. Group sub-folders are made from the group names through MakeLegalName and stay inside the
// destination folder. A split stereo wave gives "<name>-L" and "<name>-R" files.
//
// With TransferGigaComments (section "Comment Tags") on, the .gig's own INFO list is appended to every RIFF
// sample file written (not to bank files, and not to AIFF or other non-RIFF targets, whose size field and
// byte order a RIFF list does not fit); the RIFF size then counts it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "formats/giga/extractors.h"
#include "formats/giga/giga_options.h"
#include "formats/giga/gigread.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/riffwalk.h"
#include "samples/sampletools.h"
#include "samples/writer.h"

namespace velunor::giga {

using namespace xutil;

namespace {

int64_t RestrictionLimit(int32_t target, int32_t driverTarget, int32_t code, bool& on) {
  if ((target == ft::kPulsarSample && driverTarget == ft::kAkaiS1000Image) || code == 11) return on = true, 30720000;
  if (target == ft::kTritonSample) return on = true, 96256000;
  if (code == 6) return on = true, 126976000;
  if (code == 8) return on = true, 65536000;
  const GigaOptions options = CurrentOptions<GigaOptions>();
  if (code == 4) return on = true, options.s5000Type ? 521216000 : 259072000;
  if (target == ft::kEosFile) return on = true, 126976000;
  if (target == ft::kEnsoniqEfe) return on = true, 15360000;
  on = options.restrictSize;
  return static_cast<int64_t>(options.restrictSizeLength * 1024000.0);
}

int32_t NameLength(int32_t target, int32_t code, int32_t word, int channels, bool mac) {
  if (target == ft::kEmulatorXBank || target == ft::kFusionSample) return 32;
  if (target == ft::kSoundFont) return 22 - 2 * channels;
  if (code == 4) return 20;
  if (target == ft::kAkaiS3000Image || target == ft::kAkaiS1000Image || target == ft::kAkaiS3000Program ||
      target == ft::kAkaiS1000Program || target == ft::kPulsarSample)
    return 12;
  if (target == ft::kTritonSample) return 18 - 2 * channels;
  if (word == 6) return 14 - 2 * channels;
  if (IsEmuFile(target)) return 16;
  if (mac) return 27;
  return 0;
}

// "<stem>-R<ext>" for "<stem>-L<ext>", else "<stem>-R<ext>" after "<stem><ext>".
std::string RightOf(const std::string& leftPath) {
  const std::string folder = FolderOf(leftPath), file = FileNameOf(leftPath);
  size_t dot = file.find_last_of('.');
  std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  if (EndsWithNoCase(stem, "-L")) stem = stem.substr(0, stem.size() - 2);
  return folder + stem + "-R" + ext;
}

std::string LeftOf(const std::string& path) {
  const std::string folder = FolderOf(path), file = FileNameOf(path);
  size_t dot = file.find_last_of('.');
  std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  if (EndsWithNoCase(stem, "-L")) return path;
  return folder + stem + "-L" + ext;
}

void PutTag(ByteBuffer& b, int64_t pos, const std::string& tag) {
  for (int64_t i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(tag[static_cast<size_t>(i)]);
}

// Appends a prepared INFO list to the open sample file when it is a RIFF file, after a pad byte when the
// file's length is odd, and sets the RIFF size to the new length - 8.
void AppendCommentList(int file, const ByteBuffer& list) {
  ByteBuffer head(4);
  ReadFileAt(file, 1, head);
  if (riff::TagAt(head, 0) != "RIFF") return;
  int64_t end = sfio::FileLength(file);
  if (end & 1) {
    const ByteBuffer pad(1);
    sfio::WriteAt(file, end, pad.span());
    ++end;
  }
  sfio::WriteAt(file, end, list.span());
  ByteBuffer size(4);
  PutLE(size, 0, end + static_cast<int64_t>(list.size()) - 8);
  sfio::WriteAt(file, 4, size.span());
}

struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) DeleteFiles(path);
  }
};

}  // namespace

ByteBuffer ReadGigaCommentList(const GigFile& f) {
  if (f.length() < 12) return {};
  const int64_t at = f.FindChunk("INFO", 12, f.length(), true);
  if (at < 0 || f.Tag(at) != "LIST") return {};
  int64_t size = int64_t{f.U32(at + 4)} + 8;
  if (size > f.length() - at) {
    WriteLog("Giga comments: the INFO list (" + std::to_string(size) + " bytes) runs past the end of " + f.path() +
             "; cut to " + std::to_string(f.length() - at));
    size = f.length() - at;
  }
  const ByteBuffer list = f.Read(at, size);
  const std::vector<std::string>& tags = GetRiffInfoTags();
  ByteBuffer out(12);
  PutTag(out, 0, "LIST");
  PutTag(out, 8, "INFO");
  int64_t pos = 12;
  while (pos + 8 <= size) {
    const std::string id = riff::TagAt(list, pos);
    const int64_t n = GetDWordLE(list, pos + 4);
    if (n > size - pos - 8) {
      WriteLog("Giga comments: the " + id + " chunk runs past the INFO list; it and what follows are dropped");
      break;
    }
    if (std::find(tags.begin(), tags.end(), id) != tags.end()) {
      const std::string text = Trim(CutNul(list.Slice(pos + 8, n).ToString()));
      if (!text.empty()) {
        const int64_t even = (static_cast<int64_t>(text.size()) + 1) / 2 * 2;
        ByteBuffer chunk(static_cast<size_t>(8 + even));
        PutTag(chunk, 0, id);
        PutLE(chunk, 4, even);
        for (size_t i = 0; i < text.size(); ++i) chunk[8 + static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
        out.append(chunk);
      }
    } else {
      out.append(list.View(pos, 8 + n));
      if (n & 1) out.push_back(0);
    }
    pos += 8 + n + (n & 1);
  }
  if (out.size() <= 12) return {};
  PutLE(out, 4, static_cast<int64_t>(out.size()) - 8);
  return out;
}

namespace {

// One run of ExtractGigaSamples: the caller's arguments, what the target asks for, and what the passes
// gather on the way.
struct GigaRun {
  const std::string& source;
  std::string& dest;
  int32_t mode;
  SampleNameTable& table;
  std::vector<SampleInfo>& records;
  int32_t target;
  std::vector<std::string>& groupNames;
  const std::vector<int32_t>& startTrims;
  const std::vector<uint8_t>& selection;
  int32_t driverTarget;
  BankTarget& bt;
  std::vector<TempFile>& parked;
  Asker& asker;  // the pass's
  std::string base{}, ext{}, head{};
  int32_t post = 0, word = 0, code = 0;
  bool mp3 = false, bank = false, namesOnly = false, split = false, temps = false, mac = false;

  int32_t count = 0;
  std::vector<int64_t> planned{};
  std::vector<bool> bad{};
  std::vector<GigaWave> waves{};
  int64_t total = 0;
  int32_t fantom = 0;
  ByteBuffer comments{};
  bool groupFolders = false;
  UsedNames usedNames{};
  int32_t counter = 0;
  ByteBuffer bankHeaders{};
  int32_t bankPos = 0;
  std::string folder0{};

  void PlanSizes(const GigFile& f, const GigaPoolTables& t);
  void RestrictSizes();
  void PrepareGroups(const GigaPoolTables& t);
  int32_t WriteWaves(const GigFile& f, int32_t result);
  SampleInfo RecordOf(const GigFile& f, int32_t i);
  std::string NameSample(int32_t i, SampleInfo& r);
  void OutputPaths(int32_t i, const SampleInfo& r, const std::string& name, std::string& out,
                   std::string& outRight);
  bool LoadWave(const GigFile& f, int32_t i, SampleInfo& r, ByteBuffer& data);
  void FitData(size_t k, SampleInfo& r, ByteBuffer& data);
  void WriteTypeOf(bool stereoSplit, SampleInfo& r, int32_t& type, int32_t& flavour, ByteBuffer& data);
  void WriteOne(const std::string& path, SampleInfo rec, ByteBuffer d, int32_t type, int32_t flavour);
  void WriteWave(const std::string& out, const std::string& outRight, const std::string& name, SampleInfo& r,
                 ByteBuffer& data, bool stereoSplit, int32_t type, int32_t flavour);
};

// First pass: every wave's size as written (compressed waves are decoded now and parked in temporary
// files), or its names only.
void GigaRun::PlanSizes(const GigFile& f, const GigaPoolTables& t) {
  for (int32_t i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    SetStatusText(asker, head + "\r\nCalculating Sample Sizes...");
    SetStatusPercent(asker, Percent(i, count));
    try {
      waves[k] = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i));
    } catch (const Error& e) {
      WriteLog("Giga wave " + std::to_string(i) + ": " + e.description() + "; skipped");
      bad[k] = true;
      continue;
    }
    GigaWave& w = waves[k];
    if (namesOnly) {
      table.SetPath(k, WithSlash(source) + std::to_string(i) + xopt::kPlaceholderExtension);
      table.SetName(k, w.name.substr(0, 64));
      table.SetNumber(k, i);
      continue;
    }
    planned[k] = w.dataSize;
    if (w.compressed) {
      try {
        ByteBuffer data = ReadGigaWaveData(f, w);
        planned[k] = DecompressGigaSample(asker, data, w.ewav, w.channels);
        parked[k].path = GetTempFile();
        sfio::ReplaceFile(parked[k].path, data.span());
      } catch (const Error& e) {
        WriteLog("Giga wave " + std::to_string(i) + ": " + e.description() + "; skipped");
        bad[k] = true;
        continue;
      }
    }
    total += planned[k];
  }
}

// Over the target's size limit every planned size shrinks by its share of the excess, the smallest wave
// keeping its size.
void GigaRun::RestrictSizes() {
  bool restrict = false;
  const int64_t limit = RestrictionLimit(target, driverTarget, code, restrict);
  if (restrict && count > 0 && limit < total) {
    int64_t smallest = 1000000000, largest = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (bad[static_cast<size_t>(i)]) continue;
      smallest = std::min(smallest, planned[static_cast<size_t>(i)]);
      largest = std::max(largest, planned[static_cast<size_t>(i)]);
    }
    const int64_t cut = std::llround(static_cast<double>(total - limit) / count);
    if (largest != smallest && cut >= 1)
      for (auto& p : planned)
        p = std::llround(p - static_cast<double>(cut) * (p - smallest) / static_cast<double>(largest - smallest));
  }
}

void GigaRun::PrepareGroups(const GigaPoolTables& t) {
  if (groupNames.empty()) groupNames = ReadGigaGroupNames(t);
  {
    UsedNames used;
    for (auto& g : groupNames) ShortenUniqueName(g, used, mac ? 27 : 0);
  }
  groupFolders = groupNames.size() >= 2 && target != ft::kEmulatorXBank && target != ft::kTritonSample &&
                 code != 6 && code != 8 && code != 4;
}

// The wave's record as the table keeps it, with its sample end in frames of the data as written.
SampleInfo GigaRun::RecordOf(const GigFile& f, int32_t i) {
  const size_t k = static_cast<size_t>(i);
  const GigaWave& w = waves[k];
  SampleInfo r;
  r.Channels = static_cast<uint8_t>(w.channels);
  r.SampleRate = w.sampleRate;
  r.FrameSize = w.blockAlign;
  r.Bits = static_cast<uint8_t>(w.bits);
  r.Name = w.name;
  r.DataSize = static_cast<int32_t>(w.dataSize);
  r.numLoops = static_cast<uint8_t>(w.loopCount);
  r.LoopType = w.loopCount ? loopmode::kForward : loopmode::kNone;
  r.LS = w.loopStart;
  r.LE = w.loopEnd;
  if (w.smplChunk >= 0) {
    ByteBuffer smpl = f.Read(w.smplChunk, std::min<int64_t>(w.smplSize + 8, 68));
    if (smpl.size() >= 36) ReadSmplPitch(smpl, 0, r);
  }
  records[k] = r;
  // The sample end in frames of the data as written (compressed waves decode to 16 bits).
  const int64_t recordFrame = int64_t{r.Channels} * ((w.compressed ? 16 : r.Bits) / 8);
  records[k].SE = recordFrame > 0 ? static_cast<int32_t>(std::min<int64_t>(planned[k] / recordFrame, INT32_MAX)) : 0;
  return r;
}

// Logs the sample, moves a rate other than 44,100 into its pitch for code 11 and gives it its unique name
// in the table.
std::string GigaRun::NameSample(int32_t i, SampleInfo& r) {
  const size_t k = static_cast<size_t>(i);
  WriteLog("Sample " + std::to_string(i) + ": " + std::to_string(r.DataSize));
  if (code == 11 && r.SampleRate > 0 && r.SampleRate != 44100) {
    const double cents = 1200.0 * std::log2(44100.0 / r.SampleRate) + r.FineTune;
    const int64_t semis = std::lround(cents / 100.0);
    r.RootKey = static_cast<uint8_t>(std::clamp<int64_t>(r.RootKey + semis, 0, 127));
    r.FineTune = static_cast<int32_t>(std::lround(cents - 100.0 * semis));
    r.SampleRate = 44100;
  }
  std::string name = r.Name;
  if (EndsWithNoCase(name, ".wav")) name.resize(name.size() - 4);
  if (name.empty()) name = base + " " + std::to_string(i + 1);
  ShortenUniqueName(name, usedNames, NameLength(target, code, word, r.Channels, mac));
  ++counter;
  table.SetName(k, name);
  table.SetNumber(k, counter);
  table.SetChannels(k, r.Channels);
  r.Name = name;
  SetStatusPercent(asker, Percent(i, count));
  return name;
}

// The file (and for a split stereo wave the right channel's file) the wave goes to; makes its group folder.
void GigaRun::OutputPaths(int32_t i, const SampleInfo& r, const std::string& name, std::string& out,
                          std::string& outRight) {
  const GigaWave& w = waves[static_cast<size_t>(i)];
  std::string folder = folder0;
  if (groupFolders && w.group >= 0 && static_cast<size_t>(w.group) < groupNames.size()) {
    folder = WithSlash(SafeChildPath(folder0, groupNames[static_cast<size_t>(w.group)]));
    std::string mk = folder.substr(0, folder.size() - 1);
    MakeFolder(mk);
  }
  const bool stereoSplit = split && r.Channels == 2;
  if (bank) {
    out = bt.path;
  } else if (temps) {
    out = GetTempFile();
  } else if (target == ft::kTritonSample) {
    std::string n = MakeDosFileName(name);
    FitNameToTarget(n, target);
    out = SafeChildPath(folder, n) + ext;
  } else if (target == ft::kEmulatorXBank) {
    out = SafeChildPath(folder0, base + "SL" + ZeroPad(counter, 3) + ".ebl");
  } else if (target == ft::kFusionSample) {
    out = SafeChildPath(folder0, MakeLegalName(Trim(name)).substr(0, 32)) + ext;
  } else if (IsEmuFile(target)) {
    out = folder + std::to_string(i) + ext;
  } else if (code == 11) {
    std::string n12 = name.substr(0, 12);
    n12.resize(12, ' ');
    out = SafeChildPath(folder0, n12) + ext;
  } else if (code == 6) {
    out = folder0 + ZeroPad(++fantom, 4) + ext;
  } else if (code == 10) {
    out = folder0 + "smpl" + ZeroPad(fantom + 1, 4) + ext;
    fantom += r.Channels;
  } else {
    out = SafeChildPath(folder, name) + ext;
  }
  if (mac && !bank && !temps) out = FitMacNameLength(out);
  if (stereoSplit && !bank && !temps && code != 6 && code != 10) out = LeftOf(out);
  if (stereoSplit && !bank) {
    if (temps) outRight = GetTempFile();
    else if (code == 6) outRight = folder0 + ZeroPad(++fantom, 4) + ext;
    else if (code == 10) outRight = folder0 + "smpl" + ZeroPad(fantom, 4) + ext;
    else outRight = RightOf(out);
  }
}

// The wave's data: a parked decoded wave (16 bits) or the pool's bytes. False (logged, its row's path
// cleared) when it cannot be read.
bool GigaRun::LoadWave(const GigFile& f, int32_t i, SampleInfo& r, ByteBuffer& data) {
  const size_t k = static_cast<size_t>(i);
  const GigaWave& w = waves[k];
  try {
    if (w.compressed) {
      data = sfio::LoadWhole(parked[k].path);
      DeleteFiles(parked[k].path);
      parked[k].path.clear();
      r.Bits = 16;
      r.FrameSize = 2 * r.Channels;
    } else {
      data = ReadGigaWaveData(f, w);
    }
  } catch (const Error& e) {
    WriteLog("Giga wave " + std::to_string(i) + ": " + e.description() + "; skipped");
    table.SetPath(k, "");
    return false;
  }
  return true;
}

// The data cut or padded to its planned size, the start trim of code 7, and a loop that no longer fits
// dropped.
void GigaRun::FitData(size_t k, SampleInfo& r, ByteBuffer& data) {
  const int64_t frameBytes = int64_t{r.Channels} * (r.Bits / 8);
  int64_t want = planned[k];
  if (static_cast<int64_t>(data.size()) != want) {
    want = (want + 2 * r.Channels - 1) / (2 * r.Channels) * (2 * r.Channels);
    data.resize(static_cast<size_t>(std::max<int64_t>(0, want)));
  }
  r.DataSize = static_cast<int32_t>(data.size());
  r.SE = static_cast<int32_t>(frameBytes > 0 ? r.DataSize / frameBytes : 0);
  if (code == 7 && k < startTrims.size() && startTrims[k] >= 1) {
    const int64_t trim = std::min<int64_t>(startTrims[k], r.SE);
    RemoveBytes(data, 0, trim * frameBytes);
    r.SS = std::max<int32_t>(0, r.SS - static_cast<int32_t>(trim));
    r.LS = std::max<int32_t>(0, r.LS - static_cast<int32_t>(trim));
    r.LE = std::max<int32_t>(0, r.LE - static_cast<int32_t>(trim));
    r.SE -= static_cast<int32_t>(trim);
    r.DataSize = static_cast<int32_t>(data.size());
    FadeInSample(data, r.Channels, 128, 0);
    if (HasLoop(r) && static_cast<int64_t>(data.size()) < (int64_t{r.LE} * 2 + 32) * r.Channels)
      PadLoopTailAfterEnd(data, r);
  }
  if (r.LE >= r.SE) {
    r.LS = 0;
    r.LE = r.SE - 1;
    r.numLoops = 0;
    r.LoopType = loopmode::kNone;
  }
}

// The file type and flavour the writer is given, and the data in that type's byte order.
void GigaRun::WriteTypeOf(bool stereoSplit, SampleInfo& r, int32_t& type, int32_t& flavour, ByteBuffer& data) {
  type = target;
  flavour = 0;
  if (code == 4) {
    r.CoarseTune = 0;
    r.FineTune = 0;
    type = ft::kWav;
    flavour = ft::kAkaiS5000Program;
  } else if (!stereoSplit) {
    flavour = code == 10 ? ft::kFantom : 0;
  } else {
    if (code == 6) type = ft::kWav, flavour = ft::kXv5080;
    else if (code == 8) type = ft::kAif, flavour = ft::kAsrxSound;
  }
  if (!stereoSplit && split && code == 6) type = ft::kWav, flavour = ft::kXv5080;
  if (!stereoSplit && split && code == 8) type = ft::kAif, flavour = ft::kAsrxSound;
  const bool bigEndian = type == ft::kAif || type == ft::kTritonSample;
  if (bigEndian && r.Bits > 8) SwapSampleBytes(data, r.Bits);
  r.Interleave = bigEndian ? 2 : 1;
}

void GigaRun::WriteOne(const std::string& path, SampleInfo rec, ByteBuffer d, int32_t type, int32_t flavour) {
  if (target == ft::kSoundFont) d.append(ByteBuffer(92));
  rec.DataSize = static_cast<int32_t>(d.size());
  RunWithDiskRetry(asker, dest, [&] {
    ByteBuffer dd = d;
    SampleInfo rr = rec;
    ByteBuffer chunk;
    if (bank) {
      WriteSampleHeader(bankHeaders, chunk, mode, rr, type, flavour);
      int32_t pos = bankPos;
      WriteSampleData(asker, bt.path, bt.file, rr, bankHeaders, dd, chunk, type, pos, 3);
      bankPos = pos;
    } else {
      ByteBuffer header;
      WriteSampleHeader(header, chunk, mode, rr, type, flavour);
      SampleFileOutput o(path);
      int32_t marker = post;
      // The XV-5080 plays emphasized data: its 16-bit files go through the writer's Roland emphasis
      // (code 6), as the samples of every other source do.
      const int32_t writeCode = code == 4 ? 4 : code == 6 && rr.Bits == 16 ? 6 : 3;
      WriteSampleData(asker, o.tempPath(), o.file(), rr, header, dd, chunk, type, marker, writeCode);
      if (!comments.empty()) AppendCommentList(o.file(), comments);
      o.Commit();
    }
  });
}

// Writes the wave, a split stereo one as its left and right channels.
void GigaRun::WriteWave(const std::string& out, const std::string& outRight, const std::string& name,
                        SampleInfo& r, ByteBuffer& data, bool stereoSplit, int32_t type, int32_t flavour) {
  if (!stereoSplit) {
    WriteOne(out, r, data, type, flavour);
    return;
  }
  ByteBuffer right;
  if (r.Bits == 16) {
    UninterleaveStereo(data, right, 0);
  } else {
    const int64_t b = r.Bits / 8;
    ByteBuffer l;
    for (int64_t p = 0; p + 2 * b <= static_cast<int64_t>(data.size()); p += 2 * b) {
      l.append(data.View(p, b));
      right.append(data.View(p + b, b));
    }
    data = std::move(l);
  }
  SampleInfo m = r;
  m.Channels = 1;
  m.FrameSize = r.FrameSize / 2;
  const std::string stem = name.substr(0, target == ft::kSoundFont ? 18 : 14);
  m.Name = stem + "-L";
  WriteOne(out, m, data, type, flavour);
  ++counter;
  m.Name = stem + "-R";
  SetStatusText(asker, head + "\r\nConverting \"" + FileNameOf(outRight) + "\"...");
  WriteOne(bank ? bt.path : outRight, m, right, type, flavour);
}

// Second pass: names, paths and the writing of every readable wave. Returns the run's result.
int32_t GigaRun::WriteWaves(const GigFile& f, int32_t result) {
  for (int32_t i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (bad[k]) continue;
    SampleInfo r = RecordOf(f, i);
    if (k < selection.size() && selection[k] != 0) continue;
    if (r.DataSize < 1 || r.Channels < 1 || r.Bits < 8) continue;
    const std::string name = NameSample(i, r);
    std::string out, outRight;
    const bool stereoSplit = split && r.Channels == 2;
    OutputPaths(i, r, name, out, outRight);
    table.SetPath(k, out);
    if (CheckCancelPressed(asker)) {
      result = kExtractCancelled;
      break;
    }
    if (!bank && !temps && FileExists(out) && (outRight.empty() || FileExists(outRight))) {
      SetStatusText(asker, head + "\r\nFound \"" + out + "\"...");
      result = kExtractWritten;
      continue;
    }
    SetStatusText(asker, head + "\r\nConverting \"" + FileNameOf(out) + "\"...\r\nSample " + std::to_string(i) + " of " +
                  std::to_string(count));

    ByteBuffer data;
    if (!LoadWave(f, i, r, data)) continue;
    FitData(k, r, data);
    int32_t type = 0, flavour = 0;
    WriteTypeOf(stereoSplit, r, type, flavour, data);
    WriteWave(out, outRight, name, r, data, stereoSplit, type, flavour);
    result = kExtractWritten;
    if (!bank) {
      std::string p = table.Get(k, 0);
      ConvertSampleToMP3(asker, p, mp3);
      table.SetPath(k, p);
    }
  }
  return result;
}

}  // namespace

int32_t ExtractGigaSamples(Asker& asker, const std::string& source, std::string& dest, int32_t mode,
                           SampleNameTable& table,
                           std::vector<SampleInfo>& records, int32_t& target, std::vector<std::string> groupNames,
                           const std::vector<int32_t>& startTrims, const std::vector<uint8_t>& selection,
                           int32_t driverTarget, const ExtractOptions& opts) {
  const RunGigaOptions runOptions;
  ExtractPass pass(asker, mode, dest, table, target, opts);
  std::vector<TempFile> parked;
  GigaRun run{source, dest, mode, table, records, 0, groupNames, startTrims, selection, driverTarget, pass.bt, parked,
              pass.asker()};
  run.base = StemOf(source);
  ExtractSteps steps;
  steps.settle = [&](ExtractPass&) {
    run.post = pass.remap.post;
    run.mp3 = pass.remap.mp3;
    run.target = target;
    run.bank = pass.bank;
    run.namesOnly = !run.bank && opts.flags().namesOnly;
    if (run.namesOnly) pass.word = 3;
    run.word = pass.word;
    run.code = pass.code();
    run.split = (!run.bank && pass.flags().gigaSplitStereo) || run.code == 6 || run.code == 8 ||
                target == ft::kPulsarSample || target == ft::kSoundFont || target == ft::kTritonSample;
    run.temps = opts.flags().tempFiles;
    pass.ext = run.ext = FileTypeExtensionOf(target);
    run.mac = CurrentOptions<FoundationOptions>().macNameLengths;
    run.head = "Translating " + source + " to " + run.ext + "...";
  };
  steps.openStatus = [&](ExtractPass&) { ShowStatus(asker, 1, run.head); };
  // Row 0's path is emptied; the other rows are the caller's until a sample's row is written.
  steps.table = TableStart::FirstPath;
  steps.errorName = [&](const ExtractPass&) { return run.base; };
  steps.body = [&](ExtractPass&) -> int32_t {
    BankTarget& bt = pass.bt;
    GigFile f(source);
    GigaPoolTables t = ReadGigaPoolTables(f);
    run.count = t.count;
    const size_t n = static_cast<size_t>(run.count);
    records.assign(n, SampleInfo{});
    parked.resize(n);
    run.planned.assign(n, 0);
    run.bad.assign(n, false);
    run.waves.assign(n, GigaWave{});
    run.PlanSizes(f, t);
    if (run.namesOnly) {
      return kExtractWritten;
    }
    run.RestrictSizes();
    GetNextFantomSampleNumber(dest, run.fantom, run.code, opts.fantom);
    if (CurrentOptions<GigaOptions>().transferComments) run.comments = ReadGigaCommentList(f);
    run.PrepareGroups(t);
    run.bankPos = static_cast<int32_t>(bt.headerLength);
    run.folder0 = WithSlash(dest);
    const int32_t result = run.WriteWaves(f, kExtractNothing);
    if (result == kExtractNothing && !run.namesOnly)
      ThrowFormat(source + ": none of the " + std::to_string(run.count) +
                      " samples of its wave pool could be read (the file may be truncated)",
                  "ExtractGigaSamples");
    pass.bankHeaders = std::move(run.bankHeaders);
    return result;
  };
  return RunExtractorFrame(pass, steps);
}

}  // namespace velunor::giga
