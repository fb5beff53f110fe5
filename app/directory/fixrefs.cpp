#include "directory/fixrefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "directory/samplesearch.h"
#include "formats/soft/exs_chunks.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/renamerules.h"

namespace velunor {

namespace {

struct FixRun {
  explicit FixRun(std::vector<std::string>& catalog) : search(catalog) {}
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
};

// The common step of every reference: the sample to use (the found path, or its new name by the rename
// rules), or "" when the sample was not found. changed tells whether it differs from the reference.
std::string Resolve(FixRun& run, const std::string& reference, const std::string& storedName, bool& changed) {
  changed = false;
  std::string found = FindSample(reference, storedName, run.search, run.instrument, true);
  if (found.empty()) return {};
  if (run.collected) {
    if (std::find(run.collected->begin(), run.collected->end(), found) == run.collected->end())
      run.collected->push_back(found);
    return found;
  }
  if (found != reference) {
    SetStatusText(run.statusHead + "\nFixing " + reference + "\nNew Loc: " + found);
    changed = true;
  }
  if (run.rename && !run.findNew) {
    SetStatusText(run.statusHead + "\nFound " + found);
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
      changed = UpdateEXSSampleFormat(image, chunk, found) || changed;
    }
  }
  return changed;
}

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
    pos += static_cast<uint32_t>(GetBE(image, pos + 4)) + int64_t{8};
  }
  if (changed) SetHALionProgramPath(image, run.instrument);
  return changed;
}

// The value between the quotes after the search text, from start; start moves past it. false when none.
bool NextQuotedValue(const std::string& text, const std::string& search, size_t& start, size_t& valueAt,
                     std::string& value) {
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
    if (!(found != reference || (run.batteryRelative && drive) || (!run.batteryRelative && !drive))) continue;
    const std::string value = run.batteryRelative ? MakeRelativePath(found, run.instrument) : found;
    if (value == stored) continue;
    text.replace(valueAt, stored.size(), value);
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
    if (after < text.size() && text[after] != ' ' && text[after] != '>') {
      pos = after;
      continue;
    }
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
    pos = entry + line.size();
    Note(run, resolved, found);
    changed = true;
  }
  return changed;
}

void ReadSearchSettings(FixRun& run) {
  run.search.catalogState = static_cast<int32_t>(GetOptionInt("CatalogDisk", 1));
  run.search.prefs = ReadSampleSearchPrefs();
  run.search.force = GetOptionBool("ForceFixReferences", false);
  run.search.caseSensitive = GetOptionBool("ReplaceCharCaseSensitive", false);
}

void Rewrite(const std::string& path, const ByteBuffer& bytes) {
  SetStatusText("Rewriting " + path + "...");
  WriteFileReplacing(path, [&](int fd) { WriteAt(fd, bytes.data(), bytes.size(), 0, "FixReferences"); });
}

}  // namespace

int32_t FixReferences(std::vector<std::string>& files, ByteBuffer& image, std::vector<std::string>& catalog,
                      std::string& rules, bool replace, std::vector<ReferenceChange>* changes) {
  FixRun run(catalog);
  ReadSearchSettings(run);
  run.rename = GetOptionBool("FixReferencesChangeFileName", false);
  run.batteryRelative = GetOptionBool("BatteryWriteRelativePaths", false);
  run.kontaktRelative = GetOptionBool("KontaktWriteRelativePaths", true);
  run.updateFormat = GetOptionBool("ControlFileSampleFileUpdate", false);
  run.changes = changes;
  const int32_t op = static_cast<int32_t>(GetOptionInt("ReplaceCharFileOperation", 0));
  run.renameFlags = static_cast<int32_t>(GetOptionInt("ReplaceCharPathBehavior", 0)) +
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
      SplitText(rules, std::string(1, '\0'), parts);
      const std::string mode = parts.empty() ? std::string() : parts[0];
      for (size_t i = 1; i + 1 < parts.size(); i += 2) run.renameRules.emplace_back(parts[i], parts[i + 1]);
      run.rename = true;
      if (mode == "findnew") {
        run.findNew = true;
        run.search.renameRules = rules.substr(std::min(rules.size(), mode.size() + 1));
      } else {
        rules.clear();
      }
    }
  } else {
    rules.clear();
  }

  const bool imageMode = !image.empty();
  ShowStatus(1);
  const size_t count = imageMode ? std::min<size_t>(files.size(), 1) : files.size();
  for (size_t index = 0; index < count; ++index) {
    run.instrument = files[index];
    const int32_t type = FileTypeFromExtension(run.instrument);
    run.statusHead = "Checking Sample References in " + Quote(StripPath(run.instrument)) + "...";
    if (!imageMode) {
      SetStatusText(run.statusHead);
      SetStatusPercent(static_cast<int>(static_cast<double>(index) / static_cast<double>(count) * 100.0));
    }
    if (type == ft::kBatteryKit) {
      if (imageMode) continue;
      std::string text = ReadTextFile(run.instrument);
      if (FixBattery(run, text)) Rewrite(run.instrument, ByteBuffer::FromString(text));
    } else if (type == ft::kKontaktInstrument || type == ft::kKontaktMulti) {
      if (imageMode) continue;
      std::string text = LoadKontaktXML(run.instrument);
      if (FixKontakt(run, text)) {
        SetStatusText("Rewriting " + run.instrument + "...");
        if (const int32_t rc = SaveKontaktXML(run.instrument, text); rc != 0)
          throw Error(rc, "Could not write " + run.instrument, "FixReferences");
      }
    } else if (type == ft::kExs24 || type == ft::kHalionProgram) {
      ByteBuffer local;
      ByteBuffer& work = imageMode ? image : local;
      if (!imageMode && LoadFile(run.instrument, work) != 0) continue;
      const bool changed = type == ft::kExs24 ? FixExs(run, work) : FixHalion(run, work);
      if (changed && !imageMode) Rewrite(run.instrument, work);
    } else {
      WriteLog("The references of " + run.instrument + " are not examined here");
    }
    if (CheckCancelPressed()) break;
  }
  ShowStatus(-1);
  files.clear();
  return 2;
}

std::vector<std::string> InstrumentSamplePaths(const std::string& instrument, std::vector<std::string>& catalog) {
  std::vector<std::string> found;
  FixRun run(catalog);
  ReadSearchSettings(run);
  run.collected = &found;
  run.instrument = instrument;
  const int32_t type = FileTypeFromExtension(instrument);
  if (type == ft::kBatteryKit) {
    std::string text = ReadTextFile(instrument);
    FixBattery(run, text);
  } else if (type == ft::kKontaktInstrument || type == ft::kKontaktMulti) {
    std::string text = LoadKontaktXML(instrument);
    FixKontakt(run, text);
  } else if (type == ft::kExs24 || type == ft::kHalionProgram) {
    ByteBuffer image;
    if (LoadFile(instrument, image) == 0) {
      if (type == ft::kExs24)
        FixExs(run, image);
      else
        FixHalion(run, image);
    }
  } else {
    WriteLog("The references of " + instrument + " are not examined here");
  }
  return found;
}

}  // namespace velunor
