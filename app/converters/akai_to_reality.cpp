/*
 * Converts Akai programs into Reality banks, with a patch for each of the four zone positions that
 * a program uses. AkaiProgram reads the image in place and fills the bank's working zone record
 * for one keygroup at a time, then registers the sample and appends the record. AkaiToReality
 * hands RunRealityConversion one step that finds the program and one that builds from it, and the
 * first must have run before the second. AkaiImageToReality repeats this for the programs of an
 * image and gathers the results.
 */
#include "converters/akai_to_reality.h"

#include <optional>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/status.h"
#include "samples/extract_util.h"

namespace velunor::reality {

using namespace velunor::akai;

namespace {

const char* const kRoutine = "AkaiToReality";

// Keeps references to the asker and the image, so both must outlive it.
class AkaiProgram {
 public:
  // asker: the run's, whose window shows the progress.
  AkaiProgram(Asker& asker, const ByteBuffer& image, const AkaiImageEntry& entry)
      : asker_(asker), img_(image), name_(entry.name), P_(entry.objectOffset()),
        block_(entry.type == kTypeS1000Program ? kS1000Block : kS3000Block) {
    // Needs P_ and block_, which the initializer list has set by now. Build relies on this count
    // for its keygroup reads.
    count_ = CheckedKeygroupCount(img_, P_, block_);
  }

  const std::string& name() const { return name_; }
  void Build(RealityBank& bank, std::string& alerts);

 private:
  // Keygroups count from 1, because the program header takes up the first block.
  int64_t Keygroup(int32_t j) const { return P_ + int64_t{j} * block_; }
  static int64_t Zone(int64_t K, int v) { return K + kKeygroupZone + int64_t{kZoneSize} * v; }
  // B reads a byte as 0..255 and S as -128..127; tuning and transpose fields need S, since they
  // can be negative.
  uint8_t B(int64_t at) const { return img_[at]; }
  int8_t S(int64_t at) const { return static_cast<int8_t>(img_[at]); }
  void FillZone(RealityBank& bank, int64_t K, int64_t Z, const AkaiSampleSummary& s, int32_t patch);
  void Register(RealityBank& bank, const AkaiSampleSummary& s, int32_t patch);
  std::string Status(int32_t patch) const {
    return "Translating " + name_ + " to Reality format...\r\nCreating Patch " + std::to_string(patch);
  }

  Asker& asker_;
  const ByteBuffer& img_;
  std::string name_;
  int64_t P_;
  int block_;
  int32_t count_ = 0;
};

// Goes zone position by zone position, not keygroup by keygroup: a program using positions 0 and 2
// gives two patches, numbered 1 and 2. A position counts as used as soon as one keygroup names a
// sample there.
void AkaiProgram::Build(RealityBank& bank, std::string& alerts) {
  int32_t n = 0;
  for (int v = 0; v < 4; ++v) {
    bool used = false;
    for (int32_t j = 1; j <= count_ && !used; ++j) used = !GetAkaiName(img_, Zone(Keygroup(j), v)).empty();
    if (!used) continue;
    ++n;
    SetStatusText(asker_, Status(n));
    const std::string first = count_ > 0 ? GetAkaiName(img_, Zone(Keygroup(1), v)) : std::string();
    // The first keygroup alone decides for the whole patch: a sample name ending in "-L" gives 0,
    // "-R" gives 2000, and anything else, a blank included, gives 1000 in the middle.
    const int32_t pan = first.ends_with("-L") ? 0 : first.ends_with("-R") ? 2000 : 1000;
    bank.BeginPatch(0, name_, "Morphane(tm) imported Akai Program: " + name_, B(P_ + 25) * 10, pan);
    for (int32_t j = 1; j <= count_; ++j) {
      const int64_t K = Keygroup(j);
      const int64_t Z = Zone(K, v);
      const std::string sample = GetAkaiName(img_, Z);
      // A keygroup that plays nothing in this zone, or names a sample the image lacks, makes no zone record:
      // it would otherwise play whatever the previous zone played.
      if (sample.empty()) continue;
      AkaiSampleSummary s;
      if (!GetAkaiSampleInfo(img_, sample, s)) {
        const std::string text = "Keygroup " + std::to_string(j) + " of " + name_ + " names the sample " + sample +
                                 ", which is not in the image; its zone is left out.";
        WriteLog(text);
        alerts += text + "\r\n";
        continue;
      }
      // The record is filled before it is appended, and a missing sample is ruled out before
      // either, so no half-filled record enters the bank.
      FillZone(bank, K, Z, s, n);
      Register(bank, s, n);
      bank.AppendZone();
    }
    bank.EndPatch();
  }
}

// Writes into the bank's one working record, which keeps the values of the zone before. A field
// skipped here therefore carries over.
void AkaiProgram::FillZone(RealityBank& bank, int64_t K, int64_t Z, const AkaiSampleSummary& s, int32_t patch) {
  ByteBuffer& z = bank.zone();
  SetStatusText(asker_, Status(patch) + "; Zone " + NoteName(B(K + 3)) + " - " + NoteName(B(K + 4)));
  z[16] = B(K + 3);
  z[17] = B(K + 4);
  // Runs against the Akai value: 10 gives 640 and -20 gives 820.
  PutRealityValue(700 - 6 * S(Z + 16), z, 2304);
  const int32_t velocityAmount = B(P_ + 26);
  // 20 gives 600 and 50 gives 0. A byte of 128 or more, negative if read as signed, leaves the
  // field alone.
  if (velocityAmount < 128) PutRealityValue(1000 - 20 * velocityAmount, z, 140);
  z[2301] = B(Z + 12);
  z[2302] = B(Z + 13);
  PutRealityValue(0, z, 148);
  PutRealityValue(1000, z, 156);
  PutRealityValue(1000, z, 164);
  // Sustain on a scale of 0-99 becomes thousandths, with the fraction dropped: 50 gives 505.
  PutRealityValue(static_cast<int32_t>(Fix(B(K + 14) * 10.1010101010101)), z, 172);
  PutRealityValue(0, z, 180);
  PutRealityValue(AkaiTimeToReality(B(K + 12)), z, 188);
  PutRealityValue(0, z, 196);
  PutRealityValue(AkaiTimeToReality(B(K + 13)), z, 204);
  PutRealityValue(AkaiTimeToReality(B(K + 15)), z, 212);

  z[2549] = 0;
  z[2300] = 16;
  PutLE(z, 2448, s.playStart);
  PutLE(z, 2452, s.playEnd);
  PutLE(z, 2456, s.loopStart);
  PutLE(z, 2460, s.loopPoint - s.loopStart);
  // Playback modes 0 and 1 loop, higher ones don't; Register applies the same test to the sample.
  z[2472] = s.playbackMode > 1 ? 0 : 1;
  PutLE(z, 2476, s.rate);
  // The tuning switch sits at 167 of the 192-byte keygroups; a 150-byte keygroup has none.
  const int32_t tuningSwitch = block_ == kS3000Block ? B(K + 167) : 0;
  if (tuningSwitch == 0) {
    // Octaves and, for the larger keygroups, the extra transpose, in semitones. Octave 1 with
    // transpose -2 gives 10, and with 30 cents of fine tuning in all, t is 1030.
    const int32_t semitones = S(P_ + 21) * 12 + (block_ == kS3000Block ? S(P_ + 75) : 0);
    const int32_t t = semitones * 100 + GetAkaiTuneCents(img_, P_ + 65) + GetAkaiTuneCents(img_, K + 5) +
                      GetAkaiTuneCents(img_, Z + 14);
    PutRealityValue(t * 10, z, 2328);
    PutLE(z, 2328, t + 5000);
    // Whole semitones and remaining cents keep the same sign: -250 is split into -2 and -50, not
    // -3 and 50.
    const int32_t whole = t / 100;  // toward zero
    PutLE(z, 2336, whole, 2);
    PutLE(z, 2338, t - 100 * whole, 2);
  }
}

void AkaiProgram::Register(RealityBank& bank, const AkaiSampleSummary& s, int32_t patch) {
  // The header's offset identifies a sample, so zones and patches that share one add its data to
  // the bank only once.
  const std::string key = std::to_string(s.headerOffset);
  if (bank.HasSample(key)) return bank.UseSample(key);
  std::string own;
  // The name comes from the sample's own header, not from the zone that refers to it.
  for (int i = 0; i < kAkaiNameLength; ++i) own += AkaiCharToText(img_[s.headerOffset + 3 + i]);
  SetStatusText(asker_, Status(patch) + "; Converting Sample " + own);
  RealitySampleSpec spec;
  spec.name = xutil::RTrim(own);
  spec.start = static_cast<int32_t>(s.playStart);
  spec.end = static_cast<int32_t>(s.playEnd);
  spec.loopStart = static_cast<int32_t>(s.loopStart);
  spec.loopLength = static_cast<int32_t>(s.loopPoint - s.loopStart + 1);
  spec.looped = s.playbackMode < 2;
  spec.rate = s.rate;
  // Two bytes to a frame: 20000 data bytes are 10000 frames.
  spec.frames = ToInt32(static_cast<double>(s.dataBytes) / 2);
  spec.root = s.root;
  const auto data = img_.View(s.headerOffset + s.headerLength, s.dataBytes);
  bank.AddSample(key, spec, data, s.dataBytes);
}

}  // namespace

int32_t AkaiToReality(Asker& asker, const ByteBuffer& image, const std::string& folder, RealityRun& run,
                      bool showFinished, int64_t entryOffset) {
  // Lives outside both lambdas because open fills it and build uses it. It stays empty until open
  // has found the entry.
  std::optional<AkaiProgram> program;
  auto open = [&] {
    for (const AkaiImageEntry& e : ListAkaiImageEntries(image, GetAkaiDirSize(image)))
      if (e.offset == entryOffset && IsAkaiProgramType(e.type)) program.emplace(asker, image, e);
    // A negative offset stands for "no particular entry" and gets the general message; otherwise
    // the entry's index is named, so offset 48 is entry 2.
    if (!program)
      throw Error(err::kBadFormat, entryOffset < 0 ? std::string("the Akai image holds no program")
                                                   : "the Akai image holds no program at entry " +
                                                         std::to_string(entryOffset / 24),
                  kRoutine);
    return program->name();
  };
  auto build = [&](RealityBank& bank, std::string& alerts) { program->Build(bank, alerts); };
  return RunRealityConversion(asker, run, kRoutine, "Akai program", folder, showFinished, open, build,
                              RealitySource::kAkai);
}

int32_t AkaiImageToReality(Asker& asker, const ByteBuffer& image, const std::string& folder, RealityRun& run,
                           bool showFinished) {
  // Collected before any conversion starts; an error while listing empties the list, so a partly
  // read directory is treated like one without programs.
  std::vector<int64_t> programs;
  try {
    for (const AkaiImageEntry& e : ListAkaiImageEntries(image, GetAkaiDirSize(image)))
      if (IsAkaiProgramType(e.type)) programs.push_back(e.offset);
  } catch (const Error&) {
    programs.clear();
  }
  // No program (or an unreadable directory): the conversion of no entry reports why.
  if (programs.empty()) return AkaiToReality(asker, image, folder, run, showFinished, -1);
  run.result = kRealityDone;
  for (int64_t at : programs) {
    // Each program gets a fresh run, so the files and error of one don't mix with another's.
    RealityRun one;
    AkaiToReality(asker, image, folder, one, showFinished, at);
    // Done before the result is tested, so files written before a failure stay on the caller's
    // list. The first failure stops the loop, and the programs after it aren't tried.
    run.written.insert(run.written.end(), one.written.begin(), one.written.end());
    if (one.result == kRealityFailed) {
      run.result = kRealityFailed;
      run.error = one.error;
      break;
    }
  }
  return run.result;
}

}  // namespace velunor::reality
