// The shared extraction steps: name table, extensions and name limits, Fantom numbering, overwrite mode,
// bank targets, the extractor table and the failure boxes.
#include "samples/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>

#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/settings.h"
#include "samples/sample_options.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/version.h"
#include "samples/extract_util.h"
#include "samples/fantom_run.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/single.h"
#include "samples/soundfont_head.h"

namespace velunor {

namespace fs = std::filesystem;

// ---- xutil ----------------------------------------------------------------------------------------------
namespace xutil {
// Strips spaces only, so tabs and line ends stay; a string of nothing but spaces gives an empty
// one.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}
std::string RTrim(std::string_view s) {
  size_t b = s.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(0, b + 1));
}
std::string Upper(std::string_view s) {
  std::string o(s);
  for (auto& c : o) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return o;
}
std::string Lower(std::string_view s) {
  std::string o(s);
  for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}
// Keeps exactly the last digits characters of the zero-prefixed number: ZeroPad(7, 3) is "007",
// but ZeroPad(12345, 4) is "2345", so callers must keep n within the width. A negative n counts as
// 0.
std::string ZeroPad(int64_t n, int digits) {
  std::string t = std::string(static_cast<size_t>(digits), '0') + std::to_string(n < 0 ? 0 : n);
  return t.substr(t.size() - static_cast<size_t>(digits));
}
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == Lower(tail);
}
std::string CutNul(std::string_view s) {
  size_t z = s.find('\0');
  return std::string(z == std::string_view::npos ? s : s.substr(0, z));
}
// Truncates (1 of 3 gives 33) and gives 0 for an empty or negative total, which also keeps the
// division from dividing by zero.
int Percent(int64_t done, int64_t total) {
  return total <= 0 ? 0 : static_cast<int>(done * 100 / total);
}
// The slash stays on the result, so FolderOf(p) + FileNameOf(p) is p again; a path without a slash
// has an empty folder.
std::string FolderOf(std::string_view path) {
  size_t s = path.find_last_of('/');
  return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s + 1));
}
std::string FileNameOf(std::string_view path) {
  size_t s = path.find_last_of('/');
  return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}
// Cuts at the last dot only ("a.b.wav" gives "a.b"); a name whose only dot comes first, such as
// ".wav", is kept whole.
std::string StemOf(std::string_view path) {
  std::string n = FileNameOf(path);
  size_t d = n.find_last_of('.');
  return d == std::string::npos || d == 0 ? n : n.substr(0, d);
}
}  // namespace xutil

using namespace xutil;

// ---- Registry -----------------------------------------------------------------------------------------
namespace {
// The map is built on the first call, so it is ready for a registration however early in the
// program that runs.
std::map<int32_t, ExtractorEntry>& Table() {
  static std::map<int32_t, ExtractorEntry> t;
  return t;
}
}  // namespace

// Stores the run wrapped in the step that syncs the destination. Registering a source type again
// replaces its entry, and an entry that FindExtractor returned earlier then shows the new content.
void RegisterExtractor(int32_t sourceType, std::string name, ExtractorFn run) {
  // A run for an end product writes no file that names its samples: it ends by making them durable (also
  // when it stops early, for the files it wrote). A translation leaves that to the file that names them.
  ExtractorFn durable = [run = std::move(run)](Asker& asker, const ExtractSource& source, int32_t mode,
                                               std::string& dest, SampleNameTable& table, int32_t& target,
                                               const ExtractOptions& opts) {
    int32_t result = 0;
    try {
      result = run(asker, source, mode, dest, table, target, opts);
    } catch (...) {
      if (mode != 2) {
        // The sync has its own handler, because an Error leaving it here would take the place of
        // the one that stopped the run. It is only logged, and the first exception goes on to the
        // caller.
        try {
          SyncFolderFileSystem(dest);
        } catch (const Error& e) {
          WriteLog("The files written to " + dest + " could not be made durable: " + e.description());
        }
      }
      throw;
    }
    // After a complete run a failed sync is not caught: the caller sees the Error instead of the
    // result. dest is read only now, so a folder that the run itself put into dest is the one
    // synced.
    if (mode != 2) SyncFolderFileSystem(dest);
    return result;
  };
  Table()[sourceType] = ExtractorEntry{sourceType, std::move(name), std::move(durable)};
}

// Null for an unregistered type. The pointer leads into the map, whose entries do not move when
// others are added, so it stays good across later registrations.
const ExtractorEntry* FindExtractor(int32_t sourceType) {
  auto it = Table().find(sourceType);
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<int32_t> RegisteredExtractorTypes() {
  std::vector<int32_t> out;
  for (auto& [k, v] : Table()) out.push_back(k);
  return out;
}

// ---- Targets ------------------------------------------------------------------------------------------
bool IsBankSampleTarget(int32_t target) { return InSet(target, TypeSet::kBankSampleTarget); }

// A target without an extension of its own is written as ".wav"; the result is never empty.
std::string FileTypeExtensionOf(int32_t target) {
  std::string e = Lower(FileTypeExtension(target));
  return e.empty() ? std::string(".wav") : e;
}

// The first match wins, so the order of the tests is part of the rule: the bank formats come
// before the code, code 6 before the temporary files, and those before the remaining single-sample
// formats. progress may be null when only the extension is wanted.
std::string TargetSampleExtension(const ExtractOptions& opts, int32_t target, std::string* progress) {
  const int32_t code = opts.isText ? 3 : opts.code();
  const bool temp = !opts.isText && (opts.value & xopt::kTempFiles);
  auto ret = [&](const char* ext, const char* text) {
    if (progress) *progress = text;
    return std::string(ext);
  };
  if (target == ft::kSampleTankSample) return ret(".stw", " to SampleTank sample format...");
  if (target == ft::kEmulatorXBank) return ret(".ebl", " to Emu Emulator X format...");
  if (target == ft::kEosFile) return ret(".eos", " to Emu EOS format...");
  if (target == ft::kEsiBank) return ret(".esi", " to Emu E3/ESi format...");
  if (target == ft::kSoundFont) return ret(".sf2", " to SoundFont format...");
  if (IsKurzweilFile(target)) return ret(".krz", " to Kurzweil format...");
  if (code == 6) return ret(".wav", " to Roland XV-5080 format...");
  if (temp && target == ft::kAif) return ret(".aif", " to AIFF format...");
  if (temp && target == ft::kWav) return ret(".wav", "...");
  // Reached only for targets other than AIFF and WAV. Standing above the tests below, it gives a
  // Triton, Pulsar or Fusion target ".tmp" during a run with temporary files instead of its own
  // extension.
  if (temp) return ret(".tmp", "...");
  if (target == ft::kTritonSample) return ret(".ksf", " to Korg Triton format...");
  if (target == ft::kPulsarSample) return ret(".s", " to Pulsar sample format...");
  if (target == ft::kFusionSample) return ret(".afs", " to Alesis Fusion sample format...");
  if (target == ft::kAif) return ret(".aif", " to AIFF format...");
  return ret(".wav", "...");
}

void GetTargetSampleExtension(Asker& asker, const std::string& sourceName, const ExtractOptions& opts,
                              int32_t target, std::string& ext) {
  std::string progress;
  ext = TargetSampleExtension(opts, target, &progress);
  ShowStatus(asker, 1, "Extracting Samples from \"" + sourceName + "\"" + progress);
}

// The longest name in characters, 0 when none of the rules sets a limit. Earlier tests override
// later ones: code 4 gives 20 even for a Triton target, which otherwise has 16, and an Emulator X
// bank has 32 before the general Emu test is reached.
int32_t GetSampleNameLimit(int32_t target, int32_t code, bool macLengths) {
  if (target == ft::kEmulatorXBank || target == ft::kFusionSample) return 32;
  if (target == ft::kSoundFont || code == 4) return 20;
  if (target == ft::kAkaiS3000Image || target == ft::kAkaiS1000Image || target == ft::kAkaiS3000Program ||
      target == ft::kAkaiS1000Program || target == ft::kPulsarSample)
    return 12;
  if (code == 6 || target == ft::kTritonSample || code == 8 || IsEmuFile(target)) return 16;
  if (macLengths) return 27;
  return 0;
}

// Text options always give 128. Otherwise only codes 3, 4 and 7 depend on the forceExsUnique
// setting, which is read anew at each call; the other codes give 9.
int32_t GetOverwriteMode(const ExtractOptions& opts) {
  if (opts.isText) return 128;
  const int32_t code = opts.code();
  if (code == 3 || code == 4 || code == 7) return CurrentOptions<SampleOptions>().forceExsUnique ? 128 : 9;
  return 9;
}

// Joins a name from sample data to the destination, or throws when the result would not be an
// entry below that folder. The check works on the text of the path alone, so neither the folder
// nor the file has to exist.
std::string SafeChildPath(const std::string& dest, const std::string& name) {
  std::string legal = MakeLegalName(name);
  // The trimmed copy serves the test only: names of nothing but spaces or dots, such as "..", are
  // refused, while the path returned keeps the outer spaces of the legal name.
  std::string t = Trim(legal);
  if (t.empty() || t.find_first_not_of('.') == std::string::npos || legal.find('/') != std::string::npos)
    throw Error(err::kBadFormat, "the name \"" + name + "\" cannot be a file name", "SafeChildPath");
  std::string folder = WithSlash(dest);
  fs::path full = fs::path(folder + legal).lexically_normal();
  fs::path base = fs::path(folder).lexically_normal();
  auto rel = full.lexically_relative(base);
  if (rel.empty() || *rel.begin() == "..")
    throw Error(err::kBadFormat, "the name \"" + name + "\" leaves the destination folder", "SafeChildPath");
  return folder + legal;
}

// Settles the sample's name first and its path second, since the named path is built from the
// shortened, unique name. name, record.Name and ext are set for every target; path is left alone
// for a bank target, whose samples share one file. The result is the answer of the target-file
// check, or kWrite for a bank.
int32_t BuildTargetSampleName(Asker& asker, std::string& path, std::string& name, const std::string& dest,
                              const std::string& bankName, int32_t target, int32_t checkMode, int32_t code,
                              bool macLengths, bool stereoName, SampleInfo& record, int32_t& counter,
                              std::string& ext, UsedNames& used, int32_t* lastAnswer) {
  const int32_t limit = GetSampleNameLimit(target, code, macLengths);
  if (record.Channels == 2 && stereoName) {
    // With 12-character names the side mark belongs in the last two columns, so a short name is
    // filled up first: "KICK" becomes "KICK      -L". A name above ten characters gets the mark
    // directly, and ShortenUniqueName brings it back to the limit.
    if (limit == 12 && name.size() <= 10) name.resize(10, ' ');
    name += "-L";
  }
  ShortenUniqueName(name, used, limit);
  record.Name = name;
  ext = FileTypeExtensionOf(target);
  const std::string folder = WithSlash(dest);
  int32_t answer = tfc::kWrite;
  int32_t localLast = 0;
  // With a caller's variable the last answer carries over from sample to sample; without one each
  // call starts from 0.
  int32_t& last = lastAnswer ? *lastAnswer : localLast;
  if (IsBankSampleTarget(target)) return tfc::kWrite;
  if (code == 6) {
    // Numbered names ignore the sample's name: counter holds the last number used, so 0 gives
    // "0001". It advances before the check, so a number is used up whatever the answer is.
    path = folder + ZeroPad(counter + 1, 4) + ext;
    ++counter;
    return ClaimTargetFile(asker, path, ext, checkMode, last);
  }
  if (code == 10) {
    path = folder + FantomSampleName(counter + 1) + ext;
    // A stereo sample takes two numbers: from counter 4 it is written as smpl0005 and leaves
    // counter at 6, so the next file is smpl0007. A record with 0 channels still takes one.
    counter += std::max<int32_t>(1, record.Channels);
    return ClaimTargetFile(asker, path, ext, checkMode, last);
  }
  if (target == ft::kEmulatorXBank) {
    path = SafeChildPath(folder, bankName + "SL" + ZeroPad(counter + 1, 3) + ext);
    ++counter;
    return ClaimTargetFile(asker, path, ext, checkMode, last);
  }
  // Unlike the numbered paths above, this one goes to ClaimTargetFile without its extension, which
  // is passed beside it. Codes 2 and 8 use their own check mode in place of the caller's.
  path = SafeChildPath(folder, name);
  answer = ClaimTargetFile(asker, path, ext, (code == 2 || code == 8) ? 1408 : checkMode, last);
  return answer;
}

std::string FantomSampleName(int32_t n) { return "smpl" + ZeroPad(n, 4); }

// Returns 0 for a name that is not a Fantom sample file. The length of 12 is "smpl", four digits
// and the extension; case does not matter, so "SMPL0012.WAV" gives 12. The digits are checked
// before std::stoi, which throws on text that is no number.
int32_t FantomSampleFileNumber(const std::string& name) {
  if (name.size() != 12) return 0;
  const std::string lower = LowerAscii(name);
  if (lower.compare(0, 4, "smpl") != 0 || (lower.compare(8, 4, ".wav") != 0 && lower.compare(8, 4, ".aif") != 0))
    return 0;
  if (!std::all_of(lower.begin() + 4, lower.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return std::stoi(lower.substr(4, 4));
}

namespace {

// True when a sample file of one of the numbers from..to of the folder exists (one look-up a number: the
// writers of a run make .wav files).
bool AnyFantomSampleFile(const std::string& folder, int32_t from, int32_t to) {
  for (int32_t n = from; n <= to; ++n)
    if (FileExists(WithSlash(folder) + FantomSampleName(n) + ".wav")) return true;
  return false;
}

}  // namespace

// Sets number to the highest number in use, not to the next free one; FantomSampleNumbers::Take
// adds the one.
void GetNextFantomSampleNumber(const std::string& folder, int32_t& number, int32_t code, const FantomIndex& index) {
  number = 0;
  // Only the low byte of the code selects the Fantom numbering, so 266 (0x10A) counts like 10; any
  // other code leaves number at 0.
  if ((code & 0xFF) != 10) return;
  // Every number in use counts, wherever it stands: each file's (a stereo file's two), and each that the
  // card's .svd names (its file may have gone). Numbers are never reused from a gap, so a new file can
  // never take a number that an earlier translation's sample or key entry still holds.
  const std::string f = WithSlash(folder);
  int32_t highest = 0;
  std::string highestFile;
  std::error_code ec;
  // Errors go into ec instead of being thrown, so a folder that cannot be opened simply
  // contributes no files and the count goes on with the numbers the index names.
  for (fs::directory_iterator it(f, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int32_t n = FantomSampleFileNumber(name);
    if (n <= highest) continue;
    // Only a name that would raise the maximum is looked up on the disk. A link whose target is
    // gone does not count as a file here.
    std::error_code e2;
    if (!it->exists(e2)) continue;
    highest = n;
    highestFile = f + name;
  }
  if (highest > 0) {
    // Only the highest file's second number can lie above the others.
    SampleInfo r;
    // A stereo file 12 also holds 13. For a lower file the second number is at most the highest
    // one already, so its header need not be read.
    if (GetWAVInfo(highestFile, r) && r.Channels == 2) ++highest;
  }
  // The list is indexed by sample number and searched from its top down to the highest file: with
  // files up to 12 and entry 17 set, the loop stops at 17. Both the callback and its result may be
  // absent.
  if (index.NamedSamples)
    if (const auto named = index.NamedSamples(folder))
      for (int32_t n = static_cast<int32_t>(named->size()) - 1; n > highest; --n)
        if ((*named)[static_cast<size_t>(n)]) {
          highest = n;
          break;
        }
  number = std::min<int32_t>(highest, 9999);
}

// The -1 marks the folder as not yet counted, so the next Take scans it; numbers of the former
// folder have no effect on the new one.
void FantomSampleNumbers::SetFolder(std::string folder) {
  folder_ = std::move(folder);
  last_ = -1;
  floor_ = 0;
}

// Hands out the first of one or two consecutive numbers: with last_ at 6, a stereo sample gets 7
// and last_ becomes 8. The full scan runs on the first call and again only when a file already
// stands on a number about to be given.
int32_t FantomSampleNumbers::Take(int32_t channels) {
  const int32_t width = std::max<int32_t>(1, channels);
  if (last_ < 0) {
    GetNextFantomSampleNumber(folder_, last_, 10, index_);
  } else if (AnyFantomSampleFile(folder_, last_ + 1, last_ + width)) {
    // Another writer has used numbers since: count again, keeping the ones this run took.
    int32_t counted = 0;
    GetNextFantomSampleNumber(folder_, counted, 10, index_);
    // The larger value wins because numbers already handed out may not have a file yet, and a
    // plain recount would give them out twice.
    last_ = std::max(last_, counted);
  }
  last_ = std::max(last_, floor_);
  const int32_t number = last_ + 1;
  last_ += width;
  return number;
}

// Takes the first free number, so gaps are filled, unlike in the Fantom numbering. When all 999
// names exist the result is empty and number is unchanged.
std::string GetNextEblSampleName(const std::string& folder, const std::string& prefix, int32_t& number) {
  for (int32_t n = 1; n <= 999; ++n) {
    std::string p = WithSlash(folder) + prefix + "SL" + ZeroPad(n, 3) + ".ebl";
    if (!FileExists(p)) {
      number = n;
      return p;
    }
  }
  return {};
}

// The last character must be L on one side and R on the other; the one before it is not compared,
// so "Kick-L" and "Kick R" are a pair. The rest must match without regard to case.
bool IsStereoPairName(std::string_view a, std::string_view b) {
  if (a.size() < 2 || b.size() < 2) return false;
  if (Lower(a.substr(0, a.size() - 2)) != Lower(b.substr(0, b.size() - 2))) return false;
  char x = static_cast<char>(std::toupper(static_cast<unsigned char>(a.back())));
  char y = static_cast<char>(std::toupper(static_cast<unsigned char>(b.back())));
  return (x == 'L' && y == 'R') || (x == 'R' && y == 'L');
}

// ---- Bank targets ---------------------------------------------------------------------------------------
void OpenBankTarget(const std::string& dest, BankTarget& bank, SampleNameTable& table, int32_t target) {
  // The reset comes before the target test, so for a target that is no bank the record is left
  // inactive and CloseBankTarget has nothing to do.
  bank = BankTarget{};
  if (!IsBankSampleTarget(target)) return;
  bank.active = true;
  // Entries (0, 0) and (0, 1) of the table bring the bank's name and its source name. Each is read
  // and then blanked, so it is not taken for a sample name later.
  bank.name = table.Get(0, 0);
  bank.path =
      SafeChildPath(dest, (bank.name.empty() ? std::string("Bank") : bank.name) +
                              (target == ft::kSampleTankSample ? std::string(".stw") : FileTypeExtensionOf(target)));
  table.Set(0, 0, "");
  bank.sourceName = table.Get(0, 1);
  table.Set(0, 1, "");
  // The samples collect in a ".part" file beside the target; the real path receives the bank only
  // when CloseBankTarget puts the finished file in place. An old part file is removed first, and a
  // missing one is no error.
  bank.tempPath = bank.path + ".part";
  fs::remove(bank.tempPath);
  bank.file = GetFreeFileNumber();
  if (bank.file == 0) throw Error(err::kTooManyFiles, "Too many files", "OpenBankTarget");
  OpenFileNumber(bank.file, bank.tempPath, FileMode::ReadWrite);
  if (target == ft::kSoundFont) bank.headerLength = WriteSoundFontHeader(bank.file, bank.name);
}

void CloseBankTarget(BankTarget& bank, bool abandon) {
  if (!bank.active || bank.file == 0) return;
  CloseFileNumber(bank.file);
  // Clearing the number before the file is moved makes a second call do nothing, also when putting
  // the file in place throws. The file is closed by then in both outcomes, kept or abandoned.
  bank.file = 0;
  std::error_code ec;
  if (abandon) {
    fs::remove(bank.tempPath, ec);
    return;
  }
  PutTemporaryFileInPlace(bank.tempPath, bank.path, "OpenBankTarget");
}

void WriteBankHeaders(const std::string& dest, const ByteBuffer& headers) {
  sfio::ReplaceFile(WithSlash(dest) + kBankHeadersFile, headers.span());
}

// A failed conversion is logged and not passed on. The source is deleted only after the MP3
// exists, and path changes last, so after a failed conversion it still names the original sample.
void ConvertSampleToMP3(Asker& asker, std::string& path, bool flag) {
  if (!flag || path.empty()) return;
  try {
    std::string mp3 = ConvertSingleFile(asker, path, ft::kMp3);
    DeleteFiles(path);
    path = mp3;
  } catch (const Error& e) {
    WriteLog("ConvertSampleToMP3: " + e.description());
  }
}

void DeleteFileList(const std::vector<std::string>& files) {
  for (const auto& f : files)
    if (!f.empty()) DeleteFiles(f);
}

std::string SwitchSampleFileName(const std::string& sampleName, bool stereo, const std::string& ext) {
  std::string base = sampleName;
  // Only a stereo sample loses its side mark, before the name is trimmed: "Kick -L" gives "Kick "
  // and then "KICK". A mono sample that happens to end in "-L" keeps it.
  if (stereo && base.size() >= 2) {
    std::string tail = Upper(base.substr(base.size() - 2));
    if (tail == "-L" || tail == "-R" || tail == " L" || tail == " R") base.resize(base.size() - 2);
  }
  base = Upper(MakeLegalName(Trim(base)));
  // The sign selects the layout. With FORCE12 the widths leave room for the suffix within 12
  // characters: 9 + "-LR", 10 + "-R", or 12 without a side mark. A negative value goes to
  // PadToLength unchanged in every branch.
  const int n = HasCommandSwitch("FORCE12") ? 9 : -9;
  const bool s = HasCommandSwitch("S:", true);
  std::string file;
  // The switches are tried from the most specific down, so "S:-LR" wins over "S:-R", and any other
  // "S:" switch gives the shorter name without a suffix.
  if (stereo && s && HasCommandSwitch("S:-LR")) file = PadToLength(base, n) + "-LR";
  else if (stereo && s && HasCommandSwitch("S:-R")) file = PadToLength(base, n < 0 ? n : n + 1) + "-R";
  else if (stereo && s) file = PadToLength(base, n < 0 ? n : n + 1);
  else file = PadToLength(base, n < 0 ? n : n + 3);
  // Without an extension the filling at the end is dropped; with one it stays, since the extension
  // has to follow the full width.
  if (HasCommandSwitch("NOEXT")) return RTrim(file);
  return file + (HasCommandSwitch("EXT=UPPER") ? Upper(ext) : Lower(ext));
}

// ---- Safe output ------------------------------------------------------------------------------------------
SampleFileOutput::SampleFileOutput(std::string target) : target_(std::move(target)) {
  // A file there now has passed the target-file check (the user or the check mode agreed to replace it);
  // one that appears while this file is written is another's and is kept.
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link at the target does not count as a regular
  // file to replace.
  replaces_ = ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A new sample file of a translation into a Fantom folder is listed before it is made.
  if (!replaces_) NoteNewFantomSampleFile(target_);
  std::string folder = FolderOf(target_);
  // The temporary file lies in the target's own folder, so putting it in place need not cross file
  // systems. For "Kick.wav" its name starts with ".Kick.wav.".
  std::string pattern = folder + "." + FileNameOf(target_) + ".XXXXXX";
  // mkostemp writes the chosen name into its argument, which therefore has to be a writable buffer
  // with a closing NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) throw Error(errno == ENOSPC ? err::kDiskFull : err::kPathFileAccess,
                          "cannot create a file in " + folder, "SampleFileOutput", errno);
  temp_ = buf.data();
  file_ = GetFreeFileNumber();
  // The destructor does not run when a constructor throws, so the descriptor and the temporary
  // file are released by hand here.
  if (file_ == 0) {
    ::close(fd);
    ::unlink(temp_.c_str());
    throw Error(err::kTooManyFiles, "Too many files", "SampleFileOutput");
  }
  // The writers reach the file through its number: the descriptor mkstemp opened serves, not a second one.
  AdoptFileNumber(file_, fd);
}

// Without a completed Commit the temporary file is deleted and the target stays untouched; after a
// Commit that threw half way, file_ may already be 0 while the temporary file still has to go.
SampleFileOutput::~SampleFileOutput() {
  if (file_ != 0) CloseFileNumber(file_);
  if (!done_) ::unlink(temp_.c_str());
}

// The order matters: permissions, header and file facts need the open descriptor, then the file is
// closed and put in place, and only then is its header remembered under the target's name.
void SampleFileOutput::Commit() {
  int fd = FileDescriptor(file_);
  // mkstemp made the temporary file private; the sample file gets the ordinary permissions (a file it
  // replaces after all passes its own on when it is put in place).
  if (fd >= 0 && ::fchmod(fd, ReplacementFileMode(nullptr)) != 0)
    throw Error(err::kPathFileAccess, "cannot set the permissions of " + target_, "SampleFileOutput", errno);
  // The header stays known to the readers of the sample-file layer (sfio::LoadHead) without a new open.
  ByteBuffer head = std::move(head_);
  // When no header was handed over, it is read back from the start of the file. pread takes its
  // own offset and leaves the file position alone; a file shorter than kHeadSize gives a shorter
  // header and a failed read an empty one.
  if (fd >= 0 && head.empty()) {
    head = ByteBuffer(static_cast<size_t>(sfio::kHeadSize));
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    tail_ = sfio::WrittenTail{};
  }
  // The complete file's identity, for a layout kept whole: a later reader checks it is still this file.
  struct stat facts {};
  const bool whole = fd >= 0 && tail_.at >= 0 && ::fstat(fd, &facts) == 0;
  CloseFileNumber(file_);
  file_ = 0;
  // A new sample file is not flushed here: the file that names it syncs first (files.h, FileSync).
  sfio::ForgetHead(target_);
  if (replaces_) {
    // The old file's mode goes onto the temporary file before the exchange, so the new file never
    // appears with other permissions. When the old file has gone meanwhile, the ordinary mode set
    // above stays.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::chmod(temp_.c_str(), ReplacementFileMode(&st)) != 0)
      throw Error(err::kPathFileAccess, "cannot set the permissions of " + target_, "SampleFileOutput", errno);
    PutTemporaryFileInPlace(temp_, target_, "SampleFileOutput");
  } else {
    try {
      PutNewFileInPlace(temp_, target_, "SampleFileOutput");
    } catch (const Error& e) {
      // The name was noted in the constructor as a file to come. If another file took it
      // meanwhile, the note is withdrawn, because that file is not this run's; other failures
      // leave the note.
      if (e.number() == err::kFileExists) ForgetNewFantomSampleFile(target_);
      throw;
    }
  }
  if (whole) sfio::RememberWrittenFile(target_, head, std::move(tail_), facts);
  else if (!head.empty()) sfio::RememberHead(target_, head);
  // Set last, so that a throw anywhere above leaves the temporary file to the destructor.
  done_ = true;
}

// ---- Failures -------------------------------------------------------------------------------------------
namespace {

// The drive of a destination as the full-disk question names it: the mount point that holds a host
// folder (its first two characters named a drive letter, which a host path has not), else those two.
std::string DriveOfDestination(const std::string& dest) {
  if (dest.empty() || dest[0] != '/') return dest.substr(0, std::min<size_t>(2, dest.size()));
  // The destination may not exist yet, so the search starts at its nearest existing parent.
  fs::path p = fs::path(dest).lexically_normal();
  struct stat st {};
  while (::stat(p.c_str(), &st) != 0 && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  // Climbs while the parent is on the same device; the last folder before the device number
  // changes is the mount point. With a card mounted at /Volumes/Card, the folder
  // /Volumes/Card/Samples gives "/Volumes/Card".
  for (;;) {
    const fs::path up = p.parent_path();
    struct stat upSt {};
    if (up == p || up.empty() || ::stat(up.c_str(), &upSt) != 0 || upSt.st_dev != st.st_dev) break;
    p = up;
  }
  std::string text = p.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// Repeats the whole step after a full disk, so step must be able to start again from its
// beginning. Any other Error leaves at once, and so does the disk error itself when the user does
// not choose OK. The settings scope ends before the question is shown, so each attempt reads the
// settings afresh.
void RunWithDiskRetry(Asker& asker, const std::string& dest, const std::function<void()>& step) {
  for (;;) {
    try {
      // A sample file is written with one version of the settings (its options are read several times).
      SettingsReadScope oneVersion;
      step();
      return;
    } catch (const Error& e) {
      if (e.number() != err::kDiskFull) throw;
      int a = asker.Message("There is no more space available on your " + DriveOfDestination(dest) +
                                " drive. Please clear adequate space and then click OK to continue.",
                            kOKCancel | kCritical);
      if (a != kOK) throw;
    }
  }
}

void ShowExtractionError(Asker& asker, const Error& e, const std::string& sourceName, const std::string& ext) {
  WriteLog("Error # " + std::to_string(e.number()));
  WriteLog("Description: " + e.description(), true);
  asker.Message("There was an error converting \"" + sourceName + "\" to " + ext + " type files.\n\n" +
                    GetErrorReportText(sourceName) + "\n\nError: " + std::to_string(e.number()) +
                    "\nDescription: " + e.description(),
                kOKOnly | kCritical);
}

// ---- Sample data ------------------------------------------------------------------------------------------
void ConvertTo16Bit(ByteBuffer& data, SampleInfo& r, bool bigEndian, bool unsigned8) {
  // Integer 16-bit data returns untouched, still in its own byte order, as does a record whose
  // width is unknown (0).
  if ((r.Bits == 16 && !r.FloatData) || r.Bits == 0) return;
  // Widths round up to whole bytes: 12 bits take 2, 20 and 24 bits take 3. An incomplete sample at
  // the end of the data is dropped by the division below.
  const int n = (r.Bits + 7) / 8;
  const int64_t count = static_cast<int64_t>(data.size()) / n;
  ByteBuffer out(static_cast<size_t>(count * 2));
  for (int64_t i = 0; i < count; ++i) {
    const int64_t p = i * n;
    int32_t v;
    if (r.FloatData && (n == 4 || n == 8)) {
      // Full scale is +-1.0; louder values clip, NaN is silence.
      uint64_t bits = 0;
      // Collects the bytes from the most significant down in either byte order, so the bit pattern
      // can be copied into a float or double on any host.
      for (int k = 0; k < n; ++k) bits = (bits << 8) | data[bigEndian ? p + k : p + n - 1 - k];
      double x;
      if (n == 4) {
        const uint32_t b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        x = f;
      } else {
        std::memcpy(&x, &bits, 8);
      }
      // 0.5 gives 16384 and -1.0 gives -32768, while 1.0 scales to 32768 and is clamped to 32767.
      // Both the NaN test and the clamp must precede the cast, since converting a value outside
      // int32_t is undefined.
      v = std::isnan(x) ? 0 : static_cast<int32_t>(std::clamp(std::nearbyint(x * 32768.0), -32768.0, 32767.0));
    } else if (n == 1) {
      // Unsigned bytes are centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512. Signed
      // bytes are only scaled.
      v = unsigned8 ? (static_cast<int32_t>(data[p]) - 128) * 256 : static_cast<int8_t>(data[p]) * 256;
    } else {
      // The top two bytes of the sample are its 16-bit value (truncation toward minus infinity of the
      // scaled value, which keeps 0x7FFFFF -> 32767 and -0x800000 -> -32768).
      const int64_t hi = bigEndian ? p : p + n - 1;
      const int64_t lo = bigEndian ? p + 1 : p + n - 2;
      v = static_cast<int16_t>((data[hi] << 8) | data[lo]);
    }
    // The result keeps the byte order of the input, so the caller goes on with the same bigEndian
    // value.
    if (bigEndian) PutIntBE(out, i * 2, v);
    else PutIntLE(out, i * 2, v);
  }
  data = std::move(out);
  // The record must describe the new data from here on; a second call then returns at the first
  // test. Stereo gives a frame size of 4, and 0 channels count as one.
  r.Bits = 16;
  r.FloatData = false;
  r.FrameSize = 2 * std::max<int32_t>(1, r.Channels);
  r.DataSize = static_cast<int32_t>(data.size());
}

}  // namespace velunor
