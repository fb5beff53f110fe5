// Writing the output files: the Fantom .svd with level-matched sample copies, and the XV-5080 .svd with its
// finished and compacted Sample/Smpl_prm.svp. Every file is replaced atomically. The new sample files are
// renamed into place without flushes of their own; before the files that name them are written, one sync of
// the file system makes them durable, and those files are flushed before their renames.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <string_view>
#include <unordered_map>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/filetype_codes.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/fantom/card_store.h"
#include "roland/fantom/fantom_card.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "roland/svd/svp_file.h"
#include "samples/fileio.h"
#include "samples/reader.h"

namespace velunor::roland {

namespace fkey = rec::fantom_key;
namespace fs = std::filesystem;

namespace {

std::string Xv(int32_t n) { return FourDigits(n) + ".wav"; }

// The 16-bit values of d[from, to) scaled in place, each truncated toward zero (a gain of 0..1 keeps it in
// range). One loop per byte order, so that each is a plain loop over fixed byte positions.
void ScaleSamples16(uint8_t* d, int64_t from, int64_t to, bool bigEndian, double gain) {
  auto scale = [gain](uint8_t high, uint8_t low) {
    const int32_t v = static_cast<int16_t>((high << 8) | low);
    return static_cast<uint16_t>(static_cast<int32_t>(v * gain));  // the conversion truncates
  };
  if (bigEndian) {
    for (int64_t p = from; p + 1 < to; p += 2) {
      const uint16_t s = scale(d[p], d[p + 1]);
      d[p] = static_cast<uint8_t>(s >> 8);
      d[p + 1] = static_cast<uint8_t>(s);
    }
  } else {
    int64_t p = from;
    if constexpr (std::endian::native == std::endian::little) {
      // Blocks of eight values as the machine's own 16-bit numbers (a loop the compiler turns into vector
      // code), the rest one by one below.
      for (; p + 16 <= to; p += 16) {
        int16_t v[8];
        std::memcpy(v, d + p, sizeof v);
        for (int16_t& x : v) x = static_cast<int16_t>(static_cast<int32_t>(x * gain));
        std::memcpy(d + p, v, sizeof v);
      }
    }
    for (; p + 1 < to; p += 2) {
      const uint16_t s = scale(d[p + 1], d[p]);
      d[p + 1] = static_cast<uint8_t>(s >> 8);
      d[p] = static_cast<uint8_t>(s);
    }
  }
}

// The sample files of a compacted list: entry n (file n + 1) is kept when used[n], and a kept file moves
// down by the number of entries removed at or below it; the unused files go, except those handed on to the
// next image (which are not in this folder). Every destination is free by the time its file moves: it
// belonged to an unused entry (removed first) or to a kept one further down that moved already, so the
// files move once, in increasing order, within the open folder. A moving file that is missing is found
// before anything changes; a move that fails puts the earlier ones back.
// The first entries may have been linked into the folder at a handover under the numbers they keep here
// (linkedAs, one number per entry, -1 for a file handed on): those files are in place already, and the
// folder holds no file of theirs under their old numbers. Should the numbers not be those compacting
// gives, the files first go back to their own numbers.
void RenumberFiles(const fs::path& sample, const std::vector<bool>& used, const std::vector<int64_t>& removedAtOrBelow,
                   const std::vector<bool>& handedOnList, std::vector<int64_t> linkedAs) {
  const int64_t S = static_cast<int64_t>(used.size());
  auto renumbered = [&](int64_t n) {
    return n < S ? n - removedAtOrBelow[static_cast<size_t>(n)] : n;
  };
  if (!linkedAs.empty()) {
    bool agree = static_cast<int64_t>(linkedAs.size()) <= S;
    for (size_t n = 0; agree && n < linkedAs.size(); ++n)
      agree = used[n] ? linkedAs[n] == renumbered(static_cast<int64_t>(n)) : linkedAs[n] < 0;
    if (!agree) {
      // The highest first: the number each takes back belonged to a higher entry, which has moved already.
      for (size_t n = linkedAs.size(); n-- > 0;) {
        if (linkedAs[n] < 0 || linkedAs[n] == static_cast<int64_t>(n)) continue;
        const std::string at = Xv(static_cast<int32_t>(linkedAs[n] + 1)), own = Xv(static_cast<int32_t>(n + 1));
        std::error_code ec;
        fs::rename(sample / at, sample / own, ec);
        if (ec)
          throw Error(err::kDeviceIO, "cannot renumber the sample file " + (sample / at).string() + " to " +
                                          (sample / own).string() + ": " + ec.message(),
                      "WriteFiles");
      }
      linkedAs.clear();
    }
  }
  const auto linkedCount = static_cast<int64_t>(linkedAs.size());
  std::vector<std::pair<std::string, std::string>> moves;  // kept files that change number
  std::vector<std::string> inPlace;                        // kept files linked under their numbers
  for (int64_t n = 0; n < S; ++n) {
    if (!used[static_cast<size_t>(n)]) continue;
    const int64_t to = renumbered(n);
    if (n < linkedCount) inPlace.push_back(Xv(static_cast<int32_t>(to + 1)));
    else if (to != n) moves.emplace_back(Xv(static_cast<int32_t>(n + 1)), Xv(static_cast<int32_t>(to + 1)));
  }
  DIR* listing = ::opendir(sample.c_str());
  if (listing == nullptr) {
    const std::error_code ec(errno, std::generic_category());
    if (!moves.empty() || !inPlace.empty())
      throw Error(err::kDeviceIO, "cannot renumber the sample file " +
                                      (sample / (moves.empty() ? inPlace.front() : moves.front().first)).string() +
                                      ": " + ec.message(),
                  "WriteFiles");
    return;  // nothing to move, and no folder to remove files from
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
  const int dir = ::dirfd(listing);
  if (!moves.empty() || !inPlace.empty()) {
    std::unordered_set<std::string> present;
    while (const dirent* e = ::readdir(listing)) present.emplace(e->d_name);
    auto missing = [&](const std::string& name) {
      return Error(err::kDeviceIO, "cannot renumber the sample file " + (sample / name).string() + ": " +
                                       std::make_error_code(std::errc::no_such_file_or_directory).message(),
                   "WriteFiles");
    };
    for (const std::string& name : inPlace)
      if (!present.contains(name)) throw missing(name);
    for (const auto& [from, to] : moves)
      if (!present.contains(from)) throw missing(from);
  }
  // The unused files go (a failure leaves the file, as it did not matter before either). The linked
  // entries have no file under their old numbers.
  for (int64_t n = linkedCount; n < S; ++n) {
    const bool handedOn = static_cast<size_t>(n) < handedOnList.size() && handedOnList[static_cast<size_t>(n)];
    if (used[static_cast<size_t>(n)] || handedOn) continue;
    const std::string name = Xv(static_cast<int32_t>(n + 1));
    if (::unlinkat(dir, name.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
      ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);  // an empty folder of that name goes as well
  }
  for (size_t i = 0; i < moves.size(); ++i) {
    if (::renameat(dir, moves[i].first.c_str(), dir, moves[i].second.c_str()) == 0) continue;
    const std::error_code ec(errno, std::generic_category());
    for (size_t j = i; j-- > 0;) ::renameat(dir, moves[j].second.c_str(), dir, moves[j].first.c_str());
    throw Error(err::kDeviceIO, "cannot renumber the sample file " + (sample / moves[i].first).string() + " to " +
                                    (sample / moves[i].second).string() + ": " + ec.message(),
                "WriteFiles");
  }
}

}  // namespace

int32_t CXV::WriteFiles(const std::string& dirPath, const std::string& masterName) {
  if (writable_) {
    if (targetType_ == kCxvFantom) GuardStep(*asker_, "WriteFiles", [&] { WriteFantom(dirPath, masterName); });
    else if (targetType_ == kCxvXV5080) GuardStep(*asker_, "WriteFiles", [&] { WriteXV(dirPath, masterName); });
    else if (targetType_ == kCxvS700) GuardStep(*asker_, "WriteFiles", [&] { WriteS700(dirPath); });
  }
  DeleteTempFiles();
  return 2;
}

void CXV::WriteFantom(const std::string& dirPath, const std::string& masterName) {
  if (allPatches_.empty()) {
    // Every object was refused or rolled back: the destination stays as it was.
    WriteLog("Fantom output: nothing to write to " + dirPath);
    return;
  }
  const fs::path folder = FantomSampleFolder();
  if (mode_ != 3) {
    // Found once per write, when a level copy first needs them: the files handed over (normalised), and
    // the samples that tones and rhythm keys play directly (the copies below change only multisamples).
    std::optional<std::unordered_set<std::string>> handedOverFiles;
    std::optional<std::map<int32_t, int32_t>> directUses;
    // The key entries of the multisamples in use that play each sample number, counted once when a level
    // copy first needs them and kept up to date as keys move to copies.
    std::vector<int32_t> keyUses;
    bool keyUsesCounted = false;
    const auto countKeyUse = [&](int32_t s, int32_t by) {
      if (s <= 0) return;
      if (keyUses.size() <= static_cast<size_t>(s)) keyUses.resize(static_cast<size_t>(s) + 1, 0);
      keyUses[static_cast<size_t>(s)] += by;
    };
    const auto sampleUses = [&](int32_t s) {
      if (!keyUsesCounted) {
        keyUsesCounted = true;
        for (int m = 0; m < kFantomMultisampleCount; ++m) {
          if (!msUsed_[m]) continue;
          for (int k = 0; k < 128; ++k) countKeyUse(msKeyMaps_[m].left[k], 1), countKeyUse(msKeyMaps_[m].right[k], 1);
        }
      }
      const auto d = directUses->find(s);
      return (static_cast<size_t>(s) < keyUses.size() ? keyUses[static_cast<size_t>(s)] : 0) +
             (d == directUses->end() ? 0 : d->second);
    };
    const std::unordered_set<std::string> earlierCopies(runCopies_.begin(), runCopies_.end());
    std::unordered_set<std::string> levelCopies;
    // A sample that several key runs play at lower levels is the source of a copy for each: its bytes are
    // read once and kept (up to a bound) for the later copies. Nothing changes a source file during these
    // copies except a scale in place, which reads and writes through its own descriptor and drops the kept
    // bytes of that file.
    std::unordered_map<std::string, ByteBuffer> keptSources;
    size_t keptBytes = 0;
    constexpr size_t kKeptSourceLimit = size_t{16} << 20;
    ByteBuffer copyBytes;
    // The multisample each tone of the written patches plays (its parameter 74), read once.
    std::vector<std::pair<int64_t, int32_t>> toneMultisamples;
    for (int P : allPatches_) {
      const int64_t patch = FantomPatchOffset(svd_, P);
      for (int T = 0; T < 4; ++T) {
        const int64_t tone = patch + kFantomToneOffset + kFantomToneSize * T;
        toneMultisamples.emplace_back(tone, GetSvdParam(svd_, tone, 74));
      }
    }
    for (int M = 0; M < kFantomMultisampleCount; ++M) {
      if (!msUsed_[M] || msUsedAtLoad_[M]) continue;  // only the multisamples this object made
      MsKeyMap& km = msKeyMaps_[M];
      const int64_t rec = FantomMultisampleOffset(svd_, M);
      auto writeEntry = [&](int k) {
        const int64_t e = rec + kFantomMultisampleKeyOffset + kFantomMultisampleKeySize * k;
        rec::Put(svd_, e, fkey::kKind, 3);
        rec::Put(svd_, e, fkey::kLeftSample, km.left[k]);
        rec::Put(svd_, e, fkey::kRightSample, km.right[k]);
      };
      int32_t level = -97;
      for (int k = 0; k < 128; ++k) {
        writeEntry(k);
        if (km.left[k] > 0) level = std::max(level, km.level[k]);
      }
      if (level >= -96) {
        int prev = 0;
        for (int k = 0; k < 128;) {
          const int32_t s = km.left[k];
          if (s <= 0 || s == prev) {
            prev = s;
            ++k;
            continue;
          }
          prev = s;
          const int32_t c = km.level[k];
          const bool isCopy = static_cast<size_t>(s) < sampleGains_.size() && sampleGains_[s] != 0;
          if (c >= level || isCopy) {
            ++k;
            continue;
          }
          const double gain = (std::clamp(c, -96, 0) + 96) / 96.0;
          const fs::path source = folder / (FantomSampleName(s) + ".wav");
          // A sample file of this run that nothing but this key run plays takes the gain itself: a new
          // copy would leave it unnamed, to be deleted again. The run's copies qualify at any write; the
          // files the driver handed over only at the run's last write, when no later object can play them.
          int32_t runEnd = k;
          while (runEnd < 128 && km.left[runEnd] == s) ++runEnd;
          const bool ownCopy = earlierCopies.contains(source.string()) || levelCopies.contains(source.string());
          if (!returningObject_ && !handedOverFiles) {
            handedOverFiles.emplace();
            for (const WaveRow& r : waveTable_)
              if (!r.path.empty()) handedOverFiles->insert(LexicallyNormalText(r.path));
          }
          const bool handedOver = !returningObject_ && handedOverFiles->contains(LexicallyNormalText(source.native()));
          if ((ownCopy || handedOver) && !directUses) directUses = DirectSampleUses();
          const bool scaleInPlace = (ownCopy || handedOver) && sampleUses(s) == runEnd - k;
          // A file scaled in place is read and written back through one descriptor.
          std::optional<sfio::EditedFile> edited;
          if (scaleInPlace) {
            if (const auto kept = keptSources.find(source.string()); kept != keptSources.end()) {
              keptBytes -= kept->second.size();
              keptSources.erase(kept);
            }
            edited.emplace(source);
          } else if (const auto kept = keptSources.find(source.string()); kept != keptSources.end()) {
            copyBytes.vec().assign(kept->second.vec().begin(), kept->second.vec().end());
          } else {
            copyBytes = sfio::LoadWhole(source);
            if (keptBytes + copyBytes.size() <= kKeptSourceLimit) {
              keptBytes += copyBytes.size();
              keptSources.emplace(source.string(), copyBytes);
            }
          }
          ByteBuffer& bytes = edited ? edited->bytes() : copyBytes;
          SampleInfo info;
          int32_t type = ft::kWav;
          ParseSampleHeader(bytes, info, type, 12);
          if (scaleInPlace)
            sampleCopies_.erase(std::remove_if(sampleCopies_.begin(), sampleCopies_.end(),
                                               [&](const SampleCopy& c) { return c.path == source.string(); }),
                                sampleCopies_.end());
          const int32_t n = scaleInPlace ? s - 1 : TakeSampleNumber(folder, info.Channels) - 1;
          const bool bigEndian = info.Interleave == 2;
          const int64_t startAt = std::clamp<int64_t>(info.DataStart, 0, bytes.size());
          const int64_t end = std::min<int64_t>(startAt + std::max(0, info.DataSize), bytes.size());
          ScaleSamples16(bytes.data(), startAt, end, bigEndian, gain);
          if (scaleInPlace) {
            // The data rewritten where it is: no image names this run's file yet, and the file system is
            // synced before the image that will name it is written.
            if (end > startAt) edited->WriteBack(startAt, end - startAt);
          } else {
            sfio::WriteNewFile(folder / (FantomSampleName(n + 1) + ".wav"), bytes.span());
            written_.push_back((folder / (FantomSampleName(n + 1) + ".wav")).string());
            runCopies_.push_back((folder / (FantomSampleName(n + 1) + ".wav")).string());
            levelCopies.insert(runCopies_.back());
          }
          const bool stereo = info.Channels == 2;
          while (k < 128 && km.left[k] == s) {
            if (keyUsesCounted) countKeyUse(km.left[k], -1), countKeyUse(km.right[k], -1);
            km.left[k] = n + 1;
            km.right[k] = stereo ? n + 2 : 0;
            if (keyUsesCounted) countKeyUse(km.left[k], 1), countKeyUse(km.right[k], 1);
            writeEntry(k);
            ++k;
          }
          if (sampleGains_.size() <= static_cast<size_t>(n) + 2) sampleGains_.resize(static_cast<size_t>(n) + 3, 0.0);
          sampleGains_[static_cast<size_t>(n) + 1] = gain;
          prev = s;
        }
      }
      for (const auto& [tone, ms] : toneMultisamples)
        if (ms == M + 1)
          SetSvdParam(svd_, tone, 50, static_cast<int32_t>(Fix(127.0 / 96 * std::clamp(level + 96, 0, 96))));
    }
  }
  SyncFolderFileSystem(folder);
  fs::path file;
  if (!archiveNumber_.empty()) {
    const int num = std::atoi(archiveNumber_.c_str());
    WriteArchiveNameFile(dirPath, num, masterName, options_, *asker_);
    file = fs::path(dirPath) / ("fans" + archiveNumber_ + ".svd");
  } else {
    file = fs::path(dirPath) / "fans.svd";
  }
  ReplaceFileAtomically(file, svd_, FileSync::kAlways);
  written_.push_back(file.string());
  AddNewFileToExplorer(file.string());
  // A copy whose keys all went to level copies (or to nothing) is named by no key map now.
  RemoveUnnamedCopies();
}

std::vector<std::string> CXV::UnnamedSampleFiles(const std::vector<std::string>& files) const {
  std::vector<std::string> out;
  if (targetType_ != kCxvFantom || svd_.size() != static_cast<size_t>(kFantomImageSize)) return out;
  const std::vector<bool> named = FantomSampleNumbersNamed(svd_);
  auto normal = [](const fs::path& p) {
    fs::path n = p.lexically_normal();
    return n.has_filename() ? n : n.parent_path();
  };
  const fs::path folder = normal(FantomSampleFolder());
  auto isSampleName = [](std::string_view name) {
    return name.size() == 12 && name.compare(0, 4, "smpl") == 0 && name.compare(8, 4, ".wav") == 0 &&
           std::all_of(name.begin() + 4, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
  };
  for (const std::string& f : files) {
    std::string name;
    if (IsLexicallyNormal(f)) {
      const size_t slash = f.rfind('/');
      const std::string_view base = slash == std::string::npos ? std::string_view(f) : std::string_view(f).substr(slash + 1);
      const std::string_view parent = slash == std::string::npos ? std::string_view() : std::string_view(f).substr(0, slash == 0 ? 1 : slash);
      if (!isSampleName(base) || parent != folder.native()) continue;
      name = std::string(base);
    } else {
      const fs::path p = normal(f);
      name = p.filename().string();
      if (p.parent_path() != folder || !isSampleName(name)) continue;
    }
    if (!named[static_cast<size_t>(std::stoi(name.substr(4, 4)))]) out.push_back(f);
  }
  return out;
}

std::map<int32_t, int32_t> CXV::DirectSampleUses() const {
  std::map<int32_t, int32_t> uses;
  // Tones and rhythm keys that play a sample directly.
  for (int P = 0; P < kFantomPatchCount; ++P)
    for (int T = 0; T < 4; ++T) {
      const int64_t tone = FantomPatchOffset(svd_, P) + kFantomToneOffset + kFantomToneSize * T;
      const int kind = GetSvdParam(svd_, tone, 72);
      if (kind != 0 && kind != 3) ++uses[GetSvdParam(svd_, tone, 74)], ++uses[GetSvdParam(svd_, tone, 75)];
    }
  for (int K = 0; K < kFantomRhythmCount; ++K)
    for (int note = kFantomFirstRhythmNote; note <= kFantomLastRhythmNote; ++note) {
      const int64_t key = FantomRhythmKeyBase(FantomRhythmOffset(svd_, K), note);
      for (int W = 0; W < 4; ++W) {
        const int kind = W < 3 ? 133 + 19 * W : 190, left = W < 3 ? 135 + 19 * W : 192;
        if (GetSvdParam(svd_, key, kind) != 0) ++uses[GetSvdParam(svd_, key, left)], ++uses[GetSvdParam(svd_, key, left + 1)];
      }
    }
  return uses;
}

void CXV::RemoveUnnamedCopies() {
  const std::vector<std::string> unnamed = UnnamedSampleFiles(runCopies_);
  std::error_code ec;
  for (const std::string& f : unnamed) {
    fs::remove(f, ec);
    sfio::ForgetHead(f);
    if (ec) WriteLog("Fantom output: the unused sample copy " + f + " could not be removed: " + ec.message());
    runCopies_.erase(std::remove(runCopies_.begin(), runCopies_.end(), f), runCopies_.end());
    written_.erase(std::remove(written_.begin(), written_.end(), f), written_.end());
  }
}

void CXV::WriteXV(const std::string& callerDir, const std::string& masterName) {
  // After a full image the object writes into the folder of the image it fills.
  const std::string dirPath = XVImageFolder(callerDir);
  MakeXVOneShots(dirPath);
  // Entries no partial plays are dropped by the compaction: their files need not be read.
  const std::vector<bool> played = SvpEntriesPlayed(svp_);
  // The data lengths AddWaves read hold in the folder it read them from and in those it was handed on to,
  // until compacting renumbers the files.
  const auto words = xvWordsFolders_.find((fs::path(dirPath) / "Sample").lexically_normal().string());
  const bool wordsHold = words != xvWordsFolders_.end();
  if (wordsHold) {
    xvWordsFolders_.erase(words);
    // The files whose lengths are known are not opened: that each is there is checked on one listing.
    const fs::path sample = fs::path(dirPath) / "Sample";
    std::unordered_set<std::string> present;
    if (DIR* listing = ::opendir(sample.c_str())) {
      while (const dirent* e = ::readdir(listing)) present.emplace(e->d_name);
      ::closedir(listing);
    }
    for (size_t n = 0; n < played.size() && n < xvEntryWords_.size(); ++n) {
      if (!played[n] || xvEntryWords_[n] < 0) continue;
      const int64_t at = n < xvLinkedAs_.size() && xvLinkedAs_[n] >= 0 ? xvLinkedAs_[n] : static_cast<int64_t>(n);
      const std::string name = Xv(static_cast<int32_t>(at + 1));
      if (!present.contains(name))
        throw Error(err::kFileNotFound, "sample file not found: " + (sample / name).string(), "WavDataWords");
    }
  }
  FinishSvpImage(svp_, dirPath, &played, wordsHold ? &xvEntryWords_ : nullptr);
  CompactSvp(dirPath);
  std::string path = (fs::path(dirPath) / (MakeDosFileName(masterName) + ".svd")).string();
  const int check = services_->CheckTargetFile(*asker_, path, ".svd", 1152);
  if (check != 6) {
    WriteLog("The XV-5080 file " + path + " was not written (target check " + std::to_string(check) + ")");
    return;
  }
  const fs::path svp = fs::path(dirPath) / "Sample" / "Smpl_prm.svp";
  std::error_code ec;
  fs::create_directories(svp.parent_path(), ec);
  SyncFolderFileSystem(svp.parent_path());
  ReplaceFileAtomically(path, svd_, FileSync::kAlways);
  written_.push_back(path);
  AddNewFileToExplorer(path);
  ReplaceFileAtomically(svp, svp_, FileSync::kAlways);
  written_.push_back(svp.string());
  AddNewFileToExplorer(svp.string());
}

void CXV::CompactSvp(const fs::path& folder) {
  const auto dir = ReadSvpDirectory(svp_);
  const int64_t P = (dir[kSvpChunkPTP].length - 16) / kSvpPartialRecordSize;
  const int64_t S = (dir[kSvpChunkSMP].length - 16) / kSvpSampleRecordSize;
  // The records are read where they are. Each lies inside its chunk except list entries beyond a list
  // shorter than its records: those are read wherever they fall in the file, and one beyond the end of the
  // file fails here (the slice throws) before anything changes, at the same point as a copy of it would.
  auto ptAt = [&](int64_t n) { return dir[kSvpChunkPTP].offset + 16 + n * 128; };
  auto ptlAt = [&](int64_t n) { return dir[kSvpChunkPTL].offset + 16 + n * 32; };
  auto smAt = [&](int64_t n) { return dir[kSvpChunkSMP].offset + 16 + n * 48; };
  auto smlAt = [&](int64_t n) { return dir[kSvpChunkSML].offset + 16 + n * 32; };
  auto inside = [&](int64_t at, int64_t n) { svp_.Check(at, n); };
  for (int64_t n = 0; n < P; ++n) inside(ptlAt(n), 32);
  const uint8_t* image = svp_.data();
  auto isEmpty = [&](int64_t n) {
    const int64_t r = ptAt(n);
    return GetIntLE(svp_, r + 16) == -1 && GetIntLE(svp_, r + 32) == -1 && GetIntLE(svp_, r + 48) == -1 &&
           GetIntLE(svp_, r + 64) == -1;
  };
  std::vector<int64_t> target(P);
  std::vector<bool> removed(P, false);
  for (int64_t n = 0; n < P; ++n) target[n] = n;
  // An empty partial before the first filled one goes on its own; every later empty one goes to the first
  // filled partial, and a filled one whose parameters (all but the name) equal an earlier one's goes to the
  // first of them.
  std::unordered_map<std::string_view, int64_t> firstWith;
  firstWith.reserve(static_cast<size_t>(P));
  int64_t firstFilled = -1;
  for (int64_t n = 0; n < P; ++n) {
    if (isEmpty(n)) {
      removed[n] = true;
      if (firstFilled >= 0) target[n] = firstFilled;
      continue;
    }
    if (firstFilled < 0) firstFilled = n;
    const std::string_view params(reinterpret_cast<const char*>(image) + ptAt(n) + 16, kSvpPartialRecordSize - 16);
    const auto [it, inserted] = firstWith.try_emplace(params, n);
    if (!inserted) {
      removed[n] = true;
      target[n] = it->second;
    }
  }
  std::vector<int64_t> removedBelow(P + 1, 0);
  for (int64_t n = 0; n < P; ++n) removedBelow[n + 1] = removedBelow[n] + (removed[n] ? 1 : 0);
  std::vector<int64_t> newIndex(P);
  for (int64_t n = 0; n < P; ++n) newIndex[n] = target[n] - removedBelow[target[n]];
  for (int p = 0; p < kXVPatchCount; ++p)
    for (int k = 0; k < kXVKeyCount; ++k) {
      const int64_t e = XVPatchOffset(p) + kXVKeyTableOffset + kXVKeyEntrySize * k;
      const int32_t f = GetIntBE(svd_, e);
      if (f >= 1 && f <= P) PutBE(svd_, e, newIndex[f - 1] + 1, 2);
    }
  std::vector<int64_t> keptPt;
  for (int64_t n = 0; n < P; ++n)
    if (!removed[n]) keptPt.push_back(n);

  // Sample entries that no partial plays go, with their files; the later files move down.
  std::vector<bool> smUsed(S, false);
  for (const int64_t n : keptPt)
    for (int b = 0; b < 4; ++b) {
      const int32_t ref = GetIntLE(svp_, ptAt(n) + 16 * (b + 1));
      if (ref >= 0 && ref < S) smUsed[ref] = true;
    }
  std::vector<int64_t> smRemovedAtOrBelow(S, 0);
  int64_t count = 0;
  for (int64_t n = 0; n < S; ++n) {
    if (!smUsed[n]) ++count;
    smRemovedAtOrBelow[n] = count;
  }
  const fs::path sample = folder / "Sample";
  if (count > 0 || !xvLinkedAs_.empty()) RenumberFiles(sample, smUsed, smRemovedAtOrBelow, xvHandedOn_, xvLinkedAs_);
  std::vector<int64_t> keptSm;
  for (int64_t n = 0; n < S; ++n)
    if (smUsed[n] || count == 0) {
      inside(smAt(n), 48);
      inside(smlAt(n), 32);
      keptSm.push_back(n);
    }

  // Rebuild the file from the kept entries.
  ByteBuffer out = BuildEmptySvpImage();
  // The header's total counts the sample entries this file keeps.
  int64_t total = 0;
  for (const int64_t n : keptSm) total += GetBE(svp_, smlAt(n) + 20);
  PutBE(out, 8, total);
  out.resize(80);
  // One chunk: its head, then the records copied from where they are, each finished by fix(record, i).
  auto chunk = [&](int which, const std::vector<int64_t>& kept, int size, auto&& from, auto&& fix) {
    const int64_t at = static_cast<int64_t>(out.size());
    const int64_t length = 16 + static_cast<int64_t>(kept.size()) * size;
    out.resize(static_cast<size_t>(at + length));
    PutBE(out, at, static_cast<int64_t>(kept.size()));
    PutBE(out, at + 4, size);
    PutBE(out, at + 8, 16);
    for (size_t i = 0; i < kept.size(); ++i) {
      const int64_t r = at + 16 + static_cast<int64_t>(i) * size;
      std::memcpy(out.data() + r, image + from(kept[i]), static_cast<size_t>(size));
      fix(r, i);
    }
    PutBE(out, 16 + 16 * which + 8, at);
    PutBE(out, 16 + 16 * which + 12, length);
  };
  auto numbered = [&](int64_t r, size_t i) { PutBE(out, r + 16, static_cast<int64_t>(i + 1), 2); };
  chunk(0, keptPt, 32, ptlAt, numbered);
  chunk(1, keptSm, 32, smlAt, numbered);
  chunk(2, keptPt, 128, ptAt, [&](int64_t r, size_t) {
    if (count == 0) return;
    for (int b = 0; b < 4; ++b) {
      const int32_t ref = GetIntLE(out, r + 16 * (b + 1));
      if (ref >= 0 && ref < S) PutLE(out, r + 16 * (b + 1), ref - smRemovedAtOrBelow[ref], 2);
    }
  });
  chunk(3, keptSm, 48, smAt, [](int64_t, size_t) {});
  svp_ = std::move(out);
}

}  // namespace velunor::roland
