/*
 * Turns a source path and type into a loaded buffer, a master name and a confirmed target path.
 * FileArrayProcess does so in that order, since a name the caller did not give is read from the
 * loaded bytes by ObjectMasterName, and the path is built from the name. Loose Kurzweil and
 * SampleCell files first get a 512-byte header, so that later readers find them laid out like
 * complete objects. An empty result tells the caller to write nothing.
 */
#include "translate/fileload.h"

#include <algorithm>
#include <filesystem>

#include "devices/detect.h"
#include "formats/akai/akai_names.h"
#include "formats/giga/gigread.h"
#include "foundation/dialogs.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "samples/riff_lists.h"
#include "samples/stripsamples.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

std::string TrimSpaces(std::string s) {
  const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t'; };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// bytes up to the first NUL (no more than length), as they are.
std::string CutAtNul(const ByteBuffer& b, int64_t pos, int64_t length) {
  if (!b.Contains(pos, 0)) return {};
  length = std::min<int64_t>(length, static_cast<int64_t>(b.size()) - pos);
  std::string s;
  for (int64_t i = 0; i < length; ++i) {
    const uint8_t c = b.at(pos + i);
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

// length counts characters and step the bytes from one to the next: the Ensoniq name, 12
// characters at step 2, spans 24 bytes. The span is cut to what the buffer still holds after pos.
std::string Text(const ByteBuffer& b, int64_t pos, int64_t length, int64_t step = 1) {
  if (!b.Contains(pos, 0)) return {};
  const int64_t room = static_cast<int64_t>(b.size()) - pos;
  return BytesToText(b, pos, std::min(length * step, room), step);
}

// A range test, so the Kurzweil type codes must stay consecutive, with no other type numbered
// between the two ends.
bool IsKurzweilType(int32_t t) { return t >= ft::kKurzweilKrz && t <= ft::kKurzweilK26; }

std::string FileStem(const std::string& path) { return StripExtension(StripPath(path, 100000)); }

}  // namespace

// The former byte 0 moves to 512, so the header may go on only once. fileLength is stored as
// given; FileArrayProcess passes the length on disk, without these 512 bytes.
void AddKurzweilObjectHeader(ByteBuffer& buffer, const std::string& masterName, const std::string& sourcePath,
                             int64_t fileLength) {
  ByteBuffer head(512);
  std::string name = masterName.substr(0, 8);
  name.resize(8, ' ');
  for (size_t i = 0; i < 8; ++i) PutLE(head, static_cast<int64_t>(i), static_cast<uint8_t>(name[i]), 1);
  std::string ext = sourcePath.size() >= 3 ? sourcePath.substr(sourcePath.size() - 3) : sourcePath;
  for (size_t i = 0; i < ext.size(); ++i)
    PutLE(head, 8 + static_cast<int64_t>(i), std::toupper(static_cast<unsigned char>(ext[i])), 1);
  PutLE(head, 11, 16, 1);
  PutLE(head, 20, 0x107C9CAE, 4);
  PutLE(head, 26, static_cast<uint32_t>(fileLength), 4);
  head.append(buffer);
  buffer = std::move(head);
}

std::string ObjectMasterName(Asker& asker, const ByteBuffer& b, int32_t t, const std::string& sourcePath) {
  return ObjectMasterName(asker, b, t, sourcePath, FileLoadOptions::Load());
}

// A case that breaks has its name trimmed of underscores at the end, unless it clears the flag. A
// case that returns skips this, so a name taken from the file name keeps its underscores.
std::string ObjectMasterName(Asker& asker, const ByteBuffer& b, int32_t t, const std::string& sourcePath,
                             const FileLoadOptions& options) {
  std::string name;
  bool underscores = true;
  switch (t) {
    case ft::kEnsoniqFamily: case ft::kEnsoniqEfe: name = Text(b, 522, 12, 2); break;
    case ft::kEsiBank: name = Text(b, 528, 16); break;
    case ft::kEosFile: name = Text(b, 0, 16); break;
    case ft::kExs24: return TrimSpaces(CutAtNul(b, 20, 64));
    case ft::kAkaiFamily: case ft::kAkaiS5000Program:
      underscores = false;
      name = b.Contains(0, akai::kAkaiNameLength) ? akai::GetAkaiName(b, 0) : std::string();
      // A name with this prefix points to a longer one: its first ten characters, trimmed, name a
      // .tmp file in the temporary folder. If LoadFile does not return 0, the short name stays.
      if (name.rfind("+V+X+Q+", 0) == 0) {
        ByteBuffer longName;
        if (LoadFile(asker, (fs::path(GetTempFolder()) / (TrimSpaces(name.substr(0, 10)) + ".tmp")).string(), longName) == 0)
          name = longName.ToString();
      }
      break;
    case 3:
      underscores = false;
      name = b.Contains(3, akai::kAkaiNameLength) ? akai::GetAkaiName(b, 3) : std::string();
      break;
    case ft::kWav: return StripPath(sourcePath, 100000);
    case ft::kSoundFont: {
      const std::string stem = FileStem(sourcePath);
      if (options.soundFontFileName || stem.empty()) name = giga::GetRiffInfoName(b);
      else return stem;
      break;
    }
    case ft::kRolandImage: name = options.roland3Names ? Text(b, 4, 12) : Text(b, 0, 16); break;
    case ft::kKurzweilKrz: case ft::kKurzweilK25: case ft::kKurzweilK26: name = TrimSpaces(Text(b, 0, 8)); break;
    case ft::kSampleCell: name = TrimSpaces(Text(b, 0, 512)); break;
    case ft::kReCycle: {
      const std::string file = StripPath(sourcePath, 100000);
      // Drops the extension with its dot: "loop.rx2" gives "loop". The size test keeps the
      // unsigned subtraction from wrapping on shorter names.
      return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
    }
    // For a name of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the erase
    // empties it.
    case ft::kHalionProgram: name = CutAtNul(b, 28, 28); name.erase(name.find_last_not_of(' ') + 1); return name;
    default: return {};
  }
  return underscores ? TrimUnderscores(name) : name;
}

// buffer can be changed even when the result is empty: loading, the added header and the test-mode
// strip all come before the questions about the target.
std::string FileArrayProcess(Asker& asker, std::string& path, ByteBuffer& buffer, int32_t& sourceType,
                             std::string& extension, const std::string& masterNameIn, int32_t conflictFlags) {
  const bool testMode = FileLoadOptions::Load().testMode;
  std::string masterName = masterNameIn;
  WriteLog("Entering FileArrayProcess");
  WriteLog("  FileName: " + path);
  WriteLog("  SrcFT: " + std::to_string(sourceType));
  WriteLog("  Ext: " + extension);
  std::error_code ec;
  const bool isFolder = !path.empty() && fs::is_directory(RemoveBackslash(path), ec);
  if (!path.empty() && !isFolder) {
    const int64_t length = static_cast<int64_t>(fs::file_size(path, ec));
    const std::string saved = StatusText();
    // A window is opened only for a file above 4,000,000 bytes while no status is showing. Within
    // a caller's status only the text changes, and saved puts it back, so the caller's window is
    // not closed here.
    const bool opened = !ec && length > 4'000'000 && StatusNestingCount() < 1;
    if (opened) ShowStatus(asker, 1, "Loading " + path + "...");
    else if (!ec && length > 4'000'000) SetStatusText(asker, "Loading " + path + "...");
    if (sourceType == ft::kGig) {
      int32_t count = 0, layout = 0;
      int64_t offset = 0;
      ReadDlsInstrumentList(path, buffer, count, offset, layout);
    } else {
      LoadFile(asker, path, buffer);
    }
    if (opened) ShowStatus(asker, -1);
    else if (StatusNestingCount() > 0) SetStatusText(asker, saved);
    if (IsKurzweilType(sourceType) && buffer.size() >= 4) {
      const std::string magic = buffer.Slice(0, 4).ToString();
      // These letters at byte 0 mark a file without the object header, which would start with a
      // name. The name has to be settled before the header is built; once set, it also makes the
      // code skip the ObjectMasterName block below, test-mode strip included.
      if (magic == "PRAM" || magic == "SROM") {
        if (masterName.empty()) masterName = FileStem(path);
        AddKurzweilObjectHeader(buffer, masterName, path, length);
      }
    } else if (sourceType == ft::kSampleCell && buffer.size() >= 4) {
      const std::string magic = buffer.Slice(0, 4).ToString();
      if (magic == "FORM" || magic == "RIFF") {
        if (masterName.empty()) masterName = FileStem(path);
        ByteBuffer head(512);
        for (size_t i = 0; i < masterName.size() && i < 512; ++i)
          PutLE(head, static_cast<int64_t>(i), static_cast<uint8_t>(masterName[i]), 1);
        head.append(buffer);
        buffer = std::move(head);
      }
    }
  }
  if (masterName.empty()) {
    masterName = ObjectMasterName(asker, buffer, sourceType, path);
    static const int32_t kStripped[] = {ft::kEnsoniqFamily, ft::kEnsoniqEfe, ft::kEsiBank, ft::kEosFile,
                                        ft::kAkaiFamily, ft::kAkaiS5000Program, 3, ft::kWav, ft::kSoundFont,
                                        ft::kRolandImage, ft::kKurzweilKrz, ft::kKurzweilK25, ft::kKurzweilK26,
                                        ft::kHalionProgram};
    if (testMode && std::find(std::begin(kStripped), std::end(kStripped), sourceType) != std::end(kStripped)) {
      // Variants share one code for the strip: an S5000 program goes as the Akai family, and K25
      // and K26 go as KRZ.
      const int32_t code = sourceType == ft::kEnsoniqFamily ? ft::kEnsoniqEfe
                           : sourceType == ft::kAkaiS5000Program ? ft::kAkaiFamily
                           : IsKurzweilType(sourceType) ? ft::kKurzweilKrz
                           : sourceType;
      StripSampleData(asker, "", buffer, code & 0xFF);
    }
  }
  masterName = TrimSpaces(masterName);
  WriteLog("  MasterName: " + masterName);

  std::string target;
  if (extension == ".sou" || extension == ".ksc" || extension == ".svd") {
    std::string folder = isFolder || path.empty() ? RemoveBackslash(path) : RemoveBackslash(GetFolder(path));
    // For a source /a/b/x the .sou file goes to /a/b/sounds, with a WAVES folder made beside it.
    // From /a/Sounds/x it stays in that folder, as the comparison ignores case, and no folder is
    // made.
    if (extension == ".sou") {
      std::string last = StripPath(folder, 100000);
      std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (last != "sounds") {
        std::string sounds = AddBackslash(folder) + "sounds", waves = AddBackslash(folder) + "WAVES";
        MakeFolder(sounds);
        MakeFolder(waves);
        folder = sounds;
      }
    }
    target = AddBackslash(folder) + MakeLegalName(masterName) + extension;
    if (ResolveExistingTarget(asker, target, 13) == 2) return {};
  } else if (isFolder) {
    target = AddBackslash(RemoveBackslash(path)) + MakeLegalName(masterName) + extension;
  } else {
    target = GetTargetFilePath(asker, path, masterName, extension);
    if (target.empty()) return {};
  }
  WriteLog("  DestFileName: " + target);
  // Only the folder changes, the file name stays. This comes before CheckTargetFile so that its
  // question about an existing file concerns the newly chosen place.
  if (IsOnCdRom(target)) {
    const std::string folder =
        ChooseFolder(asker, "/", "Please choose a directory where this file can be written to...");
    if (folder.empty()) return {};
    target = AddBackslash(folder) + StripPath(target, 100000);
  }
  // Only a write answer (6, or 8 for the rest) lets the caller write; skip, skip all and cancel do not.
  const int32_t answer = CheckTargetFile(asker, target, extension, conflictFlags);
  if (answer != tfc::kWrite && answer != tfc::kYesToAll) return {};
  return target;
}

}  // namespace velunor
