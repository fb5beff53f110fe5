/*
 * Turns the samples held in one Roland image into sample files or bank entries of the target type.
 * The extractor frame is handed three steps that build on each other: the settings, then the
 * layout and detached data, then a body that goes through the samples by index. Each sample is
 * fetched, joined with its stereo partner if it has one, named, entered in the table, and then
 * reused from earlier output or written. RolandPass holds what passes from sample to sample, while
 * RolandExtractRun holds the written files and sample identities that several images share when
 * the caller passes the same run.
 */
#include "roland/s700/s700_extract.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "samples/sample_options.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "roland/fantom/fantom_card.h"
#include "roland/fantom_copy.h"
#include "roland/s700/s700_image.h"
#include "roland/svd/xv5080_sample_fields.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/writer.h"

namespace velunor::roland {

namespace xsm = rec::xv5080_sample;

using namespace xutil;
namespace fs = std::filesystem;

namespace {


// The second spelling is what interleaving two marked buffers word by word gives: Al, Al, re, re,
// ad, ad. Data shorter than 12 bytes counts as unmarked.
bool HasMarker(const ByteBuffer& d) {
  if (d.size() < 12) return false;
  const std::string head = d.Slice(0, 12).ToString();
  return head == "Already read" || head == "AlAlrereadad";
}

// Alternate 16-bit words of two buffers (the first buffer's words at the even positions).
ByteBuffer Interleave16(const ByteBuffer& a, const ByteBuffer& b) {
  // The longer buffer sets the length, and a channel that ends early leaves its remaining
  // positions as the new buffer had them. With 6 and 4 bytes there are 3 frames, so 12 bytes come
  // out. An odd last byte is dropped.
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
  // A frame is 4 bytes and an incomplete last one is dropped: 10 bytes give 2 frames, and channel
  // 1 takes bytes 2, 3, 6 and 7.
  const int64_t frames = static_cast<int64_t>(d.size()) / 4;
  ByteBuffer out(static_cast<size_t>(frames * 2));
  for (int64_t f = 0; f < frames; ++f) out[2 * f] = d[4 * f + 2 * ch], out[2 * f + 1] = d[4 * f + 2 * ch + 1];
  return out;
}

// The identity of a sample for reuse: its record and its data.
std::string SampleIdentity(const ByteBuffer& record, const ByteBuffer& data) {
  // The record goes in whole, the data only as hash and length, which keeps the key short.
  // std::hash values need only agree within one run of the program, so the key is not fit for
  // storing.
  const std::string r = record.ToString();
  return r + ":" + std::to_string(std::hash<std::string>{}(data.ToString())) + ":" + std::to_string(data.size());
}

// Keeps each path once, compared as exact text, in the order of writing.
void AddWritten(RolandExtractRun& run, const std::string& path) {
  if (std::find(run.writtenFiles.begin(), run.writtenFiles.end(), path) == run.writtenFiles.end())
    run.writtenFiles.push_back(path);
}

}  // namespace

namespace {

// The settings and target adjustments one extraction reads before it starts.
struct RolandSettings {
  bool names3 = false;
  bool join = false;
  bool unconditional = false;
  bool links = false;
  int32_t post = 0;
  bool mp3 = false;
  // The low byte selects the format variant and is copied into code; the bits above it are flags.
  int32_t word = 0;
  bool bank = false;
  int32_t code = 0;
  int32_t checkMode = 0;
  bool mac = false;
};

// The settings, and the word the extraction writes with (into pass.word), for the remapped target.
RolandSettings ReadRolandSettings(ExtractPass& pass) {
  const int32_t target = pass.target;
  const ExtractOptions& opts = pass.opts;
  const SampleOptions options = CurrentOptions<SampleOptions>();
  RolandSettings s;
  s.names3 = options.roland3Names;
  s.join = options.rolandCombineStereo;
  s.unconditional = options.rolandCombineStereoUnconditional;
  s.links = options.writeShortCutsAliases;
  s.word = opts.isText ? 0 : opts.value;
  s.post = pass.remap.post;
  s.mp3 = pass.remap.mp3;
  // A SoundFont pass never joins pairs here and carries the separate-stereo flag into the writing
  // calls instead.
  if (target == ft::kSoundFont) s.join = false, s.word |= ExtractFlags::kSeparateStereoBit;
  s.bank = pass.bank;
  // A bank forces the low byte to 3 and keeps the flags, so 0x10A becomes 0x103. This has to come
  // before code is taken from the word.
  if (s.bank) s.word = (s.word & ~0xFF) | 3;
  s.code = s.word & 0xFF;
  if (s.code == 2 || s.code == 8 || target == ft::kPulsarSample || s.code == 11) s.join = false;
  s.checkMode = GetOverwriteMode(opts);
  s.mac = CurrentOptions<FoundationOptions>().macNameLengths;
  pass.word = s.word;
  return s;
}

// The state one image's extraction carries from sample to sample.
struct RolandPass {
  // The reference members point into the running ExtractRolandSamples call, so a pass must not
  // outlive it.
  const ByteBuffer& image;
  std::string& dest;
  SampleNameTable& table;
  int32_t& target;
  RolandExtractRun& run;
  const RolandSettings& set;
  BankTarget& bt;
  std::string& ext;
  int32_t& result;
  Asker& asker;  // the pass's: the overwrite questions and the disk-full retry
  RolandImageLayout l;
  std::string fullName{};
  ByteBuffer detached{};
  // Null, or the address of detached in this same object. Copying or moving the pass after this is
  // set would leave the pointer on the old object.
  const ByteBuffer* dataFile = nullptr;
  int32_t counter = 0;
  UsedNames used{};
  ByteBuffer bankHeaders{};
  // Position in the bank file for the next entry: it starts after the bank's header and takes over
  // the position each write leaves behind.
  int32_t bankPos = 0;
  int32_t last = 0;
  // Next free table row. A joined pair uses two rows, so this runs ahead of the number of files.
  size_t row = 0;
  // Goes up only when WriteRolandSample has written something; skipped and reused samples leave it
  // unchanged.
  int32_t filesWritten = 0;
  // One flag per sample index. Both halves of a pair are set, so the second is not extracted again
  // on its own.
  std::vector<bool> done{};

  std::string RecordName16(int32_t i) const { return BytesToText(image, l.SampleRecord(i), 16); }
  std::string SampleName(int32_t i) const {
    return set.names3 ? RTrim(BytesToText(image, l.SampleRecord(i) + 4, 12)) : RTrim(RecordName16(i));
  }
  ByteBuffer Fetch(int32_t i, SampleInfo& r) const;
};

ByteBuffer RolandPass::Fetch(int32_t i, SampleInfo& r) const {
  const int64_t rec = l.SampleRecord(i);
  // The entry stores the position in units, and widening to 64 bits before the multiplication
  // keeps a large offset from overflowing.
  const int64_t at = static_cast<int64_t>(GetWordLE(image, l.SampleEntry(i) + 28)) * kS700UnitBytes;
  RolandSampleData s = GetRolandSampleData(image, rec, at, dataFile, (set.word & xopt::kKeepBackForth) != 0);
  r.SampleRate = GetRolandSampleRate(static_cast<int32_t>(rec::Get(image, rec, xsm::kRateCode)));
  r.RootKey = static_cast<uint8_t>(rec::Get(image, rec, xsm::kRootKey));
  r.RootKeySet = true;
  r.FineTune = 0;
  r.Bits = 16;
  r.Channels = 1;
  r.FrameSize = 2;
  r.Interleave = 1;
  // Modes 2 and 5 give no loop; every other mode is written as one forward loop.
  const bool loop = s.mode != 2 && s.mode != 5;
  r.numLoops = loop ? 1 : 0;
  r.LoopType = loop ? loopmode::kForward : loopmode::kNone;
  r.LE = static_cast<int32_t>(s.loopEnd);
  // The start is counted back from the end, one later when byte 20 exceeds byte 24 by 129 or more.
  // With end 1000, length 400 and bytes 200 and 50 the start is 601; with the bytes swapped it is
  // 600.
  r.LS = static_cast<int32_t>(s.loopEnd - s.loopLength + ((image[rec + 20] - image[rec + 24]) >= 129 ? 1 : 0));
  // Keeps the start between 0 and the end. The inner max is needed because std::clamp requires its
  // upper bound not to be below the lower one.
  r.LS = std::clamp(r.LS, 0, std::max(r.LE, 0));
  r.SS = 0;
  // A member of a local is not moved implicitly on return, so without the move the whole sample
  // data would be copied.
  return std::move(s.data);
}

// The sample that makes a stereo pair with sample i (an "-L"/"-R" name and, unless unconditional, the same
// parameters), or -1.
int32_t FindStereoPartner(const RolandPass& p, int32_t i, const std::string& rec16) {
  int32_t partner = -1;
  const std::string upper = Upper(RTrim(rec16));
  if (p.set.join && (EndsWithNoCase(upper, "-L") || EndsWithNoCase(upper, "-R"))) {
    // The first match in index order wins. Samples already extracted or joined are passed over, so
    // none ends up in two pairs.
    for (int32_t j = 0; j < p.l.samples && partner < 0; ++j) {
      if (j == i || p.done[static_cast<size_t>(j)]) continue;
      if (!IsStereoPairName(RTrim(rec16), RTrim(p.RecordName16(j)))) continue;
      // Compares record bytes 16 to 45, which follow the 16-character name; the names differ in
      // any case.
      if (!p.set.unconditional &&
          p.image.Slice(p.l.SampleRecord(i) + 16, 30) != p.image.Slice(p.l.SampleRecord(j) + 16, 30))
        continue;
      partner = j;
    }
  }
  return partner;
}

// A sample an earlier object of this translation extracted already (its data carries the marker). False
// when nothing more is to be done for it (found, linked or not to be written); true when its data was taken
// from the stereo file an earlier object wrote and it is written as usual.
bool TakeEarlierSample(RolandPass& p, const std::string& path, ByteBuffer& data, SampleInfo& r, size_t myRow) {
  std::error_code ec;
  if (fs::exists(path, ec)) return false;
  const std::string file = FileNameOf(path);
  // Matches on the file name alone, so a file written to another folder is found too.
  auto it = std::find_if(p.run.writtenFiles.begin(), p.run.writtenFiles.end(),
                         [&](const std::string& w) { return FileNameOf(w) == file; });
  if (it != p.run.writtenFiles.end()) {
    p.table.SetPath(myRow, *it);
    if (p.set.links && fs::path(*it) != fs::path(path)) {
      // The table already points at the earlier file, so a link that cannot be made is only logged
      // and extraction goes on.
      fs::create_symlink(*it, path, ec);
      if (ec) WriteLog("Could not link " + path + " to " + *it + ": " + ec.message());
    }
    return false;
  }
  // One half of a stereo file that an earlier object wrote joined.
  if (path.size() > 6 + p.ext.size() - 4) {
    const std::string stem = StemOf(path);
    const std::string tail = stem.size() >= 2 ? Upper(stem.substr(stem.size() - 2)) : "";
    if (tail == "-L" || tail == "-R") {
      // For "Piano-L" with the extension ".wav" this looks for "Piano.wav" in the same folder.
      const std::string joined = FolderOf(path) + RTrim(stem.substr(0, stem.size() - 2)) + p.ext;
      SampleInfo jr;
      if (fs::exists(joined, ec) && GetWAVInfo(joined, jr) && jr.Channels == 2) {
        const ByteBuffer whole = sfio::LoadWhole(joined);
        // The size the header declares is capped at the bytes really present after the data start.
        // The left half takes channel 0, the right half channel 1.
        data = Channel16(
            whole.Slice(jr.DataStart, std::min<int64_t>(jr.DataSize, static_cast<int64_t>(whole.size()) - jr.DataStart)),
            tail == "-L" ? 0 : 1);
        r.DataSize = static_cast<int32_t>(data.size());
      } else {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

// Fantom targets: a sample with the same record and data as one written earlier in this translation is
// copied or referred to instead of written again. True when it was.
bool ReuseFantomSample(RolandPass& p, int32_t i, const ByteBuffer& data, const SampleInfo& r, const std::string& path,
                       size_t myRow) {
  // The channel count is part of the key, so a mono sample and a joined pair are kept apart.
  const std::string id =
      SampleIdentity(p.image.Slice(p.l.SampleRecord(i), 48), data) + ":" + std::to_string(r.Channels);
  auto it = p.run.samples.find(id);
  if (it != p.run.samples.end()) {
    std::error_code ec;
    if (fs::exists(it->second, ec)) {
      // An earlier file in another folder is copied into this one; within the same folder the
      // table row simply points at it.
      if (fs::path(FolderOf(it->second)) != fs::path(WithSlash(p.dest))) {
        fs::copy_file(it->second, path, fs::copy_options::overwrite_existing, ec);
        if (!ec) AddWritten(p.run, path);
      } else {
        p.table.SetPath(myRow, it->second);
      }
      return true;
    }
  }
  // Reached for a new sample and also when the earlier file no longer exists; in that case the new
  // path replaces the old one.
  p.run.samples[id] = path;
  return false;
}

// De-emphasis, the target's data layout and the sample file (or bank entry) itself.
void WriteRolandSample(RolandPass& p, ByteBuffer& data, SampleInfo& r, const std::string& path, bool marked,
                       size_t myRow) {
  const int32_t code = p.set.code;
  // Adds 46 sample points of 16 bits, the gap the SoundFont format asks for after each sample. It
  // is done before DataSize is taken, so the size includes them.
  if (p.target == ft::kSoundFont) data.resize(data.size() + 92);
  // Marked data was taken back from a file written earlier, so filtering it here would apply
  // de-emphasis twice.
  if (code != 6 && !marked) {
    auto words = std::span<int16_t>(reinterpret_cast<int16_t*>(data.data()), data.size() / 2);
    if (r.Channels == 2) DeEmphStereo(p.asker, words);
    else DeEmph(p.asker, words);
  }
  ByteBuffer left, right;
  r.DataStart = 0;
  r.DataSize = static_cast<int32_t>(data.size());
  TakeSampleData(ft::kWav, p.target, data, left, right, r, false);
  if (p.target == ft::kAkaiMpcSample && r.Channels == 2) {
    // Stereo .snd data: the first channel whole, then the second.
    ByteBuffer a = Channel16(left, 0), b = Channel16(left, 1);
    left = a;
    left.append(b);
  }
  int32_t type = p.target, flavour = 0;
  GetHeaderFlavour(type, code, flavour);
  RunWithDiskRetry(p.asker, p.dest, [&] {
    // The block can run again after a full disk, so it works on copies of the data and the sample
    // info and leaves the originals as they were.
    ByteBuffer dd = left, chunk, header;
    SampleInfo x = r;
    // With code 10 the header starts with four little-endian bytes holding the number taken from
    // the image's name, and the sample header is built after them.
    if (code == 10) {
      header.resize(4);
      PutLE(header, 0, GetPatchNumberFromName(p.fullName), 4);
    }
    if (p.set.bank) {
      WriteSampleHeader(p.bankHeaders, chunk, 2, x, type, flavour);
      int32_t at = p.bankPos;
      WriteSampleData(p.asker, p.bt.path, p.bt.file, x, p.bankHeaders, dd, chunk, type, at, p.set.word);
      p.bankPos = at;
    } else {
      WriteSampleHeader(header, chunk, 2, x, type, flavour);
      // Data goes to a temporary path, and Commit is reached only when the write has returned
      // without throwing.
      SampleFileOutput o(path);
      int32_t marker = p.set.post;
      WriteSampleData(p.asker, o.tempPath(), o.file(), x, header, dd, chunk, type, marker, p.set.word);
      o.Commit();
    }
  });
  ++p.filesWritten;
  if (!p.set.bank) {
    AddWritten(p.run, path);
    // The conversion gets its own copy of the path because it may change it; the table then takes
    // the path as it stands afterwards.
    std::string pth = path;
    ConvertSampleToMP3(p.asker, pth, p.set.mp3);
    p.table.SetPath(myRow, pth);
  }
}

// kNext goes on with the next sample, including after a skip; kStop ends the loop over the image.
enum class Flow { kNext, kStop };

// Sample i (with its stereo partner, if any): named, entered in the table and written.
Flow ExtractRolandSample(RolandPass& p, int32_t i) {
  const int32_t code = p.set.code;
  p.done[static_cast<size_t>(i)] = true;
  SetStatusPercent(p.asker, Percent(i, p.l.samples));
  SampleInfo r;
  ByteBuffer data = p.Fetch(i, r);
  std::string name = p.SampleName(i);
  const std::string rec16 = p.RecordName16(i);
  const int32_t partner = FindStereoPartner(p, i, rec16);
  if (partner >= 0) {
    SetStatusText(p.asker, "Translating Roland \"" + p.fullName + "\"\r\nCombining Samples:\r\n\"" + rec16 + "\" and \"" +
                  p.RecordName16(partner) + "\" as stereo...");
    p.done[static_cast<size_t>(partner)] = true;
    SampleInfo pr;
    ByteBuffer pdata = p.Fetch(partner, pr);
    // Two marked halves are appended rather than interleaved, so the marker stays whole at the
    // front for the check that follows.
    const bool marked = HasMarker(data) && HasMarker(pdata);
    if (!marked) data = Interleave16(data, pdata);
    else data.append(pdata);
    r.Channels = 2;
    r.FrameSize = 4;
    // Drops the side suffix, so "Piano-L" and its partner become "Piano".
    if (name.size() >= 2) name = RTrim(name.substr(0, name.size() - 2));
  } else {
    SetStatusText(p.asker, "Translating Roland \"" + p.fullName + "\"\r\nConverting Sample \"" + rec16 + "\"");
  }
  const bool marked = HasMarker(data);
  r.Name = name;
  r.DataSize = static_cast<int32_t>(data.size());
  // Counted in frames, so 4000 bytes of joined stereo give 1000.
  r.SE = r.DataSize / r.FrameSize;
  if (code == 11 && r.SampleRate > 0) {
    // Declared at 44100 Hz; the root key moves by whole semitones to keep the pitch.
    const int shift = static_cast<int>(std::lround(12.0 * std::log2(44100.0 / r.SampleRate)));
    // A 22050 Hz sample shifts by 12, moving root key 60 to 72. At 32000 Hz the exact shift of
    // about 5.55 rounds to 6, so pitch can be off by up to half a semitone.
    r.RootKey = static_cast<uint8_t>(std::clamp(r.RootKey + shift, 0, 127));
    r.SampleRate = 44100;
  }
  std::string path;
  const int32_t before = p.counter;
  int32_t answer = BuildTargetSampleName(p.asker, path, name, p.dest, p.bt.name, p.target, p.set.checkMode, code,
                                         p.set.mac, r.Channels == 1 && partner < 0, r, p.counter, p.ext, p.used,
                                         &p.last);
  if (answer == tfc::kCancel) return Flow::kStop;
  // Kept because the row counter moves on below, while reuse and writing still have to correct
  // this sample's path.
  const size_t myRow = p.row;
  p.table.SetPath(p.row, p.set.bank ? p.bt.path : path);
  p.table.SetName(p.row, p.target == ft::kPulsarSample ? StemOf(path) : RTrim(rec16));
  p.table.SetNumber(p.row, p.filesWritten);
  ++p.row;
  if (partner >= 0) {
    // The second half has no file of its own; if the pair was entered in row 4, row 5 reads
    // "Refers to 4".
    p.table.SetPath(p.row, "Refers to " + std::to_string(myRow));
    p.table.SetName(p.row, p.RecordName16(partner).substr(0, 14));
    p.table.SetNumber(p.row, p.filesWritten);
    ++p.row;
  }
  // Checked only after the rows are entered, so a skipped sample still has its place in the table.
  if (answer == tfc::kSkip || answer == tfc::kSkipAll) {
    // Gives back the number taken while the name was built, so a skipped sample leaves no gap.
    if (code == 10) p.counter = before;
    return Flow::kNext;
  }
  // Set before the reuse checks, so an image whose samples were all found or copied from earlier
  // output also counts as written.
  p.result = kExtractWritten;
  if (marked && !p.set.bank && !TakeEarlierSample(p, path, data, r, myRow)) return Flow::kNext;
  if (code == 10 && !marked && ReuseFantomSample(p, i, data, r, path, myRow)) return Flow::kNext;
  WriteRolandSample(p, data, r, path, marked, myRow);
  // Asked after a sample is complete, so a cancel leaves the files written so far in place.
  if (CheckCancelPressed(p.asker)) {
    p.result = kExtractCancelled;
    return Flow::kStop;
  }
  return Flow::kNext;
}

}  // namespace

// The caller owns the run: passing the same one for several images lets later images find samples
// that earlier ones wrote.
int32_t ExtractRolandSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                             SampleNameTable& table,
                             int32_t& target, RolandExtractRun& run, const ExtractOptions& opts) {
  ExtractPass pass(asker, mode, dest, table, target, opts);
  RolandSettings set;
  // Optional because the pass has reference members and needs the layout, so it can only be built
  // once the source is read.
  std::optional<RolandPass> state;
  ExtractSteps steps;
  steps.settle = [&](ExtractPass&) { set = ReadRolandSettings(pass); };
  steps.readSource = [&](ExtractPass&) {
    state.emplace(RolandPass{image, dest, table, target, run, set, pass.bt, pass.ext, pass.result, pass.asker(),
                           ReadRolandImageLayout(image)});
    RolandPass& p = *state;
    pass.shown = set.names3 ? RTrim(BytesToText(image, 4, 12)) : RTrim(BytesToText(image, 0, 16));
    p.fullName = BytesToText(image, 0, 16);
    // Loaded after the pass is in its final place, since dataFile is to point at this member.
    p.detached = LoadDetachedRolandData(image);
    p.dataFile = p.detached.empty() ? nullptr : &p.detached;
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    RolandPass& p = *state;
    p.counter = 0;
    GetNextFantomSampleNumber(dest, p.counter, set.code, FantomNumbering());
    p.bankPos = static_cast<int32_t>(pass.bt.headerLength);
    p.done.assign(static_cast<size_t>(p.l.samples), false);
    for (int32_t i = 0; i < p.l.samples; ++i) {
      if (p.done[static_cast<size_t>(i)]) continue;
      if (ExtractRolandSample(p, i) == Flow::kStop) break;
    }
    // Runs after a stop as well, so the headers of the entries already written reach the frame.
    pass.bankHeaders = std::move(p.bankHeaders);
    return pass.result;
  };
  return RunExtractorFrame(pass, steps);
}

void RegisterRolandExtractors() {
  RegisterExtractor(ft::kRolandImage, "Roland S-700", [](Asker& asker, const ExtractSource& src, int32_t mode,
                                                         std::string& dest,
                                            SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
    ByteBuffer loaded;
    // An image already in memory is used as it is; otherwise the file is loaded into a local
    // buffer that lives until the extraction returns.
    const ByteBuffer* image = src.image;
    if (!image) {
      loaded = sfio::LoadWhole(src.path);
      image = &loaded;
    }
    // Each call starts with an empty run, so reuse reaches no further than this one image.
    RolandExtractRun run;
    return ExtractRolandSamples(asker, *image, mode, dest, table, target, run, opts);
  });
}

}  // namespace velunor::roland
