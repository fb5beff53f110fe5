/*
 * Finds the samples that instrument files refer to and writes their present paths back into those
 * files. FixReferences picks a walker by the file's extension; the walker reads each stored
 * reference, passes it to Resolve, which searches through FindSample and may apply the rename
 * rules, then puts the result into the loaded bytes or text and records it with Note.
 * FixReferences saves what changed. InstrumentSamplePaths sends the same walkers out with
 * collected set, so they only gather paths. FixRun carries the shared state, and its instrument
 * must be set before a walker starts, since relative paths are resolved against it.
 */
#include "directory/fixrefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "devices/detect.h"
#include "directory/directory_options.h"
#include "directory/samplesearch.h"
#include "formats/giga/gigedit.h"
#include "formats/reason/reason.h"
#include "formats/soft/exs_chunks.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/files.h"
#include "foundation/folderpaths.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/reader.h"
#include "samples/renamerules.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

// The instrument and statusHead change per file. The defaults leave renaming and format updates
// off, which InstrumentSamplePaths relies on, as it sets only the search settings, collected and
// instrument.
struct FixRun {
  FixRun(Asker& askerOfRun, std::vector<std::string>& catalog) : asker(askerOfRun), search(catalog) {}
  Asker& asker;  // the caller's, for the run's searches
  SampleSearchRun search;
  bool rename = false;
  bool findNew = false;
  std::vector<RenameRule> renameRules;
  int32_t renameFlags = 0;
  bool batteryRelative = false;
  bool kontaktRelative = true;
  bool updateFormat = false;
  std::vector<ReferenceChange>* changes = nullptr;
  std::vector<std::string>* collected = nullptr;  // set: only gather the samples found, change nothing
  std::string instrument;
  std::string statusHead;
  int32_t reasonSync = 0;  // the answer to the Reason question, asked once per call (0: not yet)
};

// The common step of every reference: the sample to use (the found path, or its new name by the rename
// rules), or "" when the sample was not found. changed tells whether it differs from the reference.
std::string Resolve(FixRun& run, const std::string& reference, const std::string& storedName, bool& changed) {
  changed = false;
  std::string found = FindSample(run.asker, reference, storedName, run.search, run.instrument, true);
  if (found.empty()) return {};
  // A gathering run stops here with changed still false, before the renaming step that could move
  // or copy files. A sample referred to several times is listed once.
  if (run.collected) {
    if (std::find(run.collected->begin(), run.collected->end(), found) == run.collected->end())
      run.collected->push_back(found);
    return found;
  }
  if (found != reference) {
    SetStatusText(run.asker, run.statusHead + "\nFixing " + reference + "\nNew Loc: " + found);
    changed = true;
  }
  // In a findnew run the rules have gone to the search instead, so the path it returned is taken
  // as it is.
  if (run.rename && !run.findNew) {
    SetStatusText(run.asker, run.statusHead + "\nFound " + found);
    const std::string renamed = ApplyRenameRules(found, run.renameRules, run.renameFlags, true);
    if (renamed != found) {
      found = renamed;
      changed = true;
    }
  }
  return found;
}

void Note(FixRun& run, const std::string& oldPath, const std::string& newPath) {
  if (run.changes) run.changes->push_back({run.instrument, oldPath, newPath});
}

bool FixExs(FixRun& run, ByteBuffer& image) {
  bool changed = false;
  const int32_t count = ExsSampleCount(image);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t chunk = FindEXSChunk(image, i, 3);
    // The record must reach to the end of the folder field before its strings are read or
    // rewritten; a truncated one ends the walk, and changes made so far are kept.
    if (chunk <= 0 || !image.Contains(chunk, kExsFolderField + kExsFolderSize)) break;
    std::string name;
    const std::string reference = GetEXSSamplePath(image, chunk, name);
    bool moved = false;
    const std::string found = Resolve(run, reference, name, moved);
    if (moved) {
      if (SetEXSSampleFields(image, chunk, GetFolder(found), StripPath(found))) {
        UpdateEXSSampleFormat(image, chunk, found);
        Note(run, reference, found);
        changed = true;
      } else {
        WriteLog("The new location of " + reference + " does not fit the instrument's fields: " + found);
      }
    } else if (run.updateFormat && !found.empty()) {
      // The call stands left of the || so that it runs even when an earlier sample has already set
      // changed.
      changed = UpdateEXSSampleFormat(image, chunk, found) || changed;
    }
  }
  return changed;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Reason NN-XT: each REFE chunk (from 24 to the end of the container at 12) is looked for at its absolute
// path, else its relative path, else under a path that cannot exist but keeps the old parent folder's name
// for the search; every found sample is written back, the BODY tail rebuilt. A sample not found asks whether
// to go on: false when the user said No (the patch is then not saved).
bool FixReason(FixRun& run, ByteBuffer& image, bool& changed) {
  if (!image.Contains(12, 8)) return true;
  int64_t pos = 24;
  // The container's data starts at 20, after its tag at 12 and its size at 16. The limit is
  // computed anew each turn, so it follows a size changed by a rewrite.
  while (image.Contains(pos, 8) && pos + 8 <= 20 + int64_t{GetDWordBE(image, 16)}) {
    // Chunks are padded to an even length: a stored size of 5 rounds up to 6 and gives a step of
    // 14 with the 8-byte header, and a stored 6 gives 14 too.
    const int64_t size = ((int64_t{GetDWordBE(image, pos + 4)} + 1) & ~int64_t{1}) + 8;
    if (image.Slice(pos, 4).ToString() != "REFE") {
      pos += size;
      continue;
    }
    CREFEChunk chunk;
    chunk.InitREFEChunk(image, pos, run.instrument);
    std::string look;
    if (Exists(chunk.AbsolutePath())) {
      look = chunk.AbsolutePath();
    } else if (!chunk.RelativePath().empty() && Exists(ResolveRelativePath(run.instrument, chunk.RelativePath()))) {
      look = ResolveRelativePath(run.instrument, chunk.RelativePath());
    } else {
      std::string leaf = chunk.SampleName();
      if (const size_t cut = leaf.find_last_of("/\\"); cut != std::string::npos) leaf = leaf.substr(cut + 1);
      look = (std::filesystem::path("/.velunor-missing") / GetContainingFolderName(chunk.AbsolutePath()) / leaf).string();
    }
    bool moved = false;
    const std::string found = Resolve(run, look, StripPath(look), moved);
    if (found.empty()) {
      if (!run.collected && run.asker.Message("Continue fixing references?", kYesNo | kQuestion) == kNo) return false;
      pos += size;
      continue;
    }
    if (run.collected) {
      pos += size;
      continue;
    }
    SetStatusText(run.asker, run.statusHead + "\nFixing reference to " + look);
    // This runs even when Resolve returned look itself, since look may come from the relative path
    // while the absolute path in the chunk is out of date. A patch with a found sample therefore
    // counts as changed, but only a different path is noted.
    chunk.SetAbsolutePath(found);
    chunk.WriteREFE(image, pos, true);
    CloseReasonPatchBody(image);
    if (found != look) Note(run, look, found);
    changed = true;
    // The size is read again because the new path may have made the chunk longer or shorter; the
    // step computed before the write could miss the next chunk.
    pos += ((int64_t{GetDWordBE(image, pos + 4)} + 1) & ~int64_t{1}) + 8;
  }
  return true;
}

// Brings the zones of a Reason patch in line with their samples: sample end, loop start and loop end (one
// further for a WAV) from each sample's header, and the loop byte. True when a zone was written.
bool SyncReasonZones(const std::string& patchPath, ByteBuffer& image) {
  ReasonPatchBody body;
  if (!ReadReasonPatchBody(image, body)) return false;
  std::vector<std::string> paths;
  std::vector<int64_t> offsets;
  // A zone names its sample by an index into the REFE chunks, so these offsets must be listed from
  // the image as it is now, after any rewriting.
  ListREFEChunks(image, patchPath, paths, offsets);
  bool written = false;
  for (int32_t j = 0; j < body.zoneCount; ++j) {
    int32_t sample = -1;
    if (!GetReasonZoneSample(image, body.itemStart, sample, j) || sample < 0 ||
        static_cast<size_t>(sample) >= offsets.size())
      continue;
    CREFEChunk chunk;
    chunk.InitREFEChunk(image, offsets[static_cast<size_t>(sample)], patchPath);
    const std::string path = ResolveREFESamplePath(chunk, patchPath);
    SampleInfo info;
    if (!Exists(path) || !GetWAVInfo(path, info)) continue;
    const int64_t rec = body.zoneStart + kReasonZoneRecordSize * j;
    if (!image.Contains(rec, kReasonZoneRecordSize)) break;
    const bool wav = FileTypeFromExtension(path) == ft::kWav;
    PutBE(image, rec + 15, info.SE, 4);
    PutBE(image, rec + 19, info.LS, 4);
    // A loop end of 999 is written as 1000 for a WAV and as 999 for another format.
    PutBE(image, rec + 23, int64_t{info.LE} + (wav ? 1 : 0), 4);
    // With a loop, only a 0 becomes 1; any other value already there is kept.
    if (!HasLoop(info)) image[rec + 31] = 0;
    else if (image[rec + 31] == 0) image[rec + 31] = 1;
    written = true;
  }
  return written;
}

// Walks the chunks from kHalionFirstChunk until a Harp chunk, a tag not starting with H or the end
// of the image. The first sample that is not found also ends the walk, and the paths rewritten
// before it stay changed.
bool FixHalion(FixRun& run, ByteBuffer& image) {
  bool changed = false;
  std::string lastPath;
  int64_t pos = kHalionFirstChunk;
  while (image.Contains(pos, 8)) {
    if (image[pos] != 'H') {
      // The chunk list ends here; what follows is kept as it is.
      WriteLog("no h in " + lastPath);
      break;
    }
    const std::string tag(reinterpret_cast<const char*>(image.data() + pos), 4);
    if (tag == "Harp") break;
    if (tag == "HaSm" && image.Contains(pos, 17)) {
      std::string path, name;
      ReadHALionSampleStrings(image, pos, path, name);
      lastPath = path;
      bool moved = false;
      const std::string found = Resolve(run, path, name, moved);
      if (found.empty()) break;
      if (moved) {
        if (SetHALionSamplePath(image, pos, found)) {
          Note(run, path, found);
          changed = true;
        } else {
          WriteLog("The sample chunk of " + path + " is damaged (its path has no end): not rewritten");
        }
      }
    }
    // The size is read after a rewrite, so the step fits the chunk as it now stands. A size of 20
    // moves pos by 28; the unsigned cast keeps a large size from turning the step negative.
    pos += static_cast<uint32_t>(GetBE(image, pos + 4)) + int64_t{8};
  }
  if (changed) SetHALionProgramPath(image, run.instrument);
  return changed;
}

// The value between the quotes after the search text, from start; start moves past it. false when none.
bool NextQuotedValue(const std::string& text, const std::string& search, size_t& start, size_t& valueAt,
                     std::string& value) {
  // For the text name="file", the search text name= and start 0, the quotes are at 5 and 10, so
  // valueAt is 6, value is file and start becomes 11. On failure start, valueAt and value keep
  // what they held.
  const size_t at = text.find(search, start);
  if (at == std::string::npos) return false;
  const size_t q1 = text.find('"', at + search.size());
  const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
  if (q2 == std::string::npos) return false;
  valueAt = q1 + 1;
  value = text.substr(q1 + 1, q2 - q1 - 1);
  start = q2 + 1;
  return true;
}

// A reference of a kit or map, made absolute against the kit file.
std::string ResolveKitReference(const std::string& reference, const std::string& kit) {
  // A bare file name is looked for in a folder named after the kit: its extension is removed and "
  // samples" added. A reference with either kind of slash is resolved against the kit's path
  // instead.
  if (reference.find_first_of("\\/") == std::string::npos)
    return WithSlash(StripExtension(kit) + " samples") + reference;
  return ResolveRelativePath(kit, reference);
}

bool FixBattery(FixRun& run, std::string& text) {
  bool changed = false;
  size_t start = 0, valueAt = 0;
  std::string stored;
  while (NextQuotedValue(text, "<Sample file=", start, valueAt, stored)) {
    const std::string reference = ResolveKitReference(stored, run.instrument);
    bool moved = false;
    const std::string found = Resolve(run, reference, {}, moved);
    if (found.empty()) continue;
    const bool drive = !HasNoDriveLetter(found);
    // Three cases ask for a rewrite: the sample lies elsewhere, relative paths are wanted but the
    // found path has a drive letter, or full paths are wanted but it has none. The next test drops
    // those that would write the same text again.
    if (!(found != reference || (run.batteryRelative && drive) || (!run.batteryRelative && !drive))) continue;
    const std::string value = run.batteryRelative ? MakeRelativePath(found, run.instrument) : found;
    if (value == stored) continue;
    text.replace(valueAt, stored.size(), value);
    // NextQuotedValue set start by the old length. A value of 12 characters put in for 5 at
    // position 14 needs 14 + 12 + 1 = 27, just past the closing quote, not 20.
    start = valueAt + value.size() + 1;
    Note(run, reference, found);
    changed = true;
  }
  return changed;
}

// In each <Sample> element the first value entry named "file" or "file_ex" is the reference; a rewritten
// entry is named "file". The other entries of the element stay as they are.
bool FixKontakt(FixRun& run, std::string& text) {
  bool changed = false;
  size_t pos = 0;
  while ((pos = text.find("<Sample", pos)) != std::string::npos) {
    const size_t after = pos + 7;
    // The search text also begins longer tag names, so only a space or a closing bracket right
    // after it marks a Sample element.
    if (after < text.size() && text[after] != ' ' && text[after] != '>') {
      pos = after;
      continue;
    }
    // Without a closing tag the element runs to the end of the text. A failed find in the loop
    // below gives npos, which is not below end and so stops it.
    const size_t end = std::min(text.find("</Sample>", after), text.size());
    size_t entry = std::string::npos;
    for (size_t v = text.find("<V ", after); v < end; v = text.find("<V ", v + 3)) {
      size_t start = v, valueAt = 0;
      std::string name;
      if (!NextQuotedValue(text, "name=", start, valueAt, name) || start > end) break;
      if (name == "file" || name == "file_ex") {
        entry = v;
        break;
      }
    }
    pos = end;
    if (entry == std::string::npos) continue;
    size_t start = entry, valueAt = 0;
    std::string name, stored;
    NextQuotedValue(text, "name=", start, valueAt, name);
    if (!NextQuotedValue(text, "value=", start, valueAt, stored) || start > end) continue;
    const size_t close = text.find('>', start);
    if (close == std::string::npos || close > end) continue;
    const std::string decoded = DecodeKontaktPath(stored);
    const std::string resolved = ResolveRelativePath(run.instrument, decoded);
    bool moved = false;
    const std::string found = Resolve(run, resolved, {}, moved);
    if (found.empty() || found == stored) continue;
    const bool drive = !HasNoDriveLetter(decoded);
    if (!(found != resolved || (run.kontaktRelative && drive) || (!run.kontaktRelative && !drive))) continue;
    const std::string value = run.kontaktRelative ? MakeRelativePath(found, run.instrument) : found;
    const std::string line = "<V name=\"file\" value=\"" + value + "\" />";
    text.replace(entry, close + 1 - entry, line);
    // The replacement shifts the text, so the end taken before no longer holds and the walk
    // resumes right behind the new entry.
    pos = entry + line.size();
    Note(run, resolved, found);
    changed = true;
  }
  return changed;
}

void ReadSearchSettings(FixRun& run, const DirectoryOptions& options) {
  run.search.catalogState = options.catalogDisk;
  run.search.prefs = options.search;
  run.search.force = options.forceFixReferences;
  run.search.caseSensitive = options.replaceCharCaseSensitive;
}

void Rewrite(Asker& asker, const std::string& path, const ByteBuffer& bytes) {
  SetStatusText(asker, "Rewriting " + path + "...");
  WriteFileReplacing(path, [&](int fd) { WriteAt(fd, bytes.data(), bytes.size(), 0, "FixReferences"); });
}

}  // namespace

int32_t FixReferences(Asker& asker, std::vector<std::string>& files, ByteBuffer& image, std::vector<std::string>& catalog,
                      std::string& rules, bool replace, std::vector<ReferenceChange>* changes) {
  FixRun run(asker, catalog);
  const DirectoryOptions options = CurrentOptions<DirectoryOptions>();
  ReadSearchSettings(run, options);
  run.rename = options.fixReferencesChangeFileName;
  run.batteryRelative = options.batteryWriteRelativePaths;
  run.kontaktRelative = options.kontaktWriteRelativePaths;
  run.updateFormat = options.controlFileSampleFileUpdate;
  run.changes = changes;
  const int32_t op = options.replaceCharFileOperation;
  run.renameFlags = options.replaceCharPathBehavior +
                    (op == 0 ? kRenameMove : op == 1 ? kRenameCopy : op == 2 ? 0 : op);

  if (run.rename || replace) {
    if (rules.empty()) {
      files.clear();
      return 2;
    }
    if (rules == "dontrename") {
      run.rename = false;
    } else {
      std::vector<std::string> parts;
      // The rules are one string with zero bytes between its parts: a mode, then pairs of rule
      // texts. The parts findnew, a and b give the single rule a, b; a last part without a partner
      // is ignored.
      SplitText(rules, std::string(1, '\0'), parts);
      const std::string mode = parts.empty() ? std::string() : parts[0];
      for (size_t i = 1; i + 1 < parts.size(); i += 2) run.renameRules.emplace_back(parts[i], parts[i + 1]);
      run.rename = true;
      if (mode == "findnew") {
        run.findNew = true;
        // The min covers rules that hold only the mode: findnew has 7 characters, and a start of 8
        // would make substr throw, so 7 is used and the rest is empty.
        run.search.renameRules = rules.substr(std::min(rules.size(), mode.size() + 1));
      } else {
        rules.clear();
      }
    }
  } else {
    rules.clear();
  }

  // A filled image stands for the first file: only that one is treated, its changes stay in image
  // for the caller and the instrument file is not written. Battery, Kontakt and .gig files are
  // passed over in this mode.
  const bool imageMode = !image.empty();
  ShowStatus(asker, 1);
  const size_t count = imageMode ? std::min<size_t>(files.size(), 1) : files.size();
  for (size_t index = 0; index < count; ++index) {
    run.instrument = files[index];
    const int32_t type = FileTypeFromExtension(run.instrument);
    run.statusHead = "Checking Sample References in " + Quote(StripPath(run.instrument)) + "...";
    if (!imageMode) {
      SetStatusText(asker, run.statusHead);
      SetStatusPercent(asker, static_cast<int>(static_cast<double>(index) / static_cast<double>(count) * 100.0));
    }
    if (type == ft::kBatteryKit) {
      if (imageMode) continue;
      std::string text = ReadTextFile(asker, run.instrument);
      if (FixBattery(run, text)) Rewrite(asker, run.instrument, ByteBuffer::FromString(text));
    } else if (type == ft::kKontaktInstrument || type == ft::kKontaktMulti) {
      if (imageMode) continue;
      std::string text = LoadKontaktXML(run.instrument);
      if (FixKontakt(run, text)) {
        SetStatusText(asker, "Rewriting " + run.instrument + "...");
        if (const int32_t rc = SaveKontaktXML(run.instrument, text); rc != 0)
          throw Error(rc, "Could not write " + run.instrument, "FixReferences");
      }
    } else if (type == ft::kExs24 || type == ft::kHalionProgram) {
      ByteBuffer local;
      ByteBuffer& work = imageMode ? image : local;
      if (!imageMode && LoadFile(asker, run.instrument, work) != 0) continue;
      const bool changed = type == ft::kExs24 ? FixExs(run, work) : FixHalion(run, work);
      if (changed && !imageMode) Rewrite(asker, run.instrument, work);
    } else if (type == ft::kReasonPatch) {
      ByteBuffer local;
      ByteBuffer& work = imageMode ? image : local;
      if (!imageMode && LoadFile(asker, run.instrument, work) != 0) continue;
      if (run.reasonSync == 0)
        run.reasonSync = asker.Message("Do you want to alter your Reason Programs to synch up with the Data and Loop "
                                       "info in the associated samples?",
                                       kYesNo | kQuestion);
      bool changed = false;
      // A No ends the whole call with 1. Files changed before this one are already saved; this
      // patch is not written.
      if (!FixReason(run, work, changed)) {
        ShowStatus(asker, -1);
        files.clear();
        return 1;
      }
      if (changed && !imageMode) Rewrite(asker, run.instrument, work);
      // The zones come after the references, so that the samples are looked up at the paths just
      // written. This can write the file a second time.
      if (run.reasonSync == kYes && SyncReasonZones(run.instrument, work) && !imageMode)
        Rewrite(asker, run.instrument, work);
    } else if (type == ft::kGig) {
      if (imageMode) continue;
      // The .gig keeps its sample names inside: the name tool rewrites them by the rules in place.
      std::vector<std::string> pairs;
      for (const RenameRule& r : run.renameRules) pairs.insert(pairs.end(), {r.first, r.second});
      if (!pairs.empty()) giga::AdjustGigaNames(asker, run.instrument, pairs, 1);
    } else {
      WriteLog("The references of " + run.instrument + " are not examined here");
    }
    // Cancelling takes effect between files, so the current one is finished first, and the result
    // is 2 as for a full run.
    if (CheckCancelPressed(asker)) break;
  }
  ShowStatus(asker, -1);
  files.clear();
  return 2;
}

std::vector<std::string> InstrumentSamplePaths(Asker& asker, const std::string& instrument,
                                               std::vector<std::string>& catalog) {
  std::vector<std::string> found;
  FixRun run(asker, catalog);
  ReadSearchSettings(run, CurrentOptions<DirectoryOptions>());
  run.collected = &found;
  run.instrument = instrument;
  const int32_t type = FileTypeFromExtension(instrument);
  if (type == ft::kBatteryKit) {
    std::string text = ReadTextFile(asker, instrument);
    // The walker may still rewrite paths in text when their form is not the wanted one, but text
    // is local and is dropped.
    FixBattery(run, text);
  } else if (type == ft::kKontaktInstrument || type == ft::kKontaktMulti) {
    std::string text = LoadKontaktXML(instrument);
    FixKontakt(run, text);
  } else if (type == ft::kExs24 || type == ft::kHalionProgram || type == ft::kReasonPatch) {
    ByteBuffer image;
    if (LoadFile(asker, instrument, image) == 0) {
      bool changed = false;
      if (type == ft::kExs24)
        FixExs(run, image);
      else if (type == ft::kHalionProgram)
        FixHalion(run, image);
      else
        FixReason(run, image, changed);
    }
  } else {
    WriteLog("The references of " + instrument + " are not examined here");
  }
  return found;
}

}  // namespace velunor
