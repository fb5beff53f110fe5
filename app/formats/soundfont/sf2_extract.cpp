// SoundFont sample extraction: every sample of the "shdr" list becomes a sample file of the target type
// (or goes into a bank file); left/right samples become one stereo file.
//
// Loop points: a SoundFont loop end is the first point after the loop, a sample file's loop end is the last
// frame played, so LE = loop end - 1 - start. A sample whose data lie outside the file's sample data is
// reported and skipped.
#include "formats/soundfont/sf2_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>

#include "samples/chunkfile.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/chunks.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "foundation/identify.h"
#include "samples/reader.h"
#include "samples/smplchunks.h"
#include "samples/stereopair.h"
#include "samples/writer.h"

namespace velunor::giga {

using namespace xutil;

namespace {

struct Sf2Sample {
  std::string name;   // as stored (20 characters, cut at NUL, trimmed)
  uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, rate = 0;
  uint8_t key = 60;
  int8_t correction = 0;
  int32_t link = 0, type = 1;
};

Sf2Sample ReadShdr(const ByteBuffer& img, int64_t at) {
  Sf2Sample s;
  s.name = Trim(CutNul(img.Slice(at, 20).ToString()));
  s.start = GetDWordLE(img, at + 20);
  s.end = GetDWordLE(img, at + 24);
  s.loopStart = GetDWordLE(img, at + 28);
  s.loopEnd = GetDWordLE(img, at + 32);
  s.rate = GetDWordLE(img, at + 36);
  s.key = img[at + 40];
  s.correction = static_cast<int8_t>(img[at + 41]);
  s.link = GetWordLE(img, at + 42);
  s.type = GetWordLE(img, at + 44);
  return s;
}

std::string Side(const std::string& name) {
  if (name.size() < 2) return {};
  std::string t = Upper(name.substr(name.size() - 2));
  return t == "-L" ? "L" : t == "-R" ? "R" : std::string();
}

// Sample names as the target takes them: cut to its name width, each one unique.
std::vector<std::string> TargetSampleNames(const std::vector<Sf2Sample>& samples, int32_t target, int32_t code) {
  std::vector<std::string> names;
  UsedNames used;
  for (auto& s : samples) {
    std::string n = s.name;
    int32_t width = 0;
    if (target == ft::kPulsarSample) n = MakeLegalName(Upper(n)), width = 12;
    else if (target == ft::kEosFile || target == ft::kTritonSample || code == 6 || code == 10) width = 16;
    else if (target == ft::kEmulatorXBank || target == ft::kFusionSample) width = 32;
    ShortenUniqueName(n, used, width);
    names.push_back(n);
  }
  return names;
}

// The names-only listing: each sample's placeholder path, its name and its number.
void ListSampleNames(const std::vector<Sf2Sample>& samples, const std::string& path, SampleNameTable& table) {
  UsedNames used;
  for (size_t i = 0; i < samples.size(); ++i) {
    std::string n = samples[i].name;
    ShortenUniqueName(n, used, 0);
    table.SetPath(i, WithSlash(path) + std::to_string(i) + xopt::kPlaceholderExtension);
    table.SetName(i, n);
    table.SetNumber(i, i);
  }
}

// What every sample of one extraction shares.
struct Sf2Run {
  ExtractOptions opts;
  int32_t target = 0, post = 0, word = 0, code = 0, checkMode = 0;
  bool mp3 = false, bank = false;
  std::string ext, bankName, folder;
  // Empty sample files of samples left in the SoundFont that are not made on disk (lazyEmpty: the
  // files go to the private temporary folder, where they only keep their names taken), by their paths in
  // lower case. Before a name is checked that such a file could have taken, they are all made.
  bool lazyEmpty = false;
  std::set<std::string> unmade;
  std::vector<std::string> unmadePaths;
  std::string dest;
  Asker* asker = nullptr;  // where the overwrite questions and the disk-full retry go (the pass's)
};

std::string UnmadeKey(const std::string& path) {
  return Lower(std::filesystem::path(path).lexically_normal().string());
}

// Makes the empty files of the samples left in the SoundFont that are still only noted, as they would
// have been made when their samples were written.
void MakeUnmadeFiles(Sf2Run& run) {
  for (const std::string& path : run.unmadePaths) {
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); fd >= 0) {
      ::close(fd);
    } else {
      RunWithDiskRetry(*run.asker, run.dest, [&] {
        SampleFileOutput o(path);
        o.Commit();
      });
    }
  }
  run.unmadePaths.clear();
  run.unmade.clear();
}

// The target-file check of a sample file. The check looks at the path (with ext added unless it ends in
// it) and, only when something is there, at numbered or chosen others: when the first path is one of the
// files not made yet, or anything at all is there, or names are cut short, those files are made first,
// so that the check sees every name taken.
int32_t ClaimSampleFile(Sf2Run& run, std::string& out, std::string_view ext, int32_t flags, int32_t& last) {
  if (!run.unmadePaths.empty()) {
    std::string first = out;
    if (!ext.empty()) {
      const size_t dot = first.find_last_of('.');
      const size_t slash = first.find_last_of('/');
      const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
      if (!hasDot || Lower(first.substr(dot)) != Lower(std::string(ext))) first += std::string(ext);
    }
    if ((flags & (512 | 1024)) != 0 || run.unmade.count(UnmadeKey(first)) || FileExists(first))
      MakeUnmadeFiles(run);
  }
  return ClaimTargetFile(*run.asker, out, ext, flags, last);
}

// The file one sample goes to, and the answer of its target-file check (tfc::kWrite when none is asked).
// fantom: the last Fantom sample number taken; last: the last answer given.
int32_t ChooseSampleFile(Sf2Run& run, const BankTarget& bt, const std::string& name, int channels,
                         int32_t& fantom, int32_t& last, std::string& out) {
  const std::string& folder = run.folder;
  const std::string& ext = run.ext;
  const int32_t code = run.code, target = run.target, checkMode = run.checkMode;
  int32_t answer = tfc::kWrite;
  if (run.bank) {
    out = bt.path;
  } else if (!run.opts.isText && (run.opts.value & xopt::kTempFiles)) {
    out = GetTempFile();
  } else if (code == 10) {
    // The Fantom plays numbered files only; a stereo file takes two numbers (its right half is the
    // next one).
    out = folder + FantomSampleName(fantom + 1) + ext;
    fantom += channels;
    answer = ClaimSampleFile(run, out, ext, checkMode, last);
  } else if (channels == 2) {
    out = SafeChildPath(folder, name);
    answer = ClaimSampleFile(run, out, ext, checkMode, last);
  } else if (code == 6) {
    out = folder + ZeroPad(++fantom, 4) + ".wav";
    answer = ClaimSampleFile(run, out, ".wav", checkMode, last);
  } else if (target == ft::kEmulatorXBank) {
    out = SafeChildPath(folder, run.bankName + "SL" + ZeroPad(++fantom, 3) + ext);
    answer = ClaimSampleFile(run, out, ext, checkMode, last);
  } else if (target == ft::kFusionSample) {
    out = SafeChildPath(folder, MakeLegalName(Trim(name)).substr(0, 32));
    answer = ClaimSampleFile(run, out, ext, 128, last);
  } else if (code == 11) {
    std::string n12 = name.substr(0, 12);
    n12.resize(12, ' ');
    out = SafeChildPath(folder, n12);
    answer = ClaimSampleFile(run, out, ext, 896, last);
  } else {
    out = SafeChildPath(folder, name);
    answer = ClaimSampleFile(run, out, ext, (target == ft::kTritonSample || code == 8) ? 1408 : checkMode, last);
  }
  return answer;
}

// One sample file's write, with everything it needs captured: a deferred one runs after the extraction
// returned.
struct Sf2Write {
  std::shared_ptr<ChunkFile> file;
  std::shared_ptr<const std::vector<Sf2Sample>> samples;
  size_t si = 0;
  int64_t i = 0, count = 0, left = 0, right = 0;
  int channels = 1;
  std::string name, out, dest;
  int64_t dataPos = 0;
  bool bank = false;
  int32_t target = 0, code = 0, mode = 0, word = 0, post = 0;
  bool mp3 = false;
  SampleDataRefs* direct = nullptr;  // where data left in the source is noted (.gig sample step only)
  Sf2Run* lazy = nullptr;  // where the empty files not made yet are noted (Sf2Run::lazyEmpty)
  // The disk-full question's asker: the pass's (a deferred write runs while the caller's asker lives).
  Asker* asker = nullptr;
};

// The sample record of a sample file: loop points clamped to the sample's frames (logged and noted), and
// a rate other than 44,100 Hz moved into the pitch for option code 11.
SampleInfo Sf2SampleInfo(const Sf2Write& job, const Sf2Sample& L, const Sf2Sample& s, int64_t frames) {
  const int64_t i = job.i;
  SampleInfo r;
  r.Name = job.name;
  r.Bits = 16;
  r.Channels = static_cast<uint8_t>(job.channels);
  r.FrameSize = 2 * job.channels;
  r.SampleRate = static_cast<int32_t>(L.rate);
  r.RootKey = L.key == 255 ? 60 : L.key;
  r.FineTune = L.correction;
  r.numLoops = 1;
  r.LoopType = loopmode::kForward;
  r.SS = 0;
  r.SE = static_cast<int32_t>(frames);
  {
    const int64_t ls = std::clamp<int64_t>(L.loopStart, L.start, int64_t{L.end} - 1) - L.start;
    const int64_t le = std::clamp<int64_t>(L.loopEnd, int64_t{L.start} + 1, L.end) - 1 - L.start;
    r.LS = static_cast<int32_t>(ls);
    r.LE = static_cast<int32_t>(le);
    if (r.LE <= 0 || r.LE < r.LS) r.LS = 0, r.LE = r.SE - 1;
    if (L.loopStart < L.start || L.loopEnd > L.end || L.loopEnd <= L.loopStart)
      WriteLog("SoundFont sample " + std::to_string(i) + " (" + s.name + "): loop " +
               std::to_string(int64_t{L.loopStart} - L.start) + "-" +
               std::to_string(int64_t{L.loopEnd} - L.start) + " lies outside its " + std::to_string(frames) +
               " frames; clamped to " + std::to_string(r.LS) + "-" + std::to_string(r.LE));
    if (L.loopStart < L.start || L.loopEnd > L.end || L.loopEnd <= L.loopStart)
      NoteRunItem(RunNote::kRepaired, "the loop of " + s.name + " lies outside its " + std::to_string(frames) +
                                          " frames, clamped to " + std::to_string(r.LS) + "-" +
                                          std::to_string(r.LE));
  }
  if (job.code == 11 && r.SampleRate > 0 && r.SampleRate != 44100) {
    // Marked as 44,100 Hz: the pitch moves by 12 log2(44100 / rate) semitones, carried in the root key
    // (whole semitones) and the fine tune (the rest, -50..50 cents).
    const double cents = 1200.0 * std::log2(44100.0 / r.SampleRate) + r.FineTune;
    const int64_t semis = static_cast<int64_t>(std::lround(cents / 100.0));
    r.RootKey = static_cast<uint8_t>(std::clamp<int64_t>(r.RootKey + semis, 0, 127));
    r.FineTune = static_cast<int32_t>(std::lround(cents - 100.0 * semis));
    r.SampleRate = 44100;
  }
  return r;
}

// Where the data of a mono sample of the .gig sample step lies in the SoundFont (offset, bytes) when its
// file would hold the SoundFont's own 16-bit words; nothing when the sample needs its file (its data lying
// past the end of the file among them: the usual step reports that).
std::optional<std::pair<int64_t, int64_t>> Sf2DataLeftInSource(const Sf2Write& job, const Sf2Sample& L,
                                                               int64_t frames) {
  if (job.direct == nullptr || job.channels != 1 || job.bank || job.code != 5 || job.mp3 || job.post != 0)
    return std::nullopt;
  const int64_t at = job.dataPos + 2 * int64_t{L.start};
  const int64_t n = 2 * frames;
  if (L.end < L.start || at + n > job.file->length() || n > std::numeric_limits<int32_t>::max() ||
      L.rate > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return std::make_pair(at, n);
}

// Leaves the sample's data in the SoundFont: job.direct gets where, with the rate and root key the file's
// header would carry (its defaults, rate rounding among them, and its smpl pitch as a reader takes it
// back), and the file is made empty, so that its name stays taken as a written one's would. False when
// the header would not be the plain 16-bit mono one this assumes.
bool LeaveSf2SampleInSource(const Sf2Write& job, SampleInfo r, std::pair<int64_t, int64_t> data) {
  r.Interleave = 1;
  r.DataSize = static_cast<int32_t>(data.second);
  ByteBuffer header, chunk;
  WriteSampleHeader(header, chunk, job.mode, r, ft::kWav, ft::kGig);
  if (r.SampleRate <= 0 || r.Channels != 1 || r.Bits != 16 || chunk.size() < 28 ||
      chunk.Slice(0, 4).ToString() != "smpl")
    return false;
  SampleInfo back;
  ReadSmplPitch(chunk, 0, back);
  // An empty file is whole as soon as it exists: it is made under its own name. One that is there already
  // (or a failure) goes the usual way, with its questions and errors. In the private temporary folder the
  // file is only noted while nothing is there (ClaimSampleFile makes it when a later name needs it).
  if (job.lazy && !FileExists(job.out)) {
    job.lazy->unmade.insert(UnmadeKey(job.out));
    job.lazy->unmadePaths.push_back(job.out);
  } else if (const int fd = ::open(job.out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); fd >= 0) {
    ::close(fd);
  } else {
    RunWithDiskRetry(*job.asker, job.dest, [&] {
      SampleFileOutput o(job.out);
      o.Commit();
    });
  }
  (*job.direct)[job.si] = SampleDataRef{job.file->path(), data.first, data.second, 1, r.SampleRate, back.RootKey};
  return true;
}

// Writes one sample file (or the sample into the bank file); false when the sample has no data to write
// (its table row is emptied).
bool WriteSf2Sample(const Sf2Write& job, SampleNameTable& table, BankTarget& bt, ByteBuffer& bankHeaders,
                    int32_t& bankPos) {
  const std::vector<Sf2Sample>& samples = *job.samples;
  const size_t si = job.si;
  const int64_t i = job.i;
  const int channels = job.channels;
  const bool bank = job.bank;
  const int32_t target = job.target, code = job.code, mode = job.mode, word = job.word;
  const Sf2Sample& s = samples[si];
  const Sf2Sample& L = samples[static_cast<size_t>(job.left)];
  const int64_t frames = int64_t{L.end} - L.start;
  SetStatusText(*job.asker, "Converting Sample \"" + job.name + "\"" +
                (channels == 2 ? std::string("\r\nCombining left and right samples...") : std::string()));
  SetStatusPercent(*job.asker, Percent(i, job.count));
  if (frames <= 0) {
    // A sample whose start lies at or after its end has no sound: no file (an empty one would be no
    // sample file either); its zones are left out and named.
    WriteLog("SoundFont sample " + std::to_string(i) + " (" + s.name + "): its start " +
             std::to_string(L.start) + " lies at or after its end " + std::to_string(L.end) + "; skipped");
    NoteRunItem(RunNote::kSampleLeftOut, s.name + " (its start lies after its end)");
    table.SetPath(si, "");
    return false;
  }
  std::optional<SampleInfo> early;  // the record, when it was made for a sample left in the SoundFont
  if (const auto inSource = Sf2DataLeftInSource(job, L, frames)) {
    early = Sf2SampleInfo(job, L, s, frames);
    if (LeaveSf2SampleInSource(job, *early, *inSource)) return true;
  }
  auto readChannel = [&](const Sf2Sample& c) -> std::optional<ByteBuffer> {
    const int64_t at = job.dataPos + 2 * int64_t{c.start};
    const int64_t n = 2 * (int64_t{c.end} - c.start);
    if (c.end < c.start || at + n > job.file->length()) return std::nullopt;
    return job.file->Read(at, n);
  };
  const bool bigEndian = target == ft::kAif || target == ft::kTritonSample;
  // The data as the writer takes it: the channels read, interleaved, in the target's byte order.
  auto readData = [&]() -> std::optional<ByteBuffer> {
    auto ld = readChannel(L);
    std::optional<ByteBuffer> rd;
    if (channels == 2) rd = readChannel(samples[static_cast<size_t>(job.right)]);
    if (!ld || (channels == 2 && (!rd || rd->size() != ld->size()))) return std::nullopt;
    ByteBuffer d = std::move(*ld);
    if (channels == 2) {
      InterleaveStereo(d, *rd, bigEndian ? 3 : 0);
    } else if (bigEndian) {
      SwapSampleBytes(d, 16);
    }
    if (target == ft::kSoundFont) d.append(ByteBuffer(92));
    return d;
  };
  std::optional<ByteBuffer> data = readData();
  if (!data) {
    WriteLog("SoundFont sample " + std::to_string(i) + " (" + s.name +
             "): sample data missing or truncated; skipped");
    NoteRunItem(RunNote::kSampleLeftOut, s.name + " (its end lies past the sample data of the file)");
    table.SetPath(si, "");
    return false;
  }
  SampleInfo r = early ? *early : Sf2SampleInfo(job, L, s, frames);
  r.Interleave = bigEndian ? 2 : 1;
  r.DataSize = static_cast<int32_t>(data->size());
  int32_t type = target, flavour = 0;
  switch (code) {
    case 4: type = ft::kWav, flavour = ft::kAkaiS5000Program; break;
    case 5: type = ft::kWav, flavour = ft::kGig; break;
    case 6: type = ft::kWav, flavour = ft::kXv5080; break;
    case 8: type = ft::kAif, flavour = ft::kAsrxSound; break;
    case 10: type = ft::kWav, flavour = ft::kFantom; break;
    default: break;
  }
  RunWithDiskRetry(*job.asker, job.dest, [&] {
    // The writer edits the data it is given (emphasis, clipping): the first attempt takes the data read
    // above, an attempt after a full disk reads it again rather than every sample being copied first.
    if (!data) data = readData();
    if (!data) ThrowFormat("the sample data of " + s.name + " can no longer be read", "ExtractSoundFontSamples");
    ByteBuffer d = std::move(*data);
    data.reset();
    SampleInfo rec = r;
    ByteBuffer chunk;
    if (bank) {
      WriteSampleHeader(bankHeaders, chunk, mode, rec, type, flavour);
      table.SetNumber(si, bankPos);
      int32_t pos = bankPos;
      WriteSampleData(*job.asker, bt.path, bt.file, rec, bankHeaders, d, chunk, type, pos, word);
      bankPos = pos;
    } else {
      ByteBuffer header;
      WriteSampleHeader(header, chunk, mode, rec, type, flavour);
      SampleFileOutput o(job.out);
      int32_t marker = job.post;
      ByteBuffer head;
      sfio::WrittenTail tail;
      WriteSampleData(*job.asker, o.tempPath(), o.file(), rec, header, d, chunk, type, marker, word, &head, &tail);
      o.KeepHead(std::move(head));
      o.KeepTail(std::move(tail));
      o.Commit();
    }
  });
  std::string p = table.Get(si, 0);
  if (!bank) {
    ConvertSampleToMP3(*job.asker, p, job.mp3);
    table.SetPath(si, p);
  }
  return true;
}

// The stereo partner of sample i (-1: none), for a name with a side ending (the file names of other
// samples stay as they were): the file's own link first, else a namesake with the other ending and the
// same shape.
int64_t FindStereoPartner(const ByteBuffer& image, const Sf2Sample& s, int64_t shdr, int64_t i, int64_t count,
                          const std::vector<bool>& taken, std::vector<std::string>& usedHalves) {
  const StereoPartner p =
      CombineStereoSamples(image, s.name, shdr, shdr + 8 + 46 * i, usedHalves, stereokind::kSoundFont);
  // A name taken by an earlier pair never drops a sample of the same name: only the index counts.
  const int64_t j = p.channels == 2 ? (p.header - shdr - 8) / 46 : -1;
  if (j >= 0 && j < count && j != i && !taken[static_cast<size_t>(j)]) return j;
  return -1;
}

}  // namespace

int32_t ExtractSoundFontSamples(Asker& asker, const std::string& path, ByteBuffer& image, int32_t mode,
                                std::string& dest,
                                SampleNameTable& table, int32_t& target, const ExtractOptions& optsIn,
                                DeferredSampleWrites* deferred, SampleDataRefs* direct) {
  Sf2Run run;
  run.opts = optsIn;
  const ExtractOptions& opts = run.opts;
  run.checkMode = GetOverwriteMode(opts);
  bool namesOnly = false;
  ExtractPass pass(asker, mode, dest, table, target, optsIn);
  run.asker = &pass.asker();
  ExtractSteps steps;
  steps.settle = [&](ExtractPass&) {
    run.post = pass.remap.post;
    run.mp3 = pass.remap.mp3;
    run.bank = pass.bank;
    namesOnly = !pass.bank && opts.flags().namesOnly;
    if (namesOnly) pass.word = 3;
    run.word = pass.word;
    run.code = pass.code();
    pass.ext = run.ext = FileTypeExtensionOf(target);
  };
  int64_t dataPos = 0, pdtaPos = 0, shdr = 0, count = 0;
  steps.readSource = [&](ExtractPass&) {
    LoadSoundFontHeaders(path, image, dataPos, pdtaPos);
    shdr = FindChunk(image, "shdr", 12);
    if (shdr <= 0) ThrowFormat(path + " has no sample headers (shdr)", "ExtractSoundFontSamples");
    const int64_t shdrSize = GetDWordLE(image, shdr + 4);
    if (!image.Contains(shdr + 8, shdrSize)) ThrowFormat("shdr chunk runs past the end of " + path);
    count = shdrSize / 46 - 1;
  };
  steps.named = [&](ExtractPass&) { pass.shown = run.bankName = GetRiffInfoName(image); };
  steps.prepare = [&](ExtractPass&) { run.ext = pass.ext; };
  // The caller's table stays: only the rows of the samples are written.
  steps.table = TableStart::Keep;
  steps.errorName = [&](const ExtractPass&) { return run.bankName.empty() ? StemOf(path) : run.bankName; };
  steps.body = [&](ExtractPass&) -> int32_t {
    const int32_t post = run.post;
    const bool mp3 = run.mp3;
    const bool bank = run.bank;
    const int32_t word = run.word;
    const int32_t code = run.code;
    BankTarget& bt = pass.bt;
    int32_t& result = pass.result;
    int32_t fantom = 0;
    GetNextFantomSampleNumber(dest, fantom, code, opts.fantom);

    std::vector<Sf2Sample> samples;
    for (int64_t i = 0; i < count; ++i) samples.push_back(ReadShdr(image, shdr + 8 + 46 * i));

    if (namesOnly) {
      ListSampleNames(samples, path, table);
      return kExtractWritten;
    }

    // Shared with the deferred writes, which may run after this routine returned.
    const auto file = std::make_shared<ChunkFile>(path);
    const auto shared = std::make_shared<const std::vector<Sf2Sample>>(samples);
    if (bank) deferred = nullptr;
    run.target = target;
    const std::vector<std::string> names = TargetSampleNames(samples, target, code);
    const bool allMono = target == ft::kTritonSample || target == ft::kPulsarSample || word == 8 || code == 6 ||
                         target == ft::kSoundFont;
    std::vector<bool> taken(samples.size(), false);
    std::vector<std::string> usedHalves;
    int32_t last = 0;
    int32_t running = -1;
    ByteBuffer& bankHeaders = pass.bankHeaders;
    int32_t bankPos = static_cast<int32_t>(bt.headerLength);
    run.folder = WithSlash(dest);
    run.dest = dest;
    run.asker = &pass.asker();
    run.lazyEmpty = !deferred && direct != nullptr && run.folder == WithSlash(GetTempFolder());

    for (int64_t i = 0; i < count; ++i) {
      const size_t si = static_cast<size_t>(i);
      if (taken[si]) continue;
      const Sf2Sample& s = samples[si];
      std::string name = names[si];
      const int64_t partner =
          !allMono && !Side(s.name).empty() ? FindStereoPartner(image, s, shdr, i, count, taken, usedHalves) : -1;
      const int channels = partner >= 0 ? 2 : 1;
      int64_t left = i, right = partner;
      if (partner >= 0) {
        taken[static_cast<size_t>(partner)] = true;
        if (Side(s.name) == "R") std::swap(left, right);
        name = RTrim(name.substr(0, name.size() - 2));
      }
      std::string out;
      const int32_t answer = ChooseSampleFile(run, bt, name, channels, fantom, last, out);
      if (answer == tfc::kCancel) break;
      table.SetPath(si, out);
      table.SetName(si, name);
      ++running;
      table.Set(si, 2, target == ft::kPulsarSample ? out : std::to_string(running));
      if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;

      // The file's write; a deferred one runs later with what it captured here (never for a bank target,
      // whose state stays here).
      const Sf2Write job{file,  shared, si,   i,      count, left,   right, channels, name, out,
                         dest,  dataPos, bank, target, code, mode, word,  post,     mp3,
                         deferred ? nullptr : direct, run.lazyEmpty ? &run : nullptr, &pass.asker()};
      auto write = [&table, &bt, &bankHeaders, &bankPos, job]() -> bool {
        return WriteSf2Sample(job, table, bt, bankHeaders, bankPos);
      };
      if (deferred) {
        deferred->writes[si] = std::move(write);
        if (channels == 2) deferred->stereo.insert(si);
        deferred->lastFantomNumber = fantom;
        result = kExtractWritten;
        continue;
      }
      if (write()) result = kExtractWritten;
      if (CheckCancelPressed(asker)) {
        result = kExtractCancelled;
        break;
      }
    }
    return result;
  };
  return RunExtractorFrame(pass, steps);
}

}  // namespace velunor::giga
