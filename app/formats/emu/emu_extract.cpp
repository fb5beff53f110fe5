/*
 * Turns the samples of an E-mu bank image into sample files of a chosen target type. WalkEOS and
 * WalkE3 each reduce their bank kind to one BankWalk list, and ExtractBankSamples then treats both
 * alike, since a BankSample's base makes the header fields count from the same place. For each
 * sample it checks the data range, settles names and paths, builds a SampleInfo record, cuts out
 * the sample words and hands both to WriteExtractedSample. The walk is shared by two callbacks:
 * readSource fills it and body reads it, so readSource has to run first.
 */
#include "formats/emu/emu_extract.h"

#include <algorithm>
#include <cmath>

#include "formats/emu/e3_bank.h"
#include "formats/emu/eos_bank.h"
#include "formats/emu/emu_options.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/eos_points.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/extract_write.h"
#include "samples/fileio.h"
#include "samples/writer.h"

namespace velunor::emu {

using namespace xutil;

namespace {

// One sample of a bank: its table row, the base its fields count from, and where the reader found it.
struct BankSample {
  int32_t row = 0;
  // Subtracting 9 from an E3/ESi header lets one set of offsets serve both kinds: the rate at base
  // + 62 is the byte at header + 53.
  int64_t base = 0;    // the EOS chunk tag, or an E3/ESi header less 9
  int64_t points = 0;  // the offset GetEOSSamplePoints takes
  std::string name;
  // Differs from name only when WalkEOS cuts a number prefix off; when empty, GenericSamplePath
  // uses the bank name and row instead.
  std::string fileName;  // the name the generic file path takes
};

struct BankWalk {
  std::string bankName;
  bool eos = true;
  std::vector<BankSample> samples;
};

std::string Text16(const ByteBuffer& img, int64_t pos) {
  std::string s = CutNul(img.Slice(pos, 16).ToString());
  return RTrim(s);
}

// Lists the E3S1 entries of the table of contents in table order. A missing FORM or TOC1 throws,
// while a bad entry is logged and the walk goes on, so one broken sample does not cost the whole
// bank.
BankWalk WalkEOS(const ByteBuffer& img) {
  BankWalk w;
  const int64_t form = FindEOSForm(img);
  if (form < 0) ThrowFormat("not an EOS bank (no FORM E4B0)", "ExtractEOSSamples");
  // A FORM found below 512 leaves no room for the prefix, so the bank name stays empty and
  // readSource takes its shown name from the table.
  w.bankName = form >= 512 ? Text16(img, 0) : std::string();
  if (!img.Contains(form + 12, 8) || img.Slice(form + 12, 4).ToString() != "TOC1")
    ThrowFormat("the EOS bank has no table of contents", "ExtractEOSSamples");
  const int64_t tocSize = GetDWordBE(img, form + 16);
  const bool roland3 = EmuOptions::Current().roland3Names;
  // Entries are 32 bytes and start 20 bytes into the FORM, behind its 12-byte head and the 8-byte
  // TOC1 head. A trailing piece shorter than 32 bytes is ignored: a size of 70 gives two entries.
  for (int64_t k = 0; k + 32 <= tocSize; k += 32) {
    const int64_t e = form + 20 + k;
    if (!img.Contains(e, 32)) {
      WriteLog("EOS bank: the table of contents runs past the image at entry " + std::to_string(k / 32));
      break;
    }
    if (img.Slice(e, 4).ToString() != "E3S1") continue;
    // Offsets count from the FORM, not from the image start; dividing and multiplying by 2 rounds
    // an odd position down to an even one.
    const int64_t chunk = (form + int64_t{GetDWordBE(img, e + 8)}) / 2 * 2;
    std::string name = Text16(img, e + 14);
    const int32_t n = GetIntBE(img, e + 12);
    // 70 bytes reach from the tag through the format field at 68, so the fixed header fields can
    // be read later without leaving the image. The tag is compared again because the table alone
    // does not prove that a sample lies there.
    if (!img.Contains(chunk, 70) || img.Slice(chunk, 4).ToString() != "E3S1") {
      WriteLog("EOS sample " + std::to_string(n) + " \"" + name + "\": its entry points past the bank; skipped");
      continue;
    }
    // "001:PIANO" names its file PIANO.
    const std::string file = roland3 && name.size() > 4 && name[3] == ':' ? name.substr(4) : name;
    w.samples.push_back({n, chunk, chunk, name, file});
  }
  return w;
}

// Lists the used slots of the sample table. The slot index becomes the row, so gaps in the table
// stay gaps in the numbering.
BankWalk WalkE3(const ByteBuffer& img) {
  BankWalk w;
  w.eos = false;
  w.bankName = Text16(img, 0);
  const EmuBankLayout l = SetE3BankLayout(img);
  if (l.BankType == 12) ThrowFormat("not an Emulator III, E3X or ESi bank", "ExtractESiSamples");
  for (int32_t k = 0; k < l.MaxSamples; ++k) {
    const int64_t slot = int64_t{l.SampleTableOffset} + 4 * k;
    if (!img.Contains(slot, 4)) break;
    const int64_t entry = GetDWordLE(img, slot);
    // Pointers carry a bias of 0x400000, so a smaller value, zero included, names no sample. An
    // entry of 0x400200 gives a header 0x200 bytes behind SampleDataStart.
    if (entry <= 0x3FFFFF) continue;
    const int64_t header = int64_t{l.SampleDataStart} + entry - 0x400000;
    // The base lies 9 bytes before the header, so these 61 bytes end where the 70 bytes checked
    // for an EOS chunk end (9 + 61 = 70).
    if (!img.Contains(header, 61)) {
      WriteLog("E3 sample slot " + std::to_string(k) + ": its header lies past the image; skipped");
      continue;
    }
    const std::string name = Text16(img, header + 1);
    w.samples.push_back({k, header - 9, header, name, name});
  }
  return w;
}

int64_t ChannelFrames(const ByteBuffer& img, int64_t base, int64_t startField, bool eos) {
  return EmuChannelFrames(img, base, startField, eos);
}

// The file a sample takes its name from: the sample's file name (or the bank's name and the sample's number)
// in the destination, with " 1" added while an earlier row holds it.
std::string GenericSamplePath(const std::string& folder, const BankSample& s, const std::string& bankName,
                              const SampleNameTable& table, const std::string& ext) {
  std::string generic =
      SafeChildPath(folder, s.fileName.empty() ? bankName + " " + std::to_string(s.row) : s.fileName);
  // The scan starts again after a clash because the longer name may match a row already passed.
  // With PIANO and PIANO 1 taken, the result is PIANO 1 1. The comparison ignores case and
  // includes the extension, which is therefore added to the result only at the end.
  for (bool clash = true; clash;) {
    clash = false;
    for (size_t r = 0; r < table.rows(); ++r)
      if (EqualNoCase(table.Get(r, 0), generic + ext)) {
        generic += " 1";
        clash = true;
      }
  }
  generic += ext;
  return generic;
}

// The record: rate, pitch and loop of the sample whose header starts at s.base.
void EmuRecord(const ByteBuffer& img, const BankSample& s, int64_t frames, int channels, int32_t code, SampleInfo& r) {
  const int64_t b = s.base;
  r.Bits = 16;
  r.SampleRate = static_cast<int32_t>(GetDWordLE(img, b + 62));
  r.Channels = static_cast<uint8_t>(channels);
  r.FrameSize = 2 * r.Channels;
  const double pitch = GetEmuSamplePitch(img, b, 210);
  // The pitch is in 64ths of a semitone. A pitch of 96 gives 150 cents, so root key 59 and fine
  // tune -50; a pitch of -96 gives -150 cents, so root key 61 and fine tune 50, because integer
  // division and remainder both round towards zero.
  int32_t cents = static_cast<int32_t>(std::floor(pitch * 100.0 / 64.0));
  // The sample is tuned by cents to play in tune at key 60: its own pitch lies the other way, whole
  // semitones in the root key and the rest (with the opposite sign) in the fine tune.
  r.RootKey = static_cast<uint8_t>(std::clamp(60 - cents / 100, 0, 127));
  r.RootKeySet = true;
  r.FineTune = -(cents % 100);
  // Runs after the root key and fine tune are set, since it works on the record as filled so far.
  if (code == 11) MoveRateIntoPitch(r);
  const EOSSamplePoints p = GetEOSSamplePoints(img, s.points);
  r.SS = 0;
  r.SE = static_cast<int32_t>(frames);  // the frame count: the writer keeps the loop end below it
  if (img[b + 68] & 1) {
    r.numLoops = 1;
    r.LoopType = loopmode::kForward;
    // Both loop points are forced into the sample, with the end never before the start. For 1000
    // frames a stored end of 1200 becomes 999.
    r.LS = static_cast<int32_t>(std::clamp<int64_t>(p.loopStart, 0, frames - 1));
    r.LE = static_cast<int32_t>(std::clamp<int64_t>(p.loopEnd, r.LS, frames - 1));
  } else {
    r.LS = 0;
    // Without a loop the loop fields span the whole sample, with LE naming its last frame.
    r.LE = r.SE - 1;
  }
}

// The file of one sample (or of one side of it where the halves are separate).
std::string EmuSamplePath(const SamplePathRules& w, const std::string& name, int channels, bool halves,
                          const std::string& side, int32_t running, int32_t& fantom, const std::string& generic) {
  // The numbered form takes precedence; only an empty answer leads on to the naming rules by
  // target below.
  std::string path = w.Numbered(name, running, channels, fantom);
  if (!path.empty()) {
    // a bank, temporary or numbered file
  } else if (w.code == 2 || w.code == 8) {
    std::string dos = Trim(MakeDosFileName(name));
    if (halves) {
      // The padding makes the cut length fixed, so the side mark lands in the same column for
      // short names. For code 2, PIANO becomes PIANO_-L (6 + 2 characters); for code 8 the cut is
      // at 10, which gives 12 characters.
      dos += w.code == 2 ? "________" : "        ";
      path = SafeChildPath(w.folder, dos.substr(0, w.code == 2 ? 6 : 10) + side) + w.ext;
    } else {
      path = SafeChildPath(w.folder, dos.substr(0, 8)) + w.ext;
    }
  } else if (w.target == ft::kPulsarSample || w.code == 11) {
    // The cut at 12 characters comes before the side mark, so a long name cannot push -L or -R
    // out.
    std::string n12 = MakeLegalName(name).substr(0, 12);
    path = SafeChildPath(w.folder, n12 + (halves ? side : std::string())) + w.ext;
  } else {
    path = generic;
  }
  return path;
}

// The sample's data: both sides interleaved (for the MPC, one after the other), or the one side.
ByteBuffer EmuSampleData(const ByteBuffer& img, int64_t posL, int64_t posR, int64_t frames, bool joined,
                         bool rightSide, int32_t target) {
  ByteBuffer data;
  if (joined) {
    // For a stereo sample frames is the shorter side's count, so both slices have the same length
    // and every left word has a right partner.
    ByteBuffer left = img.Slice(posL, 2 * frames), right = img.Slice(posR, 2 * frames);
    if (target == ft::kAkaiMpcSample) {
      left.append(right);
    } else {
      InterleaveStereo(left, right);
    }
    data = std::move(left);
  } else {
    data = img.Slice(rightSide ? posR : posL, 2 * frames);
  }
  return data;
}

// Runs one extraction for either bank kind. The steps capture walk and pass by reference, which
// holds because RunExtractorFrame is called before they go out of scope.
int32_t ExtractBankSamples(Asker& asker, const ByteBuffer& img, bool eosKind, int32_t mode, std::string& dest,
                           SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  BankWalk walk;
  ExtractPass pass(asker, mode, dest, table, target, opts);
  ExtractSteps steps;
  steps.readSource = [&](ExtractPass&) {
    walk = eosKind ? WalkEOS(img) : WalkE3(img);
    pass.shown = walk.bankName.empty() ? table.Get(0, 1) : walk.bankName;
    if (pass.shown.empty()) pass.shown = table.Get(0, 0);
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    const int32_t post = pass.remap.post;
    const bool mp3 = pass.remap.mp3;
    const bool bank = pass.bank;
    const int32_t checkMode = GetOverwriteMode(opts);
    const int32_t word = pass.word;
    const int32_t code = pass.code();
    // Targets listed here get a stereo sample as two mono files; for the others the sides are
    // joined in one file. Code 8 and the Pulsar target split only for EOS banks.
    const bool split = code == 6 || code == 2 || target == ft::kSoundFont ||
                       (eosKind && (code == 8 || target == ft::kPulsarSample));
    const SamplePathRules rules(pass);
    int32_t& result = pass.result;
    int32_t fantom = 0;
    GetNextFantomSampleNumber(dest, fantom, code, opts.fantom);
    UsedNames used;
    ByteBuffer& bankHeaders = pass.bankHeaders;
    int32_t bankPos = static_cast<int32_t>(pass.bt.headerLength);
    // running is raised before use, so the first file gets number 0. It counts files, not samples:
    // a split stereo sample uses two numbers.
    int32_t last = 0, running = -1;
    const int64_t total = static_cast<int64_t>(walk.samples.size());
    for (int64_t i = 0; i < total; ++i) {
      const BankSample& s = walk.samples[static_cast<size_t>(i)];
      SetStatusPercent(asker, Percent(i, total));
      if (CheckCancelPressed(asker)) {
        result = kExtractCancelled;
        break;
      }
      // The right half of a split sample is stored kRightHalfRow further on, so a left row beyond
      // this range could land on another sample's right half.
      if (s.row < 0 || s.row > kMaxSampleRow) {
        WriteLog("E-mu sample \"" + s.name + "\": its number " + std::to_string(s.row) +
                 " lies outside 0..999; skipped");
        continue;
      }
      const int64_t b = s.base;
      // The format byte carries both the loop bit and the channel class. A value of 97 is a looped
      // stereo sample: bit 0 is set and it is not below 96.
      const int cls = GetCharClass(img[b + 68]);
      const bool stereo = cls == 3;
      const bool halves = stereo && split;
      const int64_t framesL = ChannelFrames(img, b, 30, walk.eos), framesR = ChannelFrames(img, b, 34, walk.eos);
      const int64_t posL = b + 14 + GetDWordLE(img, b + 30), posR = b + 14 + GetDWordLE(img, b + 34);
      // A stereo sample is cut to its shorter side: 1000 left and 998 right frames give 998.
      int64_t frames = cls == 2 ? framesR : stereo ? std::min(framesL, framesR) : framesL;
      auto inside = [&](int64_t p, int64_t n) { return p >= 0 && img.Contains(p, 2 * n); };
      const bool leftIn = inside(posL, framesL), rightIn = inside(posR, framesR);
      // The side that will be read has to lie inside the image with its own full length; for
      // stereo that means both. A mono sample is not refused for the unused side's offsets.
      if (frames < 1 || !(cls == 2 ? rightIn : leftIn) || (stereo && !rightIn)) {
        WriteLog("E-mu sample " + std::to_string(s.row) + " \"" + s.name +
                 "\": its data lie past the image end; skipped");
        continue;
      }
      try {
        std::string name = s.name;
        MakeNameUnique(name, used, 0);
        used.Add(name);
        std::string generic;
        int32_t answer = tfc::kWrite;
        // Only the targets let through here have a generic path claimed. The rest keep the answer
        // kWrite and take their paths from EmuSamplePath.
        if (!bank && !rules.temps && code != 6 && code != 8 && (code != 2 || !walk.eos)) {
          generic = GenericSamplePath(rules.folder, s, rules.sourceName, table, rules.ext);
          answer = ClaimSampleFile(pass.asker(), generic, rules.ext, checkMode, last);
          if (answer == tfc::kCancel) break;
        }
        const bool write = answer == tfc::kWrite || answer == tfc::kYesToAll;
        SampleInfo r;
        EmuRecord(img, s, frames, stereo && !halves ? 2 : 1, code, r);
        int32_t fileType = target, flavour = 0;
        GetHeaderFlavour(fileType, code, flavour);
        const bool bigEndian = fileType == ft::kAif || fileType == ft::kTritonSample;
        r.Interleave = bigEndian ? 2 : 1;
        const int nfiles = halves ? 2 : 1;
        for (int half = 0; half < nfiles; ++half) {
          ++running;
          const std::string side = half == 0 ? "-L" : "-R";
          std::string path = EmuSamplePath(rules, name, r.Channels, halves, side, running, fantom, generic);
          std::string recName = name;
          if (halves) {
            // The name is cut or padded to 14 characters, so with its side mark it is 16 long:
            // PIANO gets nine spaces before -L.
            recName = name.substr(0, std::min<size_t>(name.size(), 14));
            recName.resize(14, ' ');
            recName += side;
          }
          r.Name = recName;
          const size_t row = static_cast<size_t>(s.row + (half ? kRightHalfRow : 0));
          // The table is filled before the write test, so a file whose writing was declined still
          // has its path, name and number reported.
          table.SetPath(row, path);
          table.SetName(row, half ? recName : name);
          table.SetNumber(row, running);
          if (half == 0 && table.cols() > 3) table.Set(row, 3, std::to_string(nfiles));
          if (!write) continue;
          SetStatusText(asker, "Translating \"" + rules.sourceName + "\"\r\nSample: \"" + name + "\"");
          ByteBuffer data =
              EmuSampleData(img, posL, posR, frames, stereo && !halves, cls == 2 || half == 1, target);
          // Swapped after the sides are joined, in place; the image itself is const and keeps its
          // own byte order.
          if (bigEndian) SwapSampleBytes(data, 16);
          // SoundFont asks for at least 46 zero sample points behind each sample, which at 16 bits
          // is 92 bytes. They are added before DataSize is taken and so count in it, while SE and
          // the loop points still describe the real frames.
          if (target == ft::kSoundFont) data.append(ByteBuffer(92));
          r.DataSize = static_cast<int32_t>(data.size());
          WriteExtractedSample(pass.asker(), {pass.bt, bankHeaders, bankPos}, dest, path, data, r, mode, fileType,
                               flavour, post,
                               word);
          result = kExtractWritten;
        }
        if (!bank && write) {
          std::string pth = table.Get(static_cast<size_t>(s.row), 0);
          ConvertSampleToMP3(asker, pth, mp3);
          table.SetPath(static_cast<size_t>(s.row), pth);
        }
      } catch (const Error& err) {
        // Only these two kinds of error count as damage to a single sample, which is logged and
        // passed over. Others are thrown on and end the loop.
        if (err.number() != err::kBadFormat && err.number() != err::kSubscriptOutOfRange) throw;
        WriteLog("E-mu sample " + std::to_string(s.row) + " \"" + s.name + "\": " + err.description() +
                 "; skipped");
      }
    }
    // An E3 bank that gave no sample leaves the header file as it was.
    pass.writeHeaders = result == kExtractWritten || eosKind;
    return result;
  };
  return RunExtractorFrame(pass, steps);
}

// A bank file as the extractor takes it: behind a 512-byte prefix. A file saved with its prefix (as the disk
// reader writes bank images: the bank's name and number, then the bank at 512) is taken as it is; a bare bank
// file gains a prefix holding the file's name.
ByteBuffer BankImageOfFile(const ExtractSource& src, bool eos) {
  // An image already in memory takes precedence over reading the path again.
  ByteBuffer file = src.image ? *src.image : sfio::LoadWhole(src.path);
  const int32_t kind = GetEmuBankType(file);
  const bool prefixed = eos ? FindEOSForm(file) == 512 : kind >= 1 && kind <= 3;
  if (prefixed) return file;
  ByteBuffer img(512);
  const std::string stem = StemOf(src.path).substr(0, 16);
  // At most 16 characters of the stem go to the front of the prefix, where both walks read the
  // bank name. The bare bank then starts at 512, so WalkEOS finds its FORM there and takes the
  // name.
  for (size_t i = 0; i < stem.size(); ++i) img[static_cast<int64_t>(i)] = static_cast<uint8_t>(stem[i]);
  img.append(file);
  return img;
}

}  // namespace

// The end field lies 8 bytes behind the start field. With start 92 and end 2098 the span is 2006,
// giving 1000 frames for EOS and 1001 for E3/ESi. The difference is taken in 64 bits, so an end
// before its start turns negative and yields 0.
int64_t EmuChannelFrames(const ByteBuffer& img, int64_t base, int64_t startField, bool eos) {
  const int64_t span = int64_t{GetDWordLE(img, base + startField + 8)} - GetDWordLE(img, base + startField);
  return std::max<int64_t>(0, (span - (eos ? 6 : 4)) / 2);
}

int32_t ExtractEOSSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  return ExtractBankSamples(asker, image, true, mode, dest, table, target, opts);
}

int32_t ExtractESiSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  return ExtractBankSamples(asker, image, false, mode, dest, table, target, opts);
}

void RegisterEmuExtractors() {
  const auto bankOfFile = [](bool eos) {
    // eos is captured by value because the returned function is kept in the extractor table after
    // bankOfFile has returned.
    return [eos](Asker& asker, const ExtractSource& src, int32_t mode, std::string& dest, SampleNameTable& table,
                 int32_t& target, const ExtractOptions& opts) {
      const ByteBuffer img = BankImageOfFile(src, eos);
      return ExtractBankSamples(asker, img, eos, mode, dest, table, target, opts);
    };
  };
  for (const char* e : {".eos", ".e4b"}) RegisterExtractor(FileTypeForExtension(e), "E-mu EOS", bankOfFile(true));
  for (const char* e : {".esi", ".e3b", ".e3x"})
    RegisterExtractor(FileTypeForExtension(e), "E-mu E3/ESi", bankOfFile(false));
}

}  // namespace velunor::emu
