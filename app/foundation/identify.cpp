// File-type identification by extension and content, the listing filter, and the set tests.
#include "foundation/identify.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/format_table.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/foundation_options.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr int64_t kHeadBytes = 512;

// The listing filter's extension lists (sets/identify.tsv): listing for modes 1 and 3, listing-samples for
// mode 2, and tree-excluded, the sample files that mode 1 leaves to mode 2.
bool Listed(std::string_view ext) {
  if (InSet(ext, TypeSet::kListing)) return true;
  // A type that a test adds is listed when it says so.
  for (const FileTypeInfo* t : TestFileTypes())
    if ((t->caps & kCapRead) != 0 && !t->extension.empty() && EqualNoCase(t->extension, ext)) return true;
  return false;
}

// At most maxBytes from the start of a file (fewer when the file is shorter; none for a missing file).
// A load failure is thrown: the callers without a handler of their own pass it on.
ByteBuffer ReadHead(std::string_view path, int64_t maxBytes) {
  ByteBuffer buf;
  if (const int32_t e = LoadFile(UnwatchedLoads(), path, buf, 0, maxBytes); e != 0)
    throw Error(e, "cannot read " + std::string(path), "LoadFile");
  return buf;
}

// The tag of n bytes at pos (a text field read with step 1); the caller has checked that they are there.
std::string Tag(const ByteBuffer& buf, int64_t pos, int64_t n) { return BytesToText(buf, pos, n, 1); }

// The tag when the buffer holds the bytes, else nothing (a test that needs them fails).
std::optional<std::string> TagIf(const ByteBuffer& buf, int64_t pos, int64_t n) {
  if (!buf.Contains(pos, n)) return std::nullopt;
  return Tag(buf, pos, n);
}

bool TagIs(const ByteBuffer& buf, int64_t pos, int64_t n, std::initializer_list<std::string_view> values) {
  auto t = TagIf(buf, pos, n);
  return t && std::find(values.begin(), values.end(), *t) != values.end();
}

// The EXS24 instrument header: 01 01 + LE32 40, or 00 01 + BE32 40.
bool IsExsHeader(const ByteBuffer& b) {
  if (!b.Contains(0, 8)) return false;
  if (b[0] == 1 && b[1] == 1 && GetLE(b, 4) == 40) return true;
  if (b[0] == 0 && b[1] == 1 && GetBE(b, 4) == 40) return true;
  return false;
}

bool IsCrLf(const ByteBuffer& b) { return b.Contains(0, 2) && b[0] == 13 && b[1] == 10; }

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The ASR-X sound-file test of the Ensoniq module, which accepts every file that passed the folder test.
bool IsASRXSoundFile(std::string_view) { return true; }

// ".sou" files are ASR-X sounds only inside a "sounds" folder with a "waves" entry beside it.
bool IsAsrxSoundPath(std::string_view path) {
  const std::string folder = GetFolder(path);
  if (folder.empty()) return false;
  const char sep = folder.back();
  if (!EndsWithNoCase(folder, std::string("sounds") + sep)) return false;
  const std::string parent = GetFolder(folder.substr(0, folder.size() - 1));
  return FileExists(parent + "waves") && IsASRXSoundFile(path);
}

void LogFilterFile(std::string_view path) { WriteLog("Filter Files FileName: " + std::string(path)); }

}  // namespace

int32_t FileTypeFromExtension(std::string_view name) { return FileTypeForExtension(GetExtension(name)); }

bool FilterFileByContent(std::string_view path, std::string_view ext, int32_t& code) {
  if (GetFileLength(path) == 0) return true;
  auto is = [&](std::initializer_list<std::string_view> exts) {
    return std::any_of(exts.begin(), exts.end(), [&](std::string_view e) { return EqualNoCase(e, ext); });
  };

  if (is({".efe", ".efa"})) {
    LogFilterFile(path);
    const ByteBuffer b = ReadHead(path, kHeadBytes);
    return b.Contains(50, 1) && b[50] == 3;
  }
  if (is({".ins"})) {
    LogFilterFile(path);
    const ByteBuffer b = ReadHead(path, kHeadBytes);
    if (TagIs(b, 0, 4, {"FORM", "RIFF"})) {
      code = ft::kSampleCell;
      return true;
    }
    if (IsCrLf(b)) {
      code = ft::kEnsoniqEfe;
      return true;
    }
    return false;
  }
  if (is({".bnk"})) {
    LogFilterFile(path);
    const ByteBuffer b = ReadHead(path, kHeadBytes);
    code = TagIs(b, 24, 6, {"O1Fine"}) ? ft::kWusikBank : ft::kRealityBank;
    return true;
  }
  if (is({".fxp"})) {
    const ByteBuffer b = ReadHead(path, kHeadBytes);
    if (TagIs(b, 0, 4, {"CcnK"}) && TagIs(b, 16, 4, {"VsSS", "VsSr"})) code = ft::kHalionProgram;
    return true;
  }
  if (is({".svd"})) {
    // A Fantom set shares the extension with the XV-5080's: its chunk tags (from byte 16) end in "FANS".
    const ByteBuffer b = ReadHead(path, kHeadBytes);
    if (TagIs(b, 2, 4, {"SVD1"}) && TagIs(b, 20, 4, {"FANS"})) code = ft::kFantom;
    return true;
  }
  if (is({".txt"})) {
    const std::string text = ReadTextFile(UnwatchedLoads(), path);
    if (text.find("vst samples,") == std::string::npos) return false;
    code = ft::kVstSamplesText;
    return true;
  }
  if (is({".dat"})) {
    const ByteBuffer b = ReadHead(path, 4);
    return b.size() == 4 && b.ToString() == "PluG";
  }
  if (is({".sou"})) return IsAsrxSoundPath(path);
  if (is({".krz", ".k25", ".k26"})) {
    if (CurrentOptions<FoundationOptions>().kurzweilIgnoreSplitFileCheck) return true;
    WriteLog("Filter Files Kurzweil FileName: " + std::string(path));
    const ByteBuffer b = ReadHead(path, 32);
    return b.Contains(12, 4) && GetBE(b, 12) < 2;
  }
  if (is({".out", ".sdk"})) {
    const ByteBuffer b = ReadHead(path, kHeadBytes);
    return TagIs(b, 4, 2, {"S5", "S-", "S3", "W-"});
  }
  return true;
}

int32_t FileTypeFromContent(std::string_view path) {
  const double length = GetFileLength(path);
  if (length <= 0) return 0;
  const ByteBuffer b = ReadHead(path, kHeadBytes);
  if (b.size() < 22) return 0;
  const std::string t0 = Tag(b, 0, 4);
  const std::string t8 = Tag(b, 8, 4);
  const std::string t16 = Tag(b, 16, 4);
  if (t0 == "FORM") {
    if (t8 == "AIFF" || t8 == "AIFC") return ft::kAif;
    if (t8 == "SCsi" || t8 == "SCin") return ft::kSampleCell;
    return 0;
  }
  if (t0 == "RIFF") {
    if (t8 == "WAVE") return ft::kWav;
    if (t8 == "sfbk") return ft::kSoundFont;
    if (t8 == "DLS") return ft::kGig;
    if (t8 == "ART") return ft::kGigaArticulation;
    return 0;
  }
  if (t0 == "SMP1") return ft::kTritonSample;
  if (t0 == "PluG") return ft::kUviPlugin;
  if (t0 == "CcnK" && (t16 == "VsSS" || t16 == "VsSr")) return ft::kHalionProgram;
  if (IsExsHeader(b)) return ft::kExs24;
  if (IsCrLf(b)) {
    const std::string t = LowerAscii(Tag(b, 2, 14));
    if (t.find("file:") != std::string::npos) return ft::kEnsoniqEfe;
    if (t.find("disk:") != std::string::npos) return ft::kEnsoniqEde;
    return 0;
  }
  return 0;
}

int32_t GetFileType(std::string_view path) {
  if (path.empty()) return 0;
  const std::string ext = GetExtension(path);
  int32_t code = 0;
  FilterFileByContent(path, ext, code);
  if (code != 0) return code;
  if (!ext.empty()) {
    code = FileTypeForExtension(ext);
    if (code == ft::kAiffLong) return ft::kAif;
    if (code != 0) return code;
  }
  return FileTypeFromContent(path);
}

bool FilterFiles(std::string_view path, int mode, bool useFilterSetting) {
  try {
    const std::string ext = GetExtension(path);
    if (ext.empty()) {
      if (mode == 1 || mode == 3) {
        if (StripPath(path, kDefaultNameLimit, kNoImageFamily) == "0000") return true;
        // Four characters: "f" and three digits (a short name given on its own).
        if (path.size() == 4 && (path[0] == 'f' || path[0] == 'F') &&
            std::all_of(path.begin() + 1, path.end(), [](char c) { return c >= '0' && c <= '9'; }))
          return true;
        const ByteBuffer b = ReadHead(path, kHeadBytes);
        if (b.size() < 2) return false;
        return IsExsHeader(b) || TagIs(b, 0, 4, {"CcnK"});
      }
      if (mode == 2) {
        const ByteBuffer b = ReadHead(path, kHeadBytes);
        return TagIs(b, 8, 4, {"AIFF", "AIFC", "WAVE"});
      }
      return false;
    }
    if (mode == 1 && InSet(ext, TypeSet::kTreeExcluded)) return false;
    bool listed = false;
    const std::string setting =
        useFilterSetting && mode != 2 ? CurrentOptions<FoundationOptions>().filterFileExts : std::string("All");
    if (!useFilterSetting || mode == 2 || EqualNoCase(setting, "All")) {
      if (mode == 1 || mode == 3)
        listed = Listed(ext);
      else if (mode == 2)
        listed = InSet(ext, TypeSet::kListingSamples);
    } else {
      size_t start = 0;
      while (start <= setting.size() && !listed) {
        size_t stop = setting.find(';', start);
        if (stop == std::string::npos) stop = setting.size();
        std::string_view part = std::string_view(setting).substr(start, stop - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        listed = !part.empty() && EqualNoCase(part, ext);
        start = stop + 1;
      }
    }
    if (!listed) return false;
    int32_t code = 0;
    return FilterFileByContent(path, ext, code);
  } catch (const Cancelled&) {
    throw;
  } catch (const Error& e) {
    LogErrorReport(e.number(), e.systemError(), e.description(), "FilterFiles");
  } catch (const std::exception& e) {
    LogErrorReport(err::kInvalidCall, 0, e.what(), "FilterFiles");
  }
  return false;
}

int32_t AkaiEntryFileType(uint8_t typeByte, int32_t flag) {
  if (flag != 1) return 0;
  switch (typeByte) {
    case 0xF0: return ft::kAkaiS3000Program;
    case 0xF3: return ft::kAkaiS3000Sample;
    case 0xF4: return ft::kAkaiEntryF4;
    case 0xED: return ft::kAkaiEntryED;
    case 0x70: return ft::kAkaiS1000Program;
    case 0x73: return ft::kAkaiS1000Sample;
    default: return 0;
  }
}

// ---- Set tests: the sets of sets/identify.tsv -------------------------------------------------------

bool IsShortCircuitGroup(int32_t c) { return InSet(c, TypeSet::kShortCircuitGroup); }
bool IsMachFiveFile(int32_t c) { return InSet(c, TypeSet::kMachfive); }
bool IsPulsarOrStsFile(int32_t c) { return InSet(c, TypeSet::kPulsarOrSts); }
bool IsProject5File(int32_t c) { return InSet(c, TypeSet::kProject5); }
bool IsUnityFile(int32_t c) { return InSet(c, TypeSet::kUnity); }
bool IsMotifFile(int32_t c) { return InSet(c, TypeSet::kMotif); }
bool IsRecycleFile(int32_t c) { return InSet(c, TypeSet::kRecycle); }
bool IsKurzweilFile(int32_t c) { return InSet(c, TypeSet::kKurzweil); }
bool IsMesaFile(int32_t c) { return InSet(c, TypeSet::kMesa); }
bool IsRolandFile(int32_t c) { return InSet(c, TypeSet::kRoland); }
bool IsAkaiFile(int32_t c) { return InSet(c, TypeSet::kAkai); }
bool IsKontaktFile(int32_t c) { return InSet(c, TypeSet::kKontakt); }
bool IsEnsoniqFile(int32_t c) { return InSet(c, TypeSet::kEnsoniq); }
bool IsAuditionFile(int32_t c) { return InSet(c, TypeSet::kAudition); }
bool IsFantomFile(int32_t c) { return InSet(c, TypeSet::kFantom); }
bool IsAkaiFamilyFile(int32_t c) { return InSet(c, TypeSet::kAkaiFamily); }
bool IsEmuFile(int32_t c) { return InSet(c, TypeSet::kEmu); }
bool IsSoftwareInstrumentFile(int32_t c) { return InSet(c, TypeSet::kSoftwareInstrument); }
bool IsAkaiCompatibleFile(int32_t c) { return InSet(c, TypeSet::kAkaiCompatible); }
bool IsCommonExchangeFile(int32_t c) { return InSet(c, TypeSet::kCommonExchange); }

std::string EmptyFileTypeValue() { return {}; }

bool IsSampleFile(int32_t c) { return InSet(c, TypeSet::kSample); }
bool IsSampleFile(std::string_view name) { return InSet(GetExtension(name), TypeSet::kSample); }

bool IsSampleContainerTarget(int32_t c) { return InSet(c, TypeSet::kSampleContainerTarget); }

bool AddsZonesAsObjects(int32_t c) { return InSet(c, TypeSet::kZonesAsObjects); }

// Kontakt instruments and multis, and Motif voices, embed their samples or not as a setting says.
bool WritesEmbeddedSamples(int32_t c, bool kontaktFlag, bool motifFlag) {
  if (c == ft::kKontaktInstrument || c == ft::kKontaktMulti) return kontaktFlag;
  if (c == ft::kMotifAllVoices) return motifFlag;
  return InSet(c, TypeSet::kEmbeddedSamples);
}

bool WritesSeparateSamples(int32_t c, bool kontaktFlag, bool motifFlag) {
  if (c == ft::kKontaktInstrument || c == ft::kKontaktMulti) return !kontaktFlag;
  if (c == ft::kMotifAllVoices) return !motifFlag;
  return InSet(c, TypeSet::kSeparateSamples);
}

bool IsWaveListTarget(int32_t c) { return InSet(c, TypeSet::kWaveListTarget); }

bool IsInstrumentTargetType(int32_t c) { return InSet(c, TypeSet::kInstrumentTarget); }

}  // namespace velunor
