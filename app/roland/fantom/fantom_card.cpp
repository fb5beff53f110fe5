/*
 * Prepares Fantom cards, keeps numbered archives of them in a host folder, and moves a card's
 * contents either way. An archive is a set of matching names, Snd/fansNNNN.svd, Snd/fansNNNN.txt
 * and smplNNNN, and most helpers here turn one of these names into another. Both transfers stage
 * complete copies first and rename them into place afterwards, so a failed copy leaves the
 * destination's existing files alone. The sample numbers an .svd refers to are read from its image
 * and cached, and FantomNumbering hands that lookup to other code as callbacks. Card access goes
 * through CardStore, so folders and images take the same path.
 */
#include "roland/fantom/fantom_card.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "samples/fileio.h"

namespace velunor::roland {

namespace fkey = rec::fantom_key;
namespace fs = std::filesystem;

namespace {

// Both work folders lie on the card itself, so the final steps of WriteArchiveToCard are renames
// within one store rather than copies.
constexpr const char* kStagingFolder = "Roland/VlStage";
constexpr const char* kSetAsideFolder = "Roland/VlOld";

bool IsSampleFileName(const std::string& name) {
  const std::string ext = GetExtension(name);
  return ext == ".wav" || ext == ".aif";
}

// The child of folder whose name equals name without regard to case (the stored spelling), else folder/name.
fs::path FindChild(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(folder / name, ec)) return folder / name;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (EqualNoCase(e.path().filename().string(), name)) return e.path();
  return folder / name;
}

// The names of the .wav and .aif files of a store folder.
std::vector<std::string> SampleFilesOf(CardStore& store, const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : store.List(folder))
    if (!e.folder && IsSampleFileName(e.name)) names.push_back(e.name);
  // Sorted because a directory listing comes in no set order; copies and failure messages then
  // follow the names.
  std::sort(names.begin(), names.end());
  return names;
}

void AnnounceFolder(CardStore& card, const std::string& rel) {
  // An image has no host path for its folders, so the cast fails there and nothing is announced.
  if (auto* folder = dynamic_cast<FolderCardStore*>(&card)) AddNewFileToExplorer(folder->HostPath(rel).string(), true);
}

std::string JoinFailures(const std::vector<std::string>& failures) {
  std::string s;
  // The line break comes before each entry, so the result can follow directly after a heading that
  // ends in ":".
  for (const auto& f : failures) s += "\n" + f;
  return s;
}

// The path without a trailing '/' (the root stays "/").
fs::path WithoutTrailingSlash(const fs::path& p) {
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool HasFolderNoCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // The error_code forms of the constructor and increment are used so that an unreadable folder
  // ends the search with false instead of throwing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && EqualNoCase(it->path().filename().string(), name)) return true;
  return false;
}

}  // namespace

bool IsFantomCardRoot(const fs::path& folder) {
  // Without this, the parent_path of "/media/card/" would be "/media/card" itself, and the device
  // comparison below would compare the folder with itself.
  const fs::path f = WithoutTrailingSlash(folder);
  if (f == "/") return true;
  struct stat self {}, parent {};
  // A folder on another device than its parent is where a volume is mounted. For a relative name
  // such as "CARD" the parent path is empty and its stat fails, so the decision falls to the
  // folder names below.
  if (::stat(f.c_str(), &self) == 0 && ::stat(f.parent_path().c_str(), &parent) == 0 && self.st_dev != parent.st_dev)
    return true;  // a mount point: a card in a reader
  // Both folders are required; "Roland" alone could be an ordinary folder.
  return HasFolderNoCase(f, "Roland") && HasFolderNoCase(f, "Tmp");
}

bool IsFantomCardDestination(const fs::path& destination) {
  const fs::path d = WithoutTrailingSlash(destination);
  // For an .svd path the file name alone decides: "fans.svd" is a card's file, "fans0012.svd" an
  // archive's.
  if (EqualNoCase(d.extension().string(), ".svd")) return EqualNoCase(d.filename().string(), "fans.svd");
  // A folder counts when it is <root>/Roland/Snd, so two levels are taken off to reach the root
  // that is tested.
  return EqualNoCase(d.filename().string(), "Snd") && EqualNoCase(d.parent_path().filename().string(), "Roland") &&
         IsFantomCardRoot(d.parent_path().parent_path());
}

const std::vector<std::string>& FantomCardFolders() {
  // Parents stand before their children, and must stay so: MakeFolder creates one level, so
  // "Roland/Seq" has to exist before "Roland/Seq/Sng".
  static const std::vector<std::string> folders{"Roland",      "Tmp",         "Roland/Pnl",
                                                "Roland/Seq",  "Roland/Seq/Sng", "Roland/Smpl",
                                                "Roland/Snd",  "Tmp/AUDIO_IMPORT", "Tmp/Bmp"};
  return folders;
}

// Adds what is missing and leaves existing items as they are. A blank card gives 10 (nine folders
// and the .svd), a complete one 0. Once a step fails the result is -1, even if other items were
// created.
int FormatFantomCard(Asker& asker, CardStore& card) {
  int created = 0;
  bool failed = false;
  for (std::string folder : FantomCardFolders()) {
    while (!folder.empty() && folder.back() == '.') folder.pop_back();
    // The step stands to the right of "|=", which does not short-circuit, so later folders are
    // still tried after a failure.
    failed |= !GuardStep(asker, "FormatFantomCard", [&] {
      if (card.Exists(folder)) return;
      card.MakeFolder(folder);
      AnnounceFolder(card, folder);
      ++created;
    });
  }
  // This comes after the folders because the file needs its parent folder to exist.
  failed |= !GuardStep(asker, "FormatFantomCard", [&] {
    if (card.Exists(kFantomCardSvd)) return;
    ByteBuffer image;
    BuildEmptySvdImage(image, kFileTypeFantom);
    card.WriteFile(kFantomCardSvd, image);
    ++created;
  });
  return failed ? -1 : created;
}

int FormatFantomCard(Asker& asker, const fs::path& cardRoot) {
  auto store = OpenCardStore(asker, cardRoot);
  return FormatFantomCard(asker, *store);
}

std::string ArchiveFileName(int number, const std::string& extension) {
  return "fans" + FourDigits(number) + extension;
}

std::string ArchiveSampleFolderName(int number) { return "smpl" + FourDigits(number); }

// Returns 0 for "no archive number". "fans0012.svd" gives 12; "fans.svd" is long enough but has
// "." at index 4, so it gives 0. Text after the eighth character is not looked at, so a caller
// that cares must test the length itself.
int ArchiveNumberOfSvd(const std::string& svdName) {
  if (svdName.size() < 8 || !EqualNoCase(svdName.substr(0, 4), "fans")) return 0;
  int n = 0;
  for (int i = 4; i < 8; ++i) {
    // The cast is needed because isdigit is undefined for negative values, which a plain char may
    // hold for bytes above 127.
    if (!std::isdigit(static_cast<unsigned char>(svdName[i]))) return 0;
    n = n * 10 + (svdName[i] - '0');
  }
  return n;
}

fs::path FantomArchiveRoot(const RolandOptions& options) {
  // A folder set in the options wins; the data folder is the fallback.
  if (!options.fantomArchiveFolder.empty()) return fs::path(options.fantomArchiveFolder);
  return DataFolder() / "Archive";
}

fs::path FantomArchiveRoot() { return FantomArchiveRoot(RolandOptions::Current()); }

void EnsureArchiveRoot(const fs::path& root) {
  std::error_code ec;
  // create_directories reports no error when the folder exists already, so this can run before
  // each archive.
  fs::create_directories(root, ec);
  if (ec) throw Error(ErrorNumberFor(ec.value()), "cannot create the archive folder " + root.string(), "EnsureArchiveRoot");
  // FindChild accepts another spelling, so an existing "SND" is used rather than a second folder
  // made beside it.
  const fs::path snd = FindChild(root, "Snd");
  if (!fs::exists(snd, ec)) {
    fs::create_directory(snd, ec);
    if (ec) throw Error(ErrorNumberFor(ec.value()), "cannot create the folder " + snd.string(), "EnsureArchiveRoot");
  }
}

// Gives the lowest free number, so gaps are filled: with fans0001.svd and fans0003.svd present the
// result is 2. Just the .svd names count, compared in lower case. A missing folder gives 1, and 0
// means that 1 to 9999 are taken.
int NextArchiveNumber(const fs::path& sndFolder) {
  std::set<std::string> present;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(sndFolder, ec)) present.insert(LowerAscii(e.path().filename().string()));
  for (int i = 1; i <= 9999; ++i)
    if (!present.count(ArchiveFileName(i, ".svd"))) return i;
  return 0;
}

// The .txt name files drive the list: an .svd without one is not shown. The .svd and sample paths
// are worked out from the number and not checked, so a user of an entry has to test that they
// exist.
std::vector<FantomArchive> ListFantomArchives(Asker& asker, const fs::path& root) {
  std::vector<FantomArchive> out;
  const fs::path snd = FindChild(root, "Snd");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(snd, ec)) {
    const std::string name = e.path().filename().string();
    // Twelve is the length of "fans0012.txt"; the test shuts out longer names that
    // ArchiveNumberOfSvd would still accept.
    if (name.size() != 12 || !EqualNoCase(GetExtension(name), ".txt")) continue;
    const int number = ArchiveNumberOfSvd(name);
    if (number < 1) continue;
    FantomArchive a;
    a.number = number;
    a.name = ReadTextFile(asker, e.path().string());
    a.svd = FindChild(snd, ArchiveFileName(number, ".svd"));
    a.samples = FindChild(root, ArchiveSampleFolderName(number));
    out.push_back(std::move(a));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

// Goes up two levels from the file: X/Snd/fans0012.svd leads to X/smpl0012, and X/Snd/fans.svd,
// like other names without a number, to X/smpl.
fs::path SampleFolderOfSvd(const fs::path& svd) {
  const int number = ArchiveNumberOfSvd(svd.filename().string());
  const fs::path above = svd.parent_path().parent_path();
  return FindChild(above, number > 0 ? ArchiveSampleFolderName(number) : "smpl");
}

fs::path SampleFolderOfDestination(const fs::path& sndFolder, int archiveNumber) {
  fs::path folder = sndFolder;
  // A path written with a final "/" has an empty filename, and its parent_path just drops the
  // slash. Without this step the sample folder would be looked for inside Snd instead of beside
  // it.
  if (folder.filename().empty()) folder = folder.parent_path();
  return FindChild(folder.parent_path(), archiveNumber > 0 ? ArchiveSampleFolderName(archiveNumber) : "smpl");
}

// The result is indexed by sample number, hence 10001 entries for 1 to 10000, with entry 0 unused.
// An image of another size gives all false, the same as an image that names nothing, so a caller
// that must tell them apart checks the size first.
std::vector<bool> FantomSampleNumbersNamed(const ByteBuffer& image) {
  std::vector<bool> named(10001, false);
  // The loops below read at offsets computed for the full image, so this size test has to come
  // before them.
  if (image.size() != static_cast<size_t>(kFantomImageSize)) return named;
  auto mark = [&](int32_t n) {
    // Zero, negative and too large numbers are dropped here, which also keeps the index within the
    // vector.
    if (n > 0 && n <= 10000) named[static_cast<size_t>(n)] = true;
  };
  for (int M = 0; M < kFantomMultisampleCount; ++M) {
    const int64_t rec = FantomMultisampleOffset(image, M);
    for (int k = 0; k < kFantomMultisampleKeyCount; ++k) {
      const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
      // In a multisample, key entries of kind 3 alone contribute sample numbers; the test is the
      // reverse of the one for patch tones below, where 3 is skipped.
      if (static_cast<int32_t>(rec::Get(image, e, fkey::kKind)) != 3) continue;
      mark(static_cast<int32_t>(rec::Get(image, e, fkey::kLeftSample)));
      mark(static_cast<int32_t>(rec::Get(image, e, fkey::kRightSample)));
    }
  }
  for (int P = 0; P < kFantomPatchCount; ++P)
    for (int T = 0; T < 4; ++T) {
      const int64_t tone = FantomPatchOffset(image, P) + kFantomToneOffset + kFantomToneSize * T;
      const int kind = GetSvdParam(image, tone, 72);
      if (kind != 0 && kind != 3) mark(GetSvdParam(image, tone, 74)), mark(GetSvdParam(image, tone, 75));
    }
  for (int K = 0; K < kFantomRhythmCount; ++K)
    for (int note = kFantomFirstRhythmNote; note <= kFantomLastRhythmNote; ++note) {
      const int64_t key = FantomRhythmKeyBase(FantomRhythmOffset(image, K), note);
      for (int W = 0; W < 4; ++W) {
        // Parameter numbers advance by 19 for each W: W = 1 reads the kind at 152 and the samples
        // at 154 and 155, and W = 3 reads 190, 192 and 193.
        const int kind = W < 3 ? 133 + 19 * W : 190, left = W < 3 ? 135 + 19 * W : 192;
        if (GetSvdParam(image, key, kind) != 0) mark(GetSvdParam(image, key, left)), mark(GetSvdParam(image, key, left + 1));
      }
    }
  return named;
}

// The way back from SampleFolderOfSvd: X/smpl0012 leads to X/Snd/fans0012.svd and X/smpl to
// X/Snd/fans.svd. Another name, such as "smpl12", gives an empty path, which callers take as "no
// .svd belongs here".
fs::path SvdOfSampleFolder(const fs::path& sampleFolder) {
  // Normalising first resolves "." and ".." in the text of the path, so that the last component is
  // the folder's real name.
  fs::path folder = sampleFolder.lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  const std::string name = LowerAscii(folder.filename().string());
  std::string svd;
  if (name == "smpl") {
    svd = "fans.svd";
  } else if (name.size() == 8 && name.starts_with("smpl") &&
             std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    svd = "fans" + name.substr(4) + ".svd";
  } else {
    return {};
  }
  return FindChild(FindChild(folder.parent_path(), "Snd"), svd);
}

// Keeps "unknown" apart from "nothing named": nullopt means the numbers could not be determined,
// while a vector of false values means that no sample number is in use.
std::optional<std::vector<bool>> SampleNumbersNamedFor(const fs::path& sampleFolder) {
  const fs::path svd = SvdOfSampleFolder(sampleFolder);
  if (svd.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(svd.c_str(), &st) != 0) {
    // errno is read straight after stat, before another call can change it. Just a missing file
    // means an empty list; other errors, such as a denied access, stay unknown.
    if (errno == ENOENT) return std::vector<bool>(10001, false);  // no .svd: nothing is named yet
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  // One .svd is read again only when it changed: a run asks before every new sample file.
  struct Known {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    std::vector<bool> named;
  };
  static std::map<std::string, Known> known;
  const std::string key = svd.string();
  if (auto it = known.find(key); it != known.end()) {
    const Known& k = it->second;
    // Device and inode are compared as well because a file replaced by renaming keeps its path,
    // and often its size, but is another inode.
    if (k.dev == st.st_dev && k.ino == st.st_ino && k.size == st.st_size && k.mtime.tv_sec == st.st_mtim.tv_sec &&
        k.mtime.tv_nsec == st.st_mtim.tv_nsec)
      return k.named;
  }
  ByteBuffer image;
  try {
    image = sfio::LoadWhole(svd);
  } catch (const Error& e) {
    WriteLog("The sample numbers of " + key + " could not be read: " + e.description());
    // Failures are not stored in known, so the next call tries the file again.
    return std::nullopt;
  }
  if (image.size() != static_cast<size_t>(kFantomImageSize)) {
    WriteLog("The sample numbers of " + key + " are unknown: it is no Fantom .svd of the usual size");
    return std::nullopt;
  }
  std::vector<bool> named = FantomSampleNumbersNamed(image);
  // The stamp kept is the one from the stat before the load. If the file changes in between, the
  // next stat differs and the image is read again.
  known[key] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, named};
  return named;
}

FantomIndex FantomNumbering() {
  FantomIndex index;
  // The callbacks capture nothing, so the index can outlive this call. IndexOf yields an empty
  // string for a folder that has no matching .svd.
  index.NamedSamples = [](const std::string& folder) { return SampleNumbersNamedFor(folder); };
  index.IndexOf = [](const std::string& folder) { return SvdOfSampleFolder(folder).string(); };
  return index;
}

std::string WriteArchiveNameFile(const fs::path& sndFolder, int number, const std::string& masterName,
                                 const RolandOptions& options, Asker& asker) {
  const fs::path file = FindChild(sndFolder, ArchiveFileName(number, ".txt"));
  std::error_code ec;
  // An existing name file is kept and its text returned, so adding to an archive neither asks
  // again nor renames it.
  if (fs::exists(file, ec)) return ReadTextFile(asker, file.string());
  std::string name;
  if (options.fantomCustomArchiveName) {
    const auto answer = asker.Input("Please enter the name of this Fantom Archive...", "Name Fantom Archive",
                                    masterName + "; #" + FourDigits(number));
    if (answer) name = *answer;
  }
  // Covers three cases: custom names switched off, the question dismissed, and an empty answer.
  if (name.empty()) name = "Archive #" + FourDigits(number);
  ReplaceFileAtomically(file, ByteBuffer::FromString(name));
  return name;
}

uint64_t SampleFolderBytes(const fs::path& folder) {
  uint64_t sum = 0;
  std::error_code ec;
  // Counts the folder's own sample files without going into subfolders; a missing folder gives 0.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && IsSampleFileName(e.path().filename().string())) sum += e.file_size(ec);
  return sum;
}

bool ArchiveWouldOverflow(const fs::path& sampleFolder, uint64_t incomingBytes) {
  // Reaching kFantomArchiveLimit exactly is still allowed; one byte more is not.
  return SampleFolderBytes(sampleFolder) + incomingBytes > kFantomArchiveLimit;
}

// Returns the new archive's number, or nullopt when the user gives up the naming. That can happen
// just before staging begins, so no archive files have been written by then.
std::optional<int> WriteCardToArchive(CardStore& card, const fs::path& root, Asker& asker) {
  EnsureArchiveRoot(root);
  const fs::path snd = FindChild(root, "Snd");
  const int number = NextArchiveNumber(snd);
  if (number == 0)
    throw Error(err::kFileExists, "Every archive number from 0001 to 9999 is in use; no archive was written.",
                "WriteCardToArchive");
  // Looked up before the name is asked for, so the user is not questioned about a card that cannot
  // be archived.
  const auto cardSvd = card.Find(kFantomCardSvd);
  if (!cardSvd)
    throw Error(err::kFileNotFound, "The card holds no " + card.Describe(kFantomCardSvd) + ".", "WriteCardToArchive");

  // The name: at most 32 characters, not used by another archive.
  std::set<std::string> used;
  for (const auto& a : ListFantomArchives(asker, root)) used.insert(LowerAscii(a.name));
  std::string name = "Archive #" + FourDigits(number);
  std::string lastRefused;
  for (;;) {
    const auto answer =
        asker.Input("Please enter a unique name for this archive (32 characters at most):", "Name Fantom Archive", name);
    if (!answer || answer->empty()) return std::nullopt;
    // The cut comes before the comparison, so two names that differ only after the 32nd character
    // count as the same. The shortened text also becomes the next suggestion.
    name = answer->substr(0, 32);
    if (!used.count(LowerAscii(name))) break;
    if (name == lastRefused) return std::nullopt;  // the same name again: give up rather than ask forever
    lastRefused = name;
    asker.Message("The name \"" + name + "\" is used by another archive. Please choose another one.",
                  kOKOnly | kExclamation);
  }

  // Assemble the archive in a private staging folder of the archive root.
  std::string stagingTemplate = (root / ".staging-XXXXXX").string();
  if (!mkdtemp(stagingTemplate.data()))
    throw Error(ErrorNumberFor(errno), "cannot create a staging folder in " + root.string(), "WriteCardToArchive");
  const fs::path staging = stagingTemplate;
  // The destructor removes the staging folder on every way out, thrown errors included. After a
  // success the files have already been moved out of it.
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{staging};

  std::vector<std::string> failures;
  const fs::path stagedSvd = staging / ArchiveFileName(number, ".svd");
  const fs::path stagedSamples = staging / ArchiveSampleFolderName(number);
  fs::create_directory(stagedSamples);
  try {
    card.CopyOut(*cardSvd, stagedSvd);
  } catch (const Error& e) {
    // Errors are gathered instead of ending the copy, so that one message can name all the files
    // that failed.
    failures.push_back(card.Describe(*cardSvd) + ": " + e.description());
  }
  const auto cardSamples = card.Find(kFantomCardSamples);
  // A card without a sample folder is still archived, with an empty sample folder.
  if (cardSamples) {
    for (const std::string& f : SampleFilesOf(card, *cardSamples)) {
      try {
        card.CopyOut(JoinRel(*cardSamples, f), stagedSamples / f);
      } catch (const Error& e) {
        failures.push_back(card.Describe(JoinRel(*cardSamples, f)) + ": " + e.description());
      }
    }
  }
  if (!failures.empty())
    throw Error(err::kDeviceIO, "The card was not written to the archive; these files could not be copied:" +
                                    JoinFailures(failures), "WriteCardToArchive");

  // Move the complete archive into place; the name file comes last, so that the archive is listed only
  // when it is whole.
  std::error_code ec;
  const fs::path samples = root / ArchiveSampleFolderName(number);
  // The number was chosen by .svd names alone, so a sample folder with this number may exist. An
  // empty one is removed to make way; one that holds something stops the write.
  const fs::path existing = FindChild(root, ArchiveSampleFolderName(number));
  if (fs::exists(existing, ec)) {
    if (!fs::is_directory(existing, ec) || !fs::is_empty(existing, ec))
      throw Error(err::kFileExists, existing.string() + " exists already and holds files; no archive was written.",
                  "WriteCardToArchive");
    fs::remove(existing, ec);
  }
  fs::rename(stagedSamples, samples, ec);
  if (ec) throw Error(ErrorNumberFor(ec.value()), "cannot move the samples to " + samples.string(), "WriteCardToArchive");
  fs::rename(stagedSvd, snd / ArchiveFileName(number, ".svd"), ec);
  if (ec) {
    std::error_code ignored;
    // Moves the samples back into staging, where cleanup removes them, so that no sample folder is
    // left without its .svd.
    fs::rename(samples, stagedSamples, ignored);
    throw Error(ErrorNumberFor(ec.value()), "cannot write " + (snd / ArchiveFileName(number, ".svd")).string(),
                "WriteCardToArchive");
  }
  ReplaceFileAtomically(snd / ArchiveFileName(number, ".txt"), ByteBuffer::FromString(name));
  return number;
}

void WriteArchiveToCard(const FantomArchive& archive, CardStore& card) {
  std::error_code ec;
  // Tested before the first change to the card.
  if (!fs::is_regular_file(archive.svd, ec))
    throw Error(err::kFileNotFound, "The archive file " + archive.svd.string() + " does not exist.", "WriteArchiveToCard");
  for (const std::string& folder : FantomCardFolders())
    if (!card.Exists(folder)) card.MakeFolder(folder);

  // Stage the archive's files on the card; a leftover staging folder of an interrupted run is ours.
  card.Remove(kStagingFolder);
  card.Remove(kSetAsideFolder);
  card.MakeFolder(kStagingFolder);
  const std::string stagedSamples = JoinRel(kStagingFolder, "Smpl");
  card.MakeFolder(stagedSamples);
  std::vector<std::string> failures;
  try {
    card.CopyIn(archive.svd, JoinRel(kStagingFolder, "fans.svd"));
  } catch (const Error& e) {
    failures.push_back(archive.svd.string() + ": " + e.description());
  }
  std::vector<std::string> newSamples;
  for (const auto& e : fs::directory_iterator(archive.samples, ec)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file(ec) || !IsSampleFileName(name)) continue;
    try {
      card.CopyIn(e.path(), JoinRel(stagedSamples, name));
      // Noted after the copy has succeeded, so the list holds just the names that are really in
      // the staging folder.
      newSamples.push_back(name);
    } catch (const Error& err) {
      failures.push_back(e.path().string() + ": " + err.description());
    }
  }
  // Up to here the card's own .svd and samples have not been moved, so removing the staging folder
  // is enough to back out.
  if (!failures.empty()) {
    try {
      // A failure of this clean-up is swallowed so that it does not hide the list of files
      // reported below.
      card.Remove(kStagingFolder);
    } catch (const Error&) {
    }
    throw Error(err::kDeviceIO, "The card was left as it was; these files could not be copied to it:" +
                                    JoinFailures(failures), "WriteArchiveToCard");
  }

  // Swap: set the old files aside, move the new ones in, then drop the old ones.
  const std::string samplesFolder = card.Find(kFantomCardSamples).value_or(kFantomCardSamples);
  const std::string svd = card.Find(kFantomCardSvd).value_or(kFantomCardSvd);
  card.MakeFolder(kSetAsideFolder);
  // A pair is added after its rename has succeeded, so the way back touches just what was really
  // moved.
  std::vector<std::pair<std::string, std::string>> moved;  // (from, to), for the way back
  try {
    if (card.Exists(svd)) {
      // The .svd and the samples can share the set-aside folder: the sample list holds .wav and
      // .aif names, which cannot clash with "fans.svd".
      card.Rename(svd, JoinRel(kSetAsideFolder, "fans.svd"));
      moved.emplace_back(svd, JoinRel(kSetAsideFolder, "fans.svd"));
    }
    // The names are collected before the first rename, so moving files does not disturb the
    // listing. Files of other types stay in the sample folder.
    for (const std::string& f : SampleFilesOf(card, samplesFolder)) {
      card.Rename(JoinRel(samplesFolder, f), JoinRel(kSetAsideFolder, f));
      moved.emplace_back(JoinRel(samplesFolder, f), JoinRel(kSetAsideFolder, f));
    }
    // Rename refuses an existing target, so the old .svd must have been set aside before this
    // step.
    card.Rename(JoinRel(kStagingFolder, "fans.svd"), kFantomCardSvd);
    moved.emplace_back(JoinRel(kStagingFolder, "fans.svd"), kFantomCardSvd);
    for (const std::string& f : newSamples) {
      card.Rename(JoinRel(stagedSamples, f), JoinRel(samplesFolder, f));
      moved.emplace_back(JoinRel(stagedSamples, f), JoinRel(samplesFolder, f));
    }
  } catch (const Error& e) {
    // Put everything back where it was.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      try {
        // The pairs are undone last to first, since a new file has to leave its name before the
        // old one can return. After old and new .svd were moved, the new one goes back to staging
        // first, then the old one comes out of the set-aside folder.
        card.Rename(it->second, it->first);
      } catch (const Error&) {
        // One file that cannot go back is logged and the loop goes on, so the others are still
        // restored.
        WriteLog("Could not move " + card.Describe(it->second) + " back to " + card.Describe(it->first));
      }
    }
    throw Error(e.number(), "The archive was not written to the card: " + e.description(), "WriteArchiveToCard");
  }
  try {
    card.Remove(kSetAsideFolder);
    card.Remove(kStagingFolder);
  } catch (const Error& e) {
    // By now the new files are in place, so a failure here is logged and not thrown. The next run
    // removes what is left.
    WriteLog("Could not remove the card's work folders: " + e.description());
  }
}

std::optional<FantomArchive> ChooseFantomArchive(const fs::path& root, Asker& asker) {
  const auto archives = ListFantomArchives(asker, root);
  if (archives.empty()) {
    asker.Message("There are no Fantom archives in " + root.string() + ".", kOKOnly | kInformation);
    return std::nullopt;
  }
  Question choose;
  choose.kind = QuestionKind::ChooseList;
  choose.title = "Write Archive to Card";
  choose.text = "Choose the archive to write to the card:";
  // The items keep the order of archives, so the index answered is also the index of the archive,
  // even if two names are alike.
  for (const auto& a : archives) choose.items.push_back(a.name);
  choose.defaultIndex = 0;
  const int i = asker.Put(choose).index;
  // An index outside the list counts as no choice.
  if (i < 0 || i >= static_cast<int>(archives.size())) return std::nullopt;
  return archives[static_cast<size_t>(i)];
}

}  // namespace velunor::roland
