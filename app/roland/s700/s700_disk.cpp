/*
 * Walks a Roland disk and hands its objects, one at a time, to the sample writer or to the
 * caller's translator. Both walks find their way with CRolandDiskLocations, let ReadRoland gather
 * an object into an image in memory and pass that to TranslateImage. TranslateRolandDisk goes by
 * volumes and gives each a folder; RolandReCur goes by the directories of samples, performances or
 * patches. One RolandExtractRun is shared by the steps of a walk. A result of 2 means the walk
 * reached its end, 1 that it was stopped. CompressRolandPerformance and AppendRolandGroupReport
 * work on a finished image and need no disk.
 */
#include "roland/s700/s700_disk.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/filetype_codes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "roland/cxv.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_layout.h"
#include "samples/extract.h"
#include "samples/extract_util.h"

namespace velunor::roland {

namespace fs = std::filesystem;

namespace {

void Pause(int ms, const RolandOptions& options) {
  if (options.testMode) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool AskContinue(Asker& asker, const std::string& text) { return asker.Message(text, kYesNo | kQuestion) == kYes; }

std::string Child(const std::string& dest, const std::string& name) {
  std::string p = SafeChildPath(dest, name.empty() ? "Untitled" : name);
  MakeFolder(p, true);
  return WithSlash(p);
}

// 2 tells the walks to go on without a question. Sample targets go to the extractor, where
// everything but a cancel counts as 2; for others the translator's own result is passed on,
// including the 4 that RolandReCur acts on.
int32_t TranslateImage(ByteBuffer& image, std::string dest, int32_t target, RolandExtractRun& run, Asker& asker,
                       const RolandImageTranslator& translate) {
  if (IsSampleFile(target)) {
    SampleNameTable table(1, 3);
    int32_t t = target;
    const int32_t r = ExtractRolandSamples(asker, image, 1, dest, table, t, run, ExtractOptions::Number(3));
    return r == kExtractCancelled ? 1 : 2;
  }
  if (!translate) {
    asker.Message("Translating Roland S-700 objects into this format is not available in this version.",
                  kOKOnly | kExclamation);
    return 1;
  }
  return translate(asker, image, dest, target, run);
}

// Closes the status window when it goes out of scope, so early returns and thrown errors need no
// code of their own.
struct StatusWindow {
  explicit StatusWindow(Asker& asker) : asker(asker) { ShowStatus(asker, 1, "Reading Roland Disk...", true); }
  ~StatusWindow() { ShowStatus(asker, -1); }
  Asker& asker;
};

bool KeepsAlreadyRead(int32_t target) {
  for (int32_t t : {225, 251, 237, 215, 263, 256, 271, 227})
    if (t == target) return true;
  return false;
}

}  // namespace

bool AllowRolandObjectName(const std::string& name) { return AllowRolandObjectName(name, RolandOptions::Current()); }

// Compares the first four characters, so "---:Bass" is refused, while a name shorter than four
// passes.
bool AllowRolandObjectName(const std::string& name, const RolandOptions& options) {
  if (!options.disallowOddObjectNames) return true;
  const std::string head = name.substr(0, std::min<size_t>(4, name.size()));
  for (const char* p : {"---:", "   :", "___:", "===:", "***:"})
    if (head == p) return false;
  return true;
}

// Takes the volumes one after another, and in each the performances it lists. With
// rolandConversion on, a performance becomes a folder holding its patches as separate objects;
// with it off, it is translated whole. Unlike RolandReCur it has no catch, so an error thrown on
// the way ends the walk and reaches the caller.
int32_t TranslateRolandDisk(const std::string& devicePath, std::string& dest, int64_t recordLocation,
                            int32_t sourceKind, int32_t target, const RolandOptions& options, Asker& asker,
                            const RolandImageTranslator& translate) {
  StatusWindow status(asker);
  const BlockReader read = DeviceBlockReader(asker, devicePath);
  CRolandDiskLocations loc;
  loc.Init(read);
  RolandExtractRun run;
  if (!KeepsAlreadyRead(target)) run.alreadyRead = {-1};
  const bool patchesApart = options.rolandConversion;
  const int32_t volumes = loc.DiskType == 1 ? loc.VOL_AMT : 1;
  std::vector<int32_t> list;
  if (sourceKind == kS700VolumeCode) {
    // The volume whose record lies at the location (two volume records share a block).
    list.push_back(loc.DiskType == 1 ? static_cast<int32_t>((recordLocation - loc.VOL_START) / 256) : 0);
  } else {
    for (int32_t v = 0; v < volumes; ++v) list.push_back(v);
  }
  // Shared by the volumes of the run: a performance listed in two of them is written just under
  // the first.
  std::vector<bool> translated(static_cast<size_t>(loc.PRF_AMT), false);
  for (int32_t v : list) {
    if (v < 0 || v >= std::max(volumes, 1)) continue;
    std::string name = "Sound Disk";
    ByteBuffer volume(256);
    if (loc.DiskType == 1) {
      const ByteBuffer entry = read((loc.VOL_DIR_START + loc.DirLen * v) / kBlockSize, 1).Slice((loc.VOL_DIR_START + loc.DirLen * v) % kBlockSize, 32);
      if (entry[16] != kKindVolume) continue;
      name = GetRolandName(entry, 0);
      const int64_t at = loc.VOL_START + 256LL * v;
      volume = read(at / kBlockSize, 1).Slice(at % kBlockSize, 256);
    } else {
      // A disk without a volume table gets a made-up volume that lists its performances from 0,
      // with -1 past the last; up to 64 fit.
      for (int k = 0; k < 64; ++k) PutIntLE(volume, 32 + 2 * k, k < loc.PRF_AMT ? k : -1);
    }
    SetStatusText(asker, "Found Volume \"" + name + "\"; writing directory...");
    Pause(500, options);
    const std::string volumeFolder = Child(dest, MakeLegalName(name));
    for (int k = 0; k < 64; ++k) {
      const int32_t p = GetIntLE(volume, 32 + 2 * k);
      if (p < 0 || p >= loc.PRF_AMT || translated[static_cast<size_t>(p)]) continue;
      translated[static_cast<size_t>(p)] = true;
      const int64_t prfAt = loc.RecordLocation(kKindPerformance, p);
      const ByteBuffer entry = read(loc.EntryLocation(kKindPerformance, p) / kBlockSize, 1)
                                   .Slice(loc.EntryLocation(kKindPerformance, p) % kBlockSize, loc.DirLen);
      const std::string perfName = GetRolandName(entry, 0);
      if (loc.DiskType == 1 ? entry[16] != kKindPerformance : entry[0] == 0) continue;
      // False means stop the walk. A cancelled read stops without a question, a failed one asks,
      // and a finished one looks at the cancel button; on a "yes" the walk moves to the next
      // object.
      auto one = [&](int32_t kind, int64_t location, const std::string& into) -> bool {
        ByteBuffer image;
        int64_t l = location;
        const int32_t r = ReadRoland(devicePath, image, devicePath + "\\" + perfName, l, kind, run.alreadyRead, nullptr,
                                     options, asker);
        if (r == kRolandReadCancelled) return false;
        if (r != kRolandReadDone) return AskContinue(asker, "Error reading Roland disk. Do you want to continue translating?");
        if (TranslateImage(image, into, target, run, asker, translate) != 2)
          return AskContinue(asker, "Do you want to continue translating this Roland disk?");
        SetStatusText(asker, "Translated \"" + GetRolandName(image, 0) + "\"...");
        SetStatusPercent(asker, 100);
        Pause(1000, options);
        return !CheckCancelPressed(asker);
      };
      if (patchesApart) {
        SetStatusText(asker, "Found Performance \"" + perfName + "\"in \"" + name + "\\\"; writing directory...");
        Pause(1000, options);
        const std::string perfFolder = Child(volumeFolder, MakeLegalName(perfName));
        // Two blocks are read because a record may begin inside a block and run into the next.
        ByteBuffer rec = read(prfAt / kBlockSize, 2).Slice(prfAt % kBlockSize, std::min(loc.PRF_SIZE, 512));
        if (rec.size() < 512) continue;  // a floppy performance names its patches otherwise
        for (int part = 0; part < 32; ++part) {
          const int32_t patch = GetIntLE(rec, 256 + 2 * part);
          if (patch < 0 || patch >= loc.PAT_AMT) continue;
          if (!one(kS700PatchCode, loc.RecordLocation(kKindPatch, patch), perfFolder)) return 1;
        }
      } else if (!one(kS700PerformanceCode, prfAt, volumeFolder)) {
        return 1;
      }
    }
  }
  return 2;
}

// A whole disk into the Fantom: one archive number for the run, moved on by the output object when an
// archive fills (see CurrentArchiveRun); the run's state is put back when the walk ends.
struct ArchiveBatch {
  explicit ArchiveBatch(bool on) : saved(CurrentArchiveRun()) {
    CurrentArchiveRun().active = on;
    CurrentArchiveRun().number.clear();
  }
  ~ArchiveBatch() { CurrentArchiveRun() = saved; }
  FantomArchiveRun saved;
};

namespace {

// An error in one object's step of a disk translation: logged, and the user decides whether the walk goes on
// with the next object.
bool ContinueAfterError(const Error& e, Asker& asker) {
  WriteLog("RolandReCur Error " + std::to_string(e.number()) + "; Last Error: " + std::to_string(e.systemError()) +
           "; Description: " + e.description());
  return AskContinue(asker, "An error occurred. Do you want to continue translating?");
}

}  // namespace

// Picks one of three walks. A sample-file target takes the samples alone. Otherwise the
// performances come first, unless only patches are wanted, and then the patches that the
// performance walk has not marked as used. A source of kS700PerformancesFolder ends after the
// performances. The user's refusal to continue, or a cancel, gives 1.
int32_t RolandReCur(const std::string& devicePath, std::string& dest, int32_t sourceKind, int32_t target,
                    const RolandOptions& options, Asker& asker, const RolandImageTranslator& translate) {
  StatusWindow status(asker);
  const ArchiveBatch batch(IsFantomCode(target));
  const BlockReader read = DeviceBlockReader(asker, devicePath);
  CRolandDiskLocations loc;
  loc.Init(read);
  bool patchesOnly = sourceKind == kS700PatchesFolder;
  if (sourceKind == 0) patchesOnly = options.rolandConversion;
  RolandExtractRun run;
  run.alreadyRead.assign(static_cast<size_t>(loc.SMP_AMT), 0);
  // A dest that begins with "{" or a digit is used as it stands, as is the one for ft::kFantom;
  // otherwise a folder named after the disk is made in it, so "C:\Out" gets one.
  if (!(dest.size() > 1 && (dest[0] == '{' || (dest[0] >= '0' && dest[0] <= '9'))) && target != ft::kFantom)
    dest = Child(dest, MakeLegalName(xutil::RTrim(loc.DiskName)));
  const bool instrument = IsInstrumentTargetType(target);

  if (IsSampleFile(target)) {
    run.alreadyRead = {-1};
    // Marks both halves of a pair, so that the right sample is not written again when the loop
    // reaches it.
    std::vector<bool> done(static_cast<size_t>(loc.SMP_AMT), false);
    const ByteBuffer dir = read(loc.SMP_DIR_START / kBlockSize, loc.SMP_DIR_LEN / kBlockSize);
    auto present = [&](int32_t i) {
      const int64_t e = static_cast<int64_t>(loc.DirLen) * i;
      return loc.DiskType == 1 ? dir[e + 16] == kKindSample : dir[e] != 0;
    };
    // The try block is the loop's body, so an error costs this one sample and, if the user agrees,
    // the loop continues with the next. The two loops further down are built the same way.
    for (int32_t i = 0; i < loc.SMP_AMT; ++i) try {
      if (done[static_cast<size_t>(i)] || !present(i)) continue;
      done[static_cast<size_t>(i)] = true;
      ByteBuffer image;
      int64_t l = loc.RecordLocation(kKindSample, i);
      if (ReadRoland(devicePath, image, "", l, kS700SampleCode, run.alreadyRead, nullptr, options, asker) !=
          kRolandReadDone) {
        if (!AskContinue(asker, "Error reading Roland disk. Do you want to continue translating?")) return 1;
        continue;
      }
      const std::string name = dir.Slice(static_cast<int64_t>(loc.DirLen) * i, 16).ToString();
      // Names are 16 bytes with the side in the last two: "STRINGS C3    -L" pairs with the entry
      // that has the same first 14 characters, padding included, and ends in "-R".
      if ((target == ft::kWav || target == ft::kAif) && name.substr(14, 2) == "-L") {
        const std::string partner = name.substr(0, 14) + "-R";
        for (int32_t j = 0; j < loc.SMP_AMT; ++j) {
          if (done[static_cast<size_t>(j)] || !present(j)) continue;
          if (dir.Slice(static_cast<int64_t>(loc.DirLen) * j, 16).ToString() != partner) continue;
          // Marked before the read: if that fails, the left sample goes out alone and the right is
          // not tried later.
          done[static_cast<size_t>(j)] = true;
          ByteBuffer right;
          int64_t rl = loc.RecordLocation(kKindSample, j);
          if (ReadRoland(devicePath, right, "", rl, kS700SampleCode, run.alreadyRead, nullptr, options, asker) !=
              kRolandReadDone)
            break;
          // One image of the two: the right sample's entry and record second, its data after the left's.
          const RolandImageLayout a = ReadRolandImageLayout(image), b = ReadRolandImageLayout(right);
          image.Write(a.SampleEntry(1), right.View(b.SampleEntry(0), 32));
          image.Write(a.SampleRecord(1), right.View(b.SampleRecord(0), 48));
          image[14] = ' ', image[15] = ' ';
          // The right data starts where the image ends now, so this must come before the append.
          // Only the part after the right image's head is added, as its entry and record have been
          // merged already.
          PutIntLE(image, a.SampleEntry(1) + 28, static_cast<int64_t>(image.size()) / kS700UnitBytes);
          PutIntLE(image, rimg::kSmpCount, 2);
          image.append(right.View(b.headLength, static_cast<int64_t>(right.size()) - b.headLength));
          break;
        }
      }
      std::string d = dest;
      if (TranslateImage(image, d, target, run, asker, translate) != 2 &&
          !AskContinue(asker, "Do you want to continue translating this Roland disk?"))
        return 1;
      if (CheckCancelPressed(asker)) return 1;
    } catch (const Error& e) {
      if (!ContinueAfterError(e, asker)) return 1;
    }
    return 2;
  }

  // Stays all false when the performances are skipped, so then no patch is held back from the
  // patch walk.
  std::vector<bool> used(static_cast<size_t>(loc.PAT_AMT), false);
  auto entryOf = [&](uint8_t kind, int32_t n) {
    const int64_t at = loc.EntryLocation(kind, n);
    return read(at / kBlockSize, 1).Slice(at % kBlockSize, loc.DirLen);
  };
  if (!patchesOnly) {
    for (int32_t k = 0; k < loc.PRF_AMT; ++k) try {
      const ByteBuffer e = entryOf(kKindPerformance, k);
      if (loc.DiskType == 1 ? e[16] != kKindPerformance : e[0] == 0) continue;
      const std::string name = GetRolandName(e, 0);
      // Skipped before its parts are marked, so the patches of such a performance remain for the
      // patch walk.
      if (!AllowRolandObjectName(name, options)) continue;
      const int64_t at = loc.RecordLocation(kKindPerformance, k);
      // Part numbers are read in this layout just on DiskType 1; on other disks no patch is marked
      // and the patch walk goes through them all.
      if (loc.DiskType == 1) {
        const ByteBuffer rec = read(at / kBlockSize, 1);
        for (int part = 0; part < 32; ++part) {
          const int32_t p = GetIntLE(rec, 256 + 2 * part);
          if (p >= 0 && p < loc.PAT_AMT) used[static_cast<size_t>(p)] = true;
        }
      }
      if (instrument) run.alreadyRead = {};
      ByteBuffer image;
      int64_t l = at;
      const int32_t r = ReadRoland(devicePath, image, devicePath + "\\" + name, l, kS700PerformanceCode, run.alreadyRead,
                                   nullptr, options, asker);
      if (r == kRolandReadCancelled) return 1;
      if (r != kRolandReadDone) {
        if (!AskContinue(asker, "Error reading Roland Performance \"" + name + "\". Do you want to continue translating?"))
          return 1;
        continue;
      }
      std::string d = dest;
      int32_t t = TranslateImage(image, d, target, run, asker, translate);
      if (t == 4) t = TranslateImage(image, d, target, run, asker, translate);  // a new archive was begun: once more there
      if (t != 2 && !AskContinue(asker, "Do you want to continue translating this Roland disk?")) return 1;
      if (CheckCancelPressed(asker)) return 1;
    } catch (const Error& err) {
      if (!ContinueAfterError(err, asker)) return 1;
    }
  }
  if (sourceKind == kS700PerformancesFolder) return 2;
  for (int32_t j = 0; j < loc.PAT_AMT; ++j) try {
    if (used[static_cast<size_t>(j)]) continue;
    const ByteBuffer e = entryOf(kKindPatch, j);
    if (loc.DiskType == 1 ? e[16] != kKindPatch : e[0] == 0) continue;
    const std::string name = GetRolandName(e, 0);
    if (!AllowRolandObjectName(name, options)) continue;
    // For instrument targets other than ft::kTritonInstrument the list carries over from one patch
    // to the next; for the rest it starts empty each time.
    if (!instrument || target == ft::kTritonInstrument) run.alreadyRead = {};
    ByteBuffer image;
    int64_t l = loc.RecordLocation(kKindPatch, j);
    const int32_t r = ReadRoland(devicePath, image, devicePath + "\\" + name, l, kS700PatchCode, run.alreadyRead, nullptr,
                                 options, asker);
    if (r == kRolandReadCancelled) return 1;
    if (r != kRolandReadDone) {
      if (!AskContinue(asker, "Error reading Roland Patch \"" + name + "\". Do you want to continue translating?")) return 1;
      continue;
    }
    if (!instrument) continue;
    std::string d = dest;
    // A full card or archive (result 4) has begun a new one: the patch is tried there once more.
    int32_t t = TranslateImage(image, d, target, run, asker, translate);
    if (t == 4) t = TranslateImage(image, d, target, run, asker, translate);
    if (t != 2 && !AskContinue(asker, "Do you want to continue translating this Roland disk?")) return 1;
    if (CheckCancelPressed(asker)) return 1;
  } catch (const Error& err) {
    if (!ContinueAfterError(err, asker)) return 1;
  }
  return 2;
}

bool CompressRolandPerformance(const ByteBuffer& image, RolandPartTable& parts, std::vector<int32_t>& order,
                               int32_t performance, int32_t target) {
  return CompressRolandPerformance(image, parts, order, performance, target, RolandOptions::Current());
}

// Sorts the parts of a performance by channel. Patches of switched-on parts that share a channel
// go into the table as a group and the result is true; the others go into order, first those alone
// on a channel, then the remaining parts in sequence. An image with no performance to group, or
// with preventPerfCompress set, lists its patches 0, 1, 2 and on and gives false.
bool CompressRolandPerformance(const ByteBuffer& image, RolandPartTable& parts, std::vector<int32_t>& order,
                               int32_t performance, int32_t target, const RolandOptions& options) {
  (void)target;
  for (auto& row : parts) row.fill(0);
  order.clear();
  const RolandImageLayout l = ReadRolandImageLayout(image);
  if (image[16] == kKindPatch || options.preventPerfCompress || l.performances == 0) {
    for (int32_t p = 0; p < l.patches; ++p) order.push_back(p);
    return false;
  }
  const int64_t rec = GetLE(image, rimg::kPrfRec, 4) * 512LL + 512LL * performance;
  image.Check(rec, 512);
  parts[0].fill(-1);
  bool grouped = false;
  size_t at = 0;
  auto add = [&](int32_t p) {
    if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
  };
  std::vector<int32_t> inTable;
  for (int ch = 0; ch < 16; ++ch) {
    std::vector<int> on;
    for (int k = 0; k < 32; ++k) {
      // Two channels share a byte, the even part in the low half: part 5 is the high half of byte
      // 50.
      const int channel = (k % 2 == 0) ? (image[rec + 48 + k / 2] & 0x0F) : (image[rec + 48 + k / 2] >> 4);
      if ((image[rec + 64 + k] & 0x80) && GetIntLE(image, rec + 256 + 2 * k) != -1 && channel == ch) on.push_back(k);
    }
    if (on.size() == 1) add(GetIntLE(image, rec + 256 + 2 * on[0]));
    if (on.size() >= 2) {
      grouped = true;
      for (int k : on) {
        if (at >= 47) break;
        parts[0][at] = GetIntLE(image, rec + 256 + 2 * k);
        parts[1][at] = image[rec + 96 + k];
        parts[2][at] = image[rec + 128 + k];
        inTable.push_back(parts[0][at]);
        ++at;
      }
    }
    // Each channel closes with -1, even one without a group. Patches 3 and 7 on channel 0 and
    // nothing on channel 1 give 3, 7, -1, -1. With 32 parts and 16 channels, 48 columns are
    // enough.
    if (at < 48) parts[0][at++] = -1;
  }
  // Picks up the patches not yet listed, such as those of parts switched off; patches already in a
  // group are left out, and add drops duplicates.
  for (int k = 0; k < 32; ++k) {
    const int32_t p = GetIntLE(image, rec + 256 + 2 * k);
    if (p == -1) continue;
    if (grouped && std::find(inTable.begin(), inTable.end(), p) != inTable.end()) continue;
    add(p);
  }
  return grouped;
}

// Adds a heading, a rule of 42 dashes and a tab-indented line for each performance or, for other
// images, each patch. groupIndex counts from 0 and is printed from 1. With no directory (dir 0)
// the heading stands alone.
void AppendRolandGroupReport(const ByteBuffer& image, const std::string& groupName, std::string& report,
                             int32_t groupIndex) {
  const RolandImageLayout l = ReadRolandImageLayout(image);
  // Each group's block follows a blank line, so that the report still begins with its own first line.
  report += "\r\n" + groupName + " Group " + std::to_string(groupIndex + 1) + "\r\n" + std::string(42, '-') + "\r\n";
  const bool perf = image[16] == kKindPerformance;
  const int32_t n = perf ? l.performances : l.patches;
  const int64_t dir = perf ? l.prfDir : l.patDir;
  for (int32_t i = 0; i < n && dir; ++i) report += "\t" + BytesToText(image, dir + 32LL * i, 16) + "\r\n";
}

}  // namespace velunor::roland
