/*
 * Turns an instrument's sample reference into the path of an existing file, or "" when the search
 * ends without one. FindSample first tidies the path and looks at the stated place and around the
 * instrument. It then alternates between SearchCatalogue and questions to the user until a file
 * turns up or the user gives up. The SampleSearchRun that the caller passes in holds the
 * catalogue, the recent folders and the catalogue state, so what one search learns serves the
 * next. The catalogue is a list of folders, which AddFolderToCatalog distils from the files that
 * FindFilesRecursive gathers.
 */
#include "directory/samplesearch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "directory/directory_options.h"
#include "foundation/casepath.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/dialogs.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// The last component of a reference, whichever separator it uses.
std::string NamePart(const std::string& path) {
  const size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? path : path.substr(s + 1);
}

// Keeps the trailing separator, so FolderPart(p) + NamePart(p) gives p again and callers can
// append a name directly. A bare name gives "".
std::string FolderPart(const std::string& path) {
  const size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? std::string() : path.substr(0, s + 1);
}

// The lower-case name of the folder that holds path ("" when none).
std::string HoldingFolderName(const std::string& path) {
  // The trailing separators must go first, or NamePart would return "". "D:\Kits\Drums\Kick.wav"
  // becomes "D:\Kits\Drums\", then "D:\Kits\Drums", then "drums".
  std::string folder = FolderPart(path);
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return LowerAscii(NamePart(folder));
}

bool IsFile(const fs::path& p) {
  // With an error code, an unreadable path counts as no file instead of throwing. Links are
  // followed, so a link to a regular file passes.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// An existing file for a host path: the path itself, else the same path matched without regard to case.
std::string ExistingHostFile(const std::string& path) {
  if (!IsHostPath(path)) return {};
  if (IsFile(path)) return path;
  bool all = false;
  const fs::path m = MatchPathIgnoringCase("/", path, &all);
  return all && IsFile(m) ? m.string() : std::string();
}

// name inside folder, exact or without regard to case; "" when there is no such file.
std::string FileIn(const std::string& folder, const std::string& name) {
  // An empty folder would make the join below relative to the working directory.
  if (folder.empty() || name.empty()) return {};
  const std::string m = MatchEntryIgnoringCase(folder, name);
  if (m.empty()) return {};
  const fs::path p = fs::path(folder) / m;
  return IsFile(p) ? p.string() : std::string();
}

// A plain suffix comparison: the entries must be lower-case like the name and carry their dot. An
// empty entry would match every name.
bool HasExtension(const std::string& lowerName, const std::vector<std::string>& extensions) {
  for (const auto& e : extensions)
    if (lowerName.size() >= e.size() && lowerName.compare(lowerName.size() - e.size(), e.size(), e) == 0)
      return true;
  return false;
}

// Compares type codes, not names: the code found in the content must equal the code of one of the
// extensions, looked up through a made-up name such as "x.wav". An Error while reading counts as
// no match, so one bad file does not end a whole scan.
bool ContentMatches(const std::string& path, const std::vector<std::string>& extensions) {
  int32_t code = 0;
  try {
    code = FileTypeFromContent(path);
  } catch (const Error&) {
    return false;
  }
  // 0 must be refused here, or it would match an extension whose own code is 0.
  if (code == 0) return false;
  for (const auto& e : extensions)
    if (FileTypeFromExtension("x" + e) == code) return true;
  return false;
}

bool PassesExtensionTest(const std::string& path, const std::string& name,
                         const std::vector<std::string>& extensions, int32_t mode) {
  const std::string lower = LowerAscii(name);
  const bool dotted = name.find('.') != std::string::npos;
  // From names to content: 0 trusts the extension alone, 1 also reads files without a dot, 2 takes
  // dotted names that FilterFiles accepts and reads the rest, 3 reads every file. A file "KICK"
  // holding WAV data can fail 0 yet pass 1 or 3.
  switch (mode) {
    case 0: return dotted && HasExtension(lower, extensions);
    case 1: return HasExtension(lower, extensions) || (!dotted && ContentMatches(path, extensions));
    case 2: return (dotted && FilterFiles(path, 3)) || ContentMatches(path, extensions);
    case 3: return ContentMatches(path, extensions);
    default: return false;
  }
}

// New folders go to the front and the cap drops them from the back. A folder already listed keeps
// its place.
void NoteRecent(SampleSearchRun& run, const std::string& folder) {
  if (std::find(run.recent.begin(), run.recent.end(), folder) != run.recent.end()) return;
  run.recent.insert(run.recent.begin(), folder);
  if (run.recent.size() > kMaxRecentSampleFolders) run.recent.resize(kMaxRecentSampleFolders);
}

// Step through the recent folders and the catalogue; "" when nothing is found.
std::string SearchCatalogue(const std::string& path, const std::string& preferredParent, SampleSearchRun& run) {
  const std::string name = NamePart(path);
  const std::string ext = GetExtension(name);
  const std::string base = StripExtension(name);
  std::vector<std::string> alternatives;
  if (ext == ".wav") alternatives = {".aif", ".aiff"};
  else if (ext == ".aif" || ext == ".aiff") alternatives = {".wav", ""};
  else alternatives = {".aif", ".aiff", ".wav"};
  const bool bareAllowed = ext == ".wav" || ext == ".aif" || ext == ".aiff";

  std::vector<std::string> candidates;
  std::string chosen;
  // Returns true when chosen is settled and the walk can stop; other hits are collected in
  // candidates. searchFor is a bit set: with 3, "Kick.wav" is tried as "Kick.wav", "Kick.aif" and
  // "Kick.aiff".
  auto tryFolder = [&](const std::string& folder, bool fromCatalog) {
    std::vector<std::string> tries;
    if (run.prefs.searchFor & 1) tries.push_back(name);
    if (run.prefs.searchFor & 2)
      for (const auto& a : alternatives) tries.push_back(base + a);
    if ((run.prefs.searchFor & 4) && bareAllowed) tries.push_back(base);
    for (const auto& t : tries) {
      const std::string hit = FileIn(folder, t);
      if (hit.empty()) continue;
      if (fromCatalog) NoteRecent(run, folder);
      // Without useFirstSample, a hit ends the walk only if its folder bears the name of the
      // folder in the reference. For "D:\Strings\C3.wav", a hit in "/lib/Strings/" beats an
      // earlier one in "/lib/Brass/".
      if (run.prefs.useFirstSample ||
          (run.prefs.parentNamePrefer && HoldingFolderName(hit) == preferredParent)) {
        chosen = hit;
        return true;
      }
      // A folder can be in both the recent list and the catalogue, so the same hit may come up
      // twice.
      if (std::find(candidates.begin(), candidates.end(), hit) == candidates.end()) candidates.push_back(hit);
    }
    return false;
  };
  const std::vector<std::string> recent = run.recent;  // the list may change while it is walked
  for (const auto& f : recent)
    if (tryFolder(f, false)) return chosen;
  const std::vector<std::string> catalog = run.catalog;
  for (const auto& f : catalog)
    if (tryFolder(f, true)) return chosen;
  // The earliest hit wins: recent folders before the catalogue and, within a folder, the exact
  // name before its variants.
  return candidates.empty() ? std::string() : candidates.front();
}

}  // namespace

SampleSearchPrefs ReadSampleSearchPrefs() {
  return CurrentOptions<DirectoryOptions>().search;
}

int64_t TickCountMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, but its values mean something only
  // as differences.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Appends to found without clearing it, subfolders before the folder's own files. shown is shared
// by the whole recursion, so the status is opened once; closing it is left to the caller.
void FindFilesRecursive(Asker& asker, const std::string& folderIn, const std::vector<std::string>& extensions,
                        std::vector<std::string>& found, int recurse, int64_t startTick, bool& shown,
                        int32_t getNonExts) {
  std::string folder = folderIn;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string text = "Checking for files in " + folder + "...";
  if (shown) {
    SetStatusText(asker, text);
  } else if (TickCountMs() - startTick > kSearchStatusDelayMs) {
    ShowStatus(asker, 1, text);
    shown = true;
  }
  ShowStatus(asker, 0);

  std::vector<std::string> subfolders, files;
  std::error_code ec;
  // An unreadable folder, or an error midway, ends the loop quietly; the names read so far are
  // still used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    std::error_code se;
    // The link itself is examined, not its target. A link to a folder is therefore dropped, which
    // keeps a link back to a parent from recursing forever, while a link to a file is kept.
    const auto st = it->symlink_status(se);
    if (se) continue;
    if (fs::is_directory(st)) subfolders.push_back(name);
    else if (!fs::is_symlink(st) || IsFile(it->path())) files.push_back(name);
  }
  // Directory order is unspecified. Sorting makes the catalogue order repeatable, and that order
  // decides which candidate SearchCatalogue returns.
  std::sort(subfolders.begin(), subfolders.end());
  std::sort(files.begin(), files.end());
  const std::string prefix = folder == "/" ? folder : folder + "/";
  if (recurse == 1) {
    for (const auto& s : subfolders) SetStatusText(asker, "Found " + Quote(s));
    for (const auto& s : subfolders)
      FindFilesRecursive(asker, prefix + s, extensions, found, recurse, startTick, shown, getNonExts);
  }
  // The resource-fork folder of a Macintosh volume holds no sample files of its own.
  if (EqualNoCase(NamePart(folder), "resource.frk")) return;
  // IsFile is needed again because the listing also let through sockets, pipes and devices.
  for (const auto& f : files)
    if (IsFile(prefix + f) && PassesExtensionTest(prefix + f, f, extensions, getNonExts))
      found.push_back(prefix + f);
}

int32_t CatalogSampleFolders(Asker& asker, const std::string& samplePath, std::vector<std::string>& catalog, int64_t spentMs,
                             int32_t getNonExts) {
  const std::string name = NamePart(samplePath);
  const std::string chosen = ChooseFolder(
      asker, FolderPart(samplePath), "Can't find " + Quote(name) +
                                  ". Please select a Folder to catalog sample files, for finding this sample "
                                  "and others.");
  // A cancelled dialog leaves the catalogue as it was, and the 0 makes FindSample stop.
  if (chosen.empty()) return 0;
  return AddFolderToCatalog(asker, chosen, catalog, spentMs, getNonExts);
}

// catalog serves as input and output: the scan appends file paths behind the known folders, then
// all entries are reduced to distinct folders. {"/s/Drums/"} plus "/s/Drums/k.wav" and
// "/s/Bass/b.wav" becomes {"/s/Drums/", "/s/Bass/"}.
int32_t AddFolderToCatalog(Asker& asker, const std::string& folder, std::vector<std::string>& catalog,
                           int64_t spentMs, int32_t getNonExts) {
  const int nesting = StatusNestingCount();
  bool shown = false;
  // Subtracting spentMs moves the start into the past, so the status appears that much sooner.
  FindFilesRecursive(asker, folder, {".wav", ".aif", ".ksf", ".snd", ".s"}, catalog, 1, TickCountMs() - spentMs,
                     shown, getNonExts);
  while (StatusNestingCount() > nesting) ShowStatus(asker, -1);
  std::vector<std::string> folders;
  for (const auto& entry : catalog) {
    std::error_code ec;
    std::string f = fs::is_directory(entry, ec) ? WithSlash(entry) : FolderPart(entry);
    if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(std::move(f));
  }
  catalog = std::move(folders);
  // 2 means that the catalogue has folders, even if this scan added none.
  return catalog.empty() ? 0 : 2;
}

std::string FindSample(Asker& asker, std::string path, const std::string& storedName, SampleSearchRun& run,
                       const std::string& instrumentPath, bool immediate) {
  // Colon-separated references become backslash ones: "Disk:Kits:Kick" turns into
  // "Disk\Kits\Kick". A path that already has a backslash is left alone, so "C:\Kits\Kick.wav"
  // keeps its drive.
  if (!IsHostPath(path) && path.find(':') != std::string::npos && path.find('\\') == std::string::npos)
    std::replace(path.begin(), path.end(), ':', '\\');
  if (!storedName.empty() && path.size() >= storedName.size() &&
      EqualNoCase(std::string_view(path).substr(path.size() - storedName.size()), storedName)) {
    const std::string legal = MakeLegalName(storedName);
    if (legal != storedName && legal.size() == storedName.size())
      path.replace(path.size() - storedName.size(), storedName.size(), legal);
  }
  const std::string preferredParent = run.prefs.parentNamePrefer ? HoldingFolderName(path) : std::string();
  if (!run.renameRules.empty()) {
    std::vector<std::string> rules;
    // The rules are pairs of old and new text separated by NUL characters, applied in turn to the
    // name alone. Each works on the result of the one before; an unpaired last entry is ignored.
    // The separator is built by count because the literal "\0" would convert to an empty string.
    SplitText(run.renameRules, std::string(1, '\0'), rules);
    std::string name = NamePart(path);
    for (size_t i = 0; i + 1 < rules.size(); i += 2)
      if (!rules[i].empty()) name = ReplaceText(name, rules[i], rules[i + 1], run.caseSensitive);
    path = FolderPart(path) + name;
  }
  const std::string name = NamePart(path);
  // force skips the stated place and the instrument's surroundings and goes straight to the
  // catalogue.
  if (!run.force) {
    if (std::string hit = ExistingHostFile(path); !hit.empty()) return hit;
    if (!instrumentPath.empty()) {
      const std::string folder = FolderPart(instrumentPath);
      // In order of preference. For "/i/Piano.fxp" and "Kick.wav" these are "/i/Kick.wav",
      // "/i/Piano/Kick.wav" and "/i/Samples/Kick.wav".
      const std::vector<std::string> near = {
          FileIn(folder, name),
          FileIn(WithSlash(folder + StripExtension(NamePart(instrumentPath))), name),
          GetExtension(instrumentPath) == ".fxp" ? FileIn(folder + "Samples", name) : std::string()};
      for (const auto& h : near)
        if (!h.empty()) return h;
      // Last, the folders directly beside the instrument, one level deep and in sorted order so
      // that the same one wins every time.
      std::vector<std::string> subs;
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code se;
        if (fs::is_directory(it->symlink_status(se))) subs.push_back(it->path().string());
      }
      std::sort(subs.begin(), subs.end());
      for (const auto& s : subs)
        if (std::string h = FileIn(s, name); !h.empty()) return h;
    }
  }
  const int64_t spent = immediate ? 6000 : 0;
  for (;;) {
    if (std::string hit = SearchCatalogue(path, preferredParent, run); !hit.empty()) return hit;
    // State 1 asks for a folder at once, without the Yes/No/Cancel question. The state is then 2
    // or the search ends, so this branch runs at most once per call.
    if (run.catalogState == 1) {
      run.catalogState = CatalogSampleFolders(asker, path, run.catalog, spent, run.prefs.getNonExts);
      if (run.catalogState != 2) return {};
      continue;
    }
    const bool empty = run.catalog.empty();
    const std::string text =
        std::string(empty ? "Could not find sample " : "Still could not find sample ") + Quote(name) + ".\n\n" +
        (empty ? " Click Yes to start a current catalog of samples.\n"
               : " Click Yes to add to the current catalog of samples.\n") +
        " Click No to look for the sample manually, or to skip (then click Cancel on the next dialog).\n"
        " Click Cancel to stop looking for this sample.";
    const int answer = asker.Message(text, kYesNoCancel | kQuestion);
    if (answer == kYes) {
      // A cancelled folder dialog ends the search: asking again would never end under a batch prompter.
      run.catalogState = CatalogSampleFolders(asker, path, run.catalog, spent, run.prefs.getNonExts);
      if (run.catalogState != 2) return {};
      continue;
    }
    if (answer != kNo) return {};
    WriteLog("Could not find the sample " + name + " in catalog");
    for (;;) {
      FileDialogRequest req;
      req.title = "Locate or Replace " + name;
      req.filter = "All Files (*.*)|*.*";
      req.fileName = MakeLegalName(name);
      req.folder = IsHostPath(FolderPart(path)) ? FolderPart(path) : std::string();
      Question locate;
      locate.kind = QuestionKind::ChooseFile;
      locate.file = req;
      const std::string picked = asker.Put(locate).text.value_or(std::string());
      if (picked.empty()) {
        WriteLog("Could not find the sample " + name);
        return {};
      }
      // A path that is not a regular file brings the dialog up again; an empty answer is the way
      // out.
      if (!IsFile(picked)) continue;
      // The folder of the picked file joins the catalogue, so other samples lying there can be
      // found without a question. The file itself is returned whatever its name.
      const std::string folder = FolderPart(picked);
      if (std::find(run.catalog.begin(), run.catalog.end(), folder) == run.catalog.end())
        run.catalog.push_back(folder);
      return picked;
    }
  }
}

}  // namespace velunor
