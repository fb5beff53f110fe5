// Container listers for the software-sampler files: Kontakt instruments and multis, Battery kits, LM4 drum
// programs, ReCycle files, Emulator X banks, HALion programs, MachFive presets and sound-library banks.
#include "directory/container_list_soft.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "directory/container_items.h"
#include "directory/listing.h"
#include "formats/machfive/machfive_bank.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_tools.h"
#include "formats/soft/kontakt_xml.h"
#include "formats/soft/sampletank.h"
#include "formats/soft/soft_extract.h"
#include "formats/soft/unitychunks.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "platform/durnix_bind.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "zones/zone_halion.h"
#include "zones/zone_kontakt.h"

namespace velunor {

namespace fs = std::filesystem;
using containers::Clamp32;
using containers::Item;

namespace containers {

int32_t FileLength(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return 0;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : Clamp32(static_cast<int64_t>(size));
}

}  // namespace containers

namespace {

ByteBuffer Load(Asker& asker, const std::string& path) {
  ByteBuffer image;
  if (LoadFile(asker, path, image) != 0 || image.empty()) throw Error(err::kFileNotFound, "cannot read " + path, "ListContainerItems");
  return image;
}

std::string Numbered(const char* prefix, int64_t n) {
  char s[32];
  std::snprintf(s, sizeof s, "%s%03lld", prefix, static_cast<long long>(n));
  return s;
}

// The last part of a stored name, whichever separator it uses.
std::string LastPart(const std::string& name) {
  const size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

int32_t ToInt(const std::string& s, int32_t fallback) {
  try {
    return s.empty() ? fallback : static_cast<int32_t>(std::lround(std::stod(s)));
  } catch (const std::exception&) {
    return fallback;
  }
}

int32_t TypeOf(const std::string& path) {
  try {
    return GetFileType(path);
  } catch (const Error&) {
    return 0;
  }
}

// ---- Kontakt ----

struct KontaktNames {
  std::string program, group, zone;
};

KontaktNames NamesOf(const std::string& text) {
  if (text.find("K2_Container") != std::string::npos) return {"K2_Program", "K2_Group", "K2_Zone"};
  return {"NiSS_Program", "NiSS_Group", "NiSS_Zone"};
}

// The start tag of the element at at, through its ">".
std::string StartTag(const std::string& text, size_t at) {
  const size_t end = text.find('>', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// Positions of every "<TAG" element (the tag followed by a blank, "/" or ">").
std::vector<size_t> Elements(const std::string& text, const std::string& tag) {
  std::vector<size_t> at;
  const std::string open = "<" + tag;
  for (size_t p = text.find(open); p != std::string::npos; p = text.find(open, p + open.size())) {
    const size_t after = p + open.size();
    if (after < text.size() && (text[after] == ' ' || text[after] == '>' || text[after] == '/' || text[after] == '\r' ||
                                text[after] == '\n'))
      at.push_back(p);
  }
  return at;
}

std::string ElementName(const std::string& text, size_t at, const std::string& tag) {
  std::string name = UnescapeXMLText(GetXMLValue(StartTag(text, at), 0, "name"));
  if (name.empty()) name = GetXMLValue(GetXMLElementBlock(text, at, tag), 0, "name", true);
  return name;
}

struct KontaktZone {
  size_t at = 0;
  int32_t group = 0;
  std::string path;
  std::string xml;
};

std::vector<KontaktZone> ReadZones(const CDirectory& node, const std::string& text, const KontaktNames& k) {
  std::vector<KontaktZone> zones;
  for (size_t at : Elements(text, k.zone)) {
    if (EscStopPressed()) break;
    KontaktZone z;
    z.at = at;
    z.xml = GetXMLElementBlock(text, at, k.zone);
    z.group = ToInt(GetXMLValue(StartTag(text, at), 0, "groupIdx"), 0);
    for (const char* key : {"file", "file_ex", "file_ex2"}) {
      const std::string v = GetXMLValue(z.xml, 0, key, true);
      if (v.empty()) continue;
      z.path = ResolveKontaktSamplePath(node.Path, DecodeKontaktPath(v));
      break;
    }
    zones.push_back(std::move(z));
  }
  return zones;
}

// The part of a Kontakt file a node lists: the whole instrument file, or inside a multi the element of the
// instrument (the node's own position, or for a group the instrument's, kept as its ParentLoc). base is
// where that part begins, so that the items carry positions in the whole text.
std::string KontaktPart(const CDirectory& node, const KontaktNames& k, const std::string& text, size_t& base) {
  base = 0;
  const int64_t at = node.FileType == ft::kKontaktInstrument ? node.FileLoc : node.ParentLoc;
  if (at <= 0 || TypeOf(node.Path) == ft::kKontaktInstrument) return text;
  std::string block = GetXMLElementBlock(text, size_t(at), k.program);
  if (block.empty()) return text;
  base = size_t(at);
  return block;
}

void ListKontakt(const CDirectory& node, DirectoryList& out) {
  const std::string whole = LoadKontaktXML(node.Path);
  if (whole.empty()) throw Error(err::kBadFormat, "no Kontakt text in " + node.Path, "ListContainerItems");
  const KontaktNames k = NamesOf(whole);
  const bool multi = node.FileType != ft::kKontaktInstrument && node.FileType != kKontaktGroupItem;
  if (multi) {
    for (size_t at : Elements(whole, k.program)) {
      DirectoryPtr d = Item(node, ft::kKontaktInstrument, ElementName(whole, at, k.program));
      d->FileLoc = Clamp32(int64_t(at));
      out.push_back(d);
    }
    return;
  }
  size_t base = 0;
  const std::string text = KontaktPart(node, k, whole, base);
  const int32_t instrument = Clamp32(int64_t(base));
  auto place = [&](size_t local) { return Clamp32(int64_t(base + local)); };
  // Group elements by their index= value, in text order.
  std::vector<std::pair<int32_t, size_t>> groups;
  for (size_t at : Elements(text, k.group))
    groups.emplace_back(ToInt(GetXMLValue(StartTag(text, at), 0, "index"), int32_t(groups.size())), at);
  const std::vector<KontaktZone> zones = ReadZones(node, text, k);
  if (node.FileType == kKontaktGroupItem) {
    std::set<std::string> seen;
    for (const KontaktZone& z : zones) {
      if (z.group != node.FileSize || z.path.empty() || !seen.insert(z.path).second) continue;
      DirectoryPtr d = Item(node, ft::kWav, LastPart(z.path));
      d->Path = z.path;
      d->FileLoc = place(z.at);
      d->FileSize = containers::FileLength(z.path);
      out.push_back(d);
    }
    return;
  }
  for (const auto& [index, at] : groups) {
    DirectoryPtr d = Item(node, kKontaktGroupItem, ElementName(text, at, k.group));
    d->FileLoc = place(at);
    d->FileSize = index;
    d->ParentLoc = instrument;
    out.push_back(d);
  }
  // One item per zone: a sample two zones play is listed twice.
  for (const KontaktZone& z : zones) {
    if (z.path.empty()) continue;
    DirectoryPtr d = Item(node, TypeOf(z.path), LastPart(z.path));
    d->Path = z.path;
    d->FileLoc = place(z.at);
    for (const auto& [index, at] : groups)
      if (index == z.group) d->VolLoc = place(at);
    d->ParentLoc = instrument;
    d->FileSize = containers::FileLength(z.path);
    auto w = std::make_shared<CWAVFileInfo>();
    w->LoKey = ToInt(GetXMLValue(z.xml, 0, "lowKey", true), 0);
    w->HiKey = ToInt(GetXMLValue(z.xml, 0, "highKey", true), 127);
    w->LoVel = ToInt(GetXMLValue(z.xml, 0, "lowVelocity", true), 0);
    w->HiVel = ToInt(GetXMLValue(z.xml, 0, "highVelocity", true), 127);
    d->wInfo = w;
    out.push_back(d);
  }
}

// ---- Battery kits ----

void ListBattery(Asker& asker, const CDirectory& node, DirectoryList& out) {
  const std::string text = ReadTextFile(asker, node.Path);
  constexpr std::string_view key = "<Sample file=";
  std::set<std::string> seen;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    size_t start = at;
    const std::string value = UnescapeXMLText(GetQuotedValue(text, key, start));
    if (value.empty()) continue;
    const std::string path = ResolveNISamplePath(value, node.Path);
    if (!seen.insert(path).second) continue;
    DirectoryPtr d = Item(node, TypeOf(path), LastPart(path));
    d->Path = path;
    d->FileLoc = Clamp32(int64_t(at));
    out.push_back(d);
  }
}

// ---- LM4 drum programs ----

void ListLm4(Asker& asker, const CDirectory& node, DirectoryList& out) {
  constexpr int64_t kMost = 999'999;
  ByteBuffer image;
  if (LoadFile(asker, node.Path, image, 0, kMost) != 0) throw Error(err::kFileNotFound, "cannot read " + node.Path, "ListContainerItems");
  const std::string text = image.ToString();
  if (LowerCodePage(text.substr(0, 12)) != "vst samples,") return;
  const std::string folder = GetFolder(node.Path);
  std::vector<std::string> lines;
  SplitText(text, "\r\n", lines);
  size_t at = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    if (SplitText(line, ",", fields) == 15) {
      // Only the file name: a stored path never leads out of the program's folder.
      const std::string file = LastPart(fields[5]);
      if (!file.empty() && file != "." && file != "..") {
        const std::string path = folder + file;
        DirectoryPtr d = Item(node, TypeOf(path), StripExtension(file));
        d->Path = path;
        d->FileLoc = Clamp32(int64_t(at));
        d->FileSize = containers::FileLength(path);
        out.push_back(d);
      }
    }
    at += line.size() + 2;
  }
}

// ---- ReCycle ----

void ListRex(Asker& asker, const CDirectory& node, DirectoryList& out) {
  const ByteBuffer image = Load(asker, node.Path);
  const int64_t appl = FindChunk(image, "APPL", 12, true);
  if (appl <= 0 || !image.Contains(appl, 8)) throw Error(err::kBadFormat, "no APPL chunk in " + node.Path, "ListContainerItems");
  DirectoryPtr d = Item(node, ft::kReCycleSlice, StripExtension(LastPart(node.Path)));
  d->FileLoc = Clamp32(appl);
  d->FileSize = Clamp32(int64_t(GetDWordBE(image, appl + 4)) + 8);
  d->VolLoc = Clamp32(FindChunk(image, "COMM", 12, true));
  out.push_back(d);
}

// The slices of the "APPL" block the node names: 128 entries of 12 bytes from 740, first frame and length.
void ListRexSlices(Asker& asker, const CDirectory& node, DirectoryList& out) {
  constexpr int64_t kTable = 740, kEntries = 128, kEntry = 12;
  if (node.ParentLoc != 0 || node.FileLoc <= 0) return;  // a slice has no items
  ByteBuffer block;
  if (LoadFile(asker, node.Path, block, node.FileLoc, node.FileSize) != 0 || !block.Contains(kTable, kEntries * kEntry))
    throw Error(err::kBadFormat, "no ReCycle slice table in " + node.Path, "ListContainerItems");
  for (int64_t i = 0; i < kEntries; ++i) {
    const int64_t first = GetDWordBE(block, kTable + kEntry * i), length = GetDWordBE(block, kTable + kEntry * i + 4);
    if (length <= 0 || int32_t(length) <= 0) continue;
    DirectoryPtr d = Item(node, ft::kReCycleSlice, Numbered("Slice ", int64_t(out.size()) + 1));
    d->FileLoc = Clamp32(2 * first);
    d->FileSize = Clamp32(2 * length);
    d->ParentLoc = node.FileLoc;
    d->VolLoc = node.VolLoc;
    out.push_back(d);
  }
}

// REX2 files: the slices rendered by the REX library into the program's own temporary folder.
void ListRx2(const CDirectory& node, DirectoryList& out) {
  const fs::path folder = fs::path(GetTempFolder()) / "recycle-list";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  const int32_t count = durnix::ExtractRecycle(node.Path, (folder / "").string(), -1);
  if (count <= 0) throw Error(err::kBadFormat, "the REX library cannot render " + node.Path, "ListContainerItems");
  for (int32_t i = 0; i < count; ++i) {
    DirectoryPtr d = Item(node, ft::kReCycleSlice, Numbered("Slice ", i + 1));
    d->FileLoc = i;
    out.push_back(d);
  }
}

// ---- Emulator X banks (little-endian) ----

void ListEmulatorX(Asker& asker, const CDirectory& node, DirectoryList& out) {
  constexpr int64_t kTable = 20, kEntry = 78;
  const ByteBuffer image = Load(asker, node.Path);
  if (!image.Contains(16, 4)) throw Error(err::kBadFormat, "no entry table in " + node.Path, "ListContainerItems");
  const int64_t end = std::min<int64_t>(kTable + GetDWordLE(image, 16), int64_t(image.size()));
  for (int64_t e = kTable; e + kEntry <= end; e += kEntry) {
    const std::string tag = BytesToText(image, e, 4);
    const bool preset = tag == "E5P1";
    if (!preset && tag != "E5SL") continue;
    DirectoryPtr d = Item(node, preset ? kEmulatorXPreset : kEmulatorXSample, BytesToText(image, e + 14, 32, 2));
    d->FileSize = Clamp32(GetDWordLE(image, e + 4));
    d->VolLoc = int32_t(GetWordLE(image, e + 12));
    d->ParentLoc = Clamp32(e);
    const int64_t chunk = GetDWordLE(image, e + 8);
    if (preset) d->FileLoc = Clamp32(chunk);
    else if (image.Contains(chunk + 8, 2)) d->FileLoc = int32_t(GetWordLE(image, chunk + 8)) - 1;
    out.push_back(d);
  }
}

// ---- HALion programs ----

// The chunk list of a program file; inside a VST preset wrapper it begins at 2108.
int64_t HalionChunkStart(const ByteBuffer& image) {
  return BytesToText(image, 0, 4) == "CcnK" ? 2108 : kHalionFirstChunk;
}

void ListHalion(Asker& asker, CDirectory& node, DirectoryList& out) {
  ByteBuffer image = Load(asker, node.Path);
  int64_t at = HalionChunkStart(image);
  if (node.FileType == kHalionProgramItem || node.FileType == kHalionSampleItem) {
    if (!image.Contains(node.FileLoc, 8)) throw Error(err::kBadFormat, "no chunk at " + std::to_string(node.FileLoc), "ListContainerItems");
    at = node.FileLoc + (node.FileType == kHalionProgramItem ? 8 + int64_t(GetDWordBE(image, node.FileLoc + 4)) : 0);
  }
  const SampleNameTable none(0, 4);
  int64_t total = 0;
  while (image.Contains(at, 8)) {
    const std::string tag = BytesToText(image, at, 4);
    const int64_t size = GetDWordBE(image, at + 4);
    if (tag == "HaPa") {
      if (node.FileType != ft::kHalionProgram) break;  // a program node lists its own chunks only
      // The name field, as far as the chunk holds it.
      const int64_t nameLength = std::clamp<int64_t>(at + 8 + size - (at + 368), 0, 256);
      DirectoryPtr d = Item(node, kHalionProgramItem, BytesToText(image, at + 368, nameLength));
      d->FileLoc = Clamp32(at);
      d->FileSize = Clamp32(int64_t(GetDWordBE(image, at + 16)) + GetDWordBE(image, at + 20));
      d->VolLoc = Clamp32(GetDWordBE(image, at + 20));
      out.push_back(d);
    } else if (tag == "HaSm") {
      std::string path, name;
      ReadHALionSampleStrings(image, at, path, name);
      DirectoryPtr d = Item(node, ft::kWav, name.empty() ? LastPart(path) : name);
      d->Path = path;
      d->FileLoc = Clamp32(at);
      SampleInfo info;
      if (containers::FileLength(path) > 0 && GetWAVInfo(path, info)) {
        d->FileSize = info.DataSize;
      } else {
        const CKontaktStruct z = GetKZFromHALion(image, none, at, kHalionQuickRead);
        const int64_t channels = std::max(1, z.wInfo.Channels), bytes = std::max(1, z.wInfo.Bits / 8);
        d->FileSize = Clamp32(int64_t(z.wInfo.SE) * bytes * channels);
      }
      total += d->FileSize;
      out.push_back(d);
      if (node.FileType == kHalionSampleItem) break;
    } else {
      break;  // "Harp" and anything else end the list
    }
    if (size < 0 || at + 8 + size <= at) break;
    at += 8 + size;
  }
  node.TotalFileSize = Clamp32(total);
}

// ---- MachFive presets ----

void ListMachFivePreset(Asker& asker, const CDirectory& node, DirectoryList& out) {
  constexpr int64_t kCount = 3660, kFirst = 3664, kPlain = 968, kPath = 864;
  const ByteBuffer image = Load(asker, node.Path);
  if (!image.Contains(kCount, 4)) throw Error(err::kBadFormat, "no keygroup table in " + node.Path, "ListContainerItems");
  const int64_t count = GetDWordBE(image, kCount);
  const std::string parent = GetFolder(RemoveBackslash(GetFolder(node.Path)));
  std::set<std::string> seen;
  int64_t at = kFirst;
  for (int64_t i = 0; i < count && image.Contains(at, 4); ++i) {
    if (BytesToText(image, at, 4) != "keyg") throw Error(err::kBadFormat, "record " + std::to_string(i + 1) + " is no keygroup", "ListContainerItems");
    if (!image.Contains(at + 840, 4) || BytesToText(image, at + 840, 4) != "SRf1") {
      at += kPlain;
      continue;
    }
    if (!image.Contains(at + 860, 4)) break;
    const int64_t length = GetDWordBE(image, at + 860);
    if (!image.Contains(at + kPath, length)) throw Error(err::kBadFormat, "record " + std::to_string(i + 1) + " runs past the file", "ListContainerItems");
    std::string stored = BytesToText(image, at + kPath, length);
    ReplaceChar(stored, "/", "\\");
    const std::string path = ResolveRelativePath(parent, stored);
    if (seen.insert(path).second) {
      DirectoryPtr d = Item(node, TypeOf(path), LastPart(path));
      d->Path = path;
      d->FileLoc = Clamp32(at);
      d->FileSize = containers::FileLength(path);
      out.push_back(d);
    }
    at += kPath + length;
  }
}

// ---- SampleTank instruments ----

// The samples of a SampleTank 2 instrument: the sample headers of its information file (the .sti of the same
// name, whose tables the header file's readers share), one item each, named "Sample 001" on. An item's
// location packs the sample's number (high 16 bits) and its header's position (low 16 bits), as the
// preview reads it; a header beyond the first 64 KB cannot be packed, so the list ends before it.
void ListSampleTank(Asker& asker, const CDirectory& node, DirectoryList& out) {
  const ByteBuffer head = sfio::LoadRange(node.Path, 0, 16);
  if (GetSampleTankVersion(head) != 2)
    throw Error(err::kBadFormat, node.Path + " is no SampleTank 2 instrument", "ListContainerItems");
  const std::string info = fs::path(node.Path).replace_extension(".sti").string();
  const ByteBuffer sti = Load(asker, info);
  if (GetSampleTankVersion(sti) == 0) throw Error(err::kBadFormat, info + " is no SampleTank information file", "ListContainerItems");
  const int64_t count = GetDWordLE(sti, 136);
  const int64_t stride = GetSampleTankVersion(sti) == 2 ? 40 : 32;
  const int64_t first = GetSampleTankTableOffset(sti, 0, 2);
  for (int64_t k = 0; k < count; ++k) {
    const int64_t at = first + stride * k;
    sti.Check(at, stride);
    if (at > 0xFFFF || k > 0x7FFF) {
      WriteLog("SampleTank sample " + std::to_string(k + 1) + " of " + info + " lies beyond what an item's location holds");
      break;
    }
    DirectoryPtr d = Item(node, ft::kSampleTankSample, Numbered("Sample ", k + 1));
    d->Path = info;
    d->FileLoc = Clamp32(at + 65536 * k);
    d->FileSize = Clamp32(GetDWordLE(sti, at + 12));
    out.push_back(d);
  }
}

// ---- MachFive sound-library banks ----

// A whole non-negative decimal number, else -1.
int64_t Decimal(const std::string& s) {
  int64_t v = -1;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && v >= 0 ? v : -1;
}

// The samples of a sound-library bank: from the catalogue kept for the bank's file name, else by scanning
// the bank from its data start (a complete scan is kept as the catalogue). A sample head is 212 bytes:
// name length byte at 6, name from 7, channels at 116, bits at 120, frames at 144; its data follow it.
void ListMachFiveBank(Asker& asker, const CDirectory& node, DirectoryList& out) {
  constexpr int64_t kHead = 212;
  const std::string file = fs::path(node.Path).filename().string();
  auto add = [&](const std::string& name, int64_t at, int64_t size) {
    DirectoryPtr d = Item(node, ft::kWav, name);
    d->FileLocDOUBLE = static_cast<double>(at);
    d->FileSize = Clamp32(size);
    out.push_back(d);
  };
  if (const std::string index = machfive::GetPlugSoundIndex(asker, file); !index.empty()) {
    // name|position|size| for each sample
    std::vector<std::string> f;
    for (size_t at = 0; at < index.size();) {
      const size_t bar = index.find('|', at);
      f.push_back(index.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      at = bar == std::string::npos ? index.size() : bar + 1;
    }
    for (size_t i = 0; i + 2 < f.size(); i += 3) {
      const int64_t at = Decimal(f[i + 1]), size = Decimal(f[i + 2]);
      if (at < 0 || size < 0) throw Error(err::kBadFormat, "the kept catalogue of " + file + " is damaged", "ListContainerItems");
      add(f[i], at, size);
    }
    return;
  }
  std::error_code ec;
  const int64_t length = static_cast<int64_t>(fs::file_size(node.Path, ec));
  if (ec) throw Error(err::kFileNotFound, "cannot read " + node.Path, "ListContainerItems");
  const ByteBuffer head = sfio::LoadRange(node.Path, 0, 512);
  if (head.size() < 512) throw Error(err::kBadFormat, node.Path + " is shorter than its 512-byte head", "ListContainerItems");
  // Version 1 keeps the data start as a 32-bit value at 16, version 2 as a 64-bit one. A version-1 start is
  // never 0 (the head comes first), so a 0 there marks the 64-bit form, whose low half is at 20.
  const int64_t start = GetDWordBE(head, 16) != 0 ? int64_t{GetDWordBE(head, 16)} : int64_t{GetDWordBE(head, 20)};
  ShowStatus(asker, 1, "Cataloging \"" + file + "\"");
  const StatusCloser close{asker};
  std::string catalogue;
  bool complete = false;
  for (int64_t at = start; !complete;) {
    if (EscStopPressed()) break;
    if (at + kHead > length) {
      complete = true;  // the end of the bank
      break;
    }
    const ByteBuffer h = sfio::LoadRange(node.Path, at, kHead);
    if (static_cast<int64_t>(h.size()) < kHead) break;
    const int64_t size = int64_t{GetDWordBE(h, 144)} * GetDWordBE(h, 116) * GetDWordBE(h, 120) / 8;
    if (size <= 0) {
      complete = true;
      break;
    }
    // A sample whose data run past the end of the bank is damaged: it and what follows stay unlisted, and
    // the scan is not kept.
    if (size > length - at - kHead) {
      WriteLog("The sample at " + std::to_string(at) + " of " + node.Path + " runs past the end of the bank");
      break;
    }
    const std::string name = xutil::RTrim(xutil::CutNul(h.Slice(7, std::min<int64_t>(h[6], kHead - 7)).ToString()));
    SetStatusText(asker, "Cataloging " + file + "...\r\nFound \"" + name + "\"");
    add(name, at, size);
    catalogue += name + "|" + std::to_string(at) + "|" + std::to_string(size) + "|";
    at += kHead + size;
  }
  if (complete) machfive::SavePlugSoundIndex(asker, file, catalogue);
}

}  // namespace

bool IsSoftContainer(int32_t fileType) {
  switch (fileType) {
    case ft::kKontaktInstrument: case ft::kKontaktMulti: case kKontaktBank: case kKontaktGroupItem:
    case ft::kBatteryKit: case ft::kVstSamplesText: case kReCycleFile: case ft::kReCycleSlice: case kRex2File:
    case kEmulatorXBank: case ft::kHalionProgram: case kHalionProgramItem: case kHalionSampleItem:
    case kMachFivePreset: case kMachFiveBank: case ft::kSampleTankInstrument: case soft::kUnityDS1: case soft::kUnitySession:
      return true;
    default:
      return false;
  }
}

// Unity DS-1 and Session banks: per program its name and offset (351); per sample (198) the bank's
// sample-data records, as the sample extraction lists them (FileLoc the record's offset + 1; the name's
// length at record offset 4 in a DS-1 bank, at 18 in a Session bank, the name behind it).
constexpr int32_t kUnityProgramItem = ft::kUnityProgram;

void ListUnity(const CDirectory& node, DirectoryList& out) {
  int64_t first = 0;
  int32_t type = 0;
  const int32_t programs = soft::ReadUnityHeader(node.Path, first, type);
  int64_t at = 0;
  for (int32_t n = 0; n < programs; ++n) {
    at = n == 0 ? soft::GetUnityProgramOffset(node.Path, 0, 0) : soft::GetUnityProgramOffset(node.Path, 0, at);
    std::string name;
    soft::ReadUnityProgramNameAt(node.Path, at, name);
    auto d = Item(node, kUnityProgramItem, name);
    d->FileLoc = Clamp32(at);
    out.push_back(d);
  }
  for (const soft::ContainerItem& i : soft::ListUnityBankSamples(node.Path)) {
    auto d = Item(node, i.fileType, i.name);
    d->FileLoc = Clamp32(i.fileLoc);
    out.push_back(d);
  }
}

void ListSoftContainer(Asker& asker, CDirectory& node, DirectoryList& out) {
  switch (node.FileType) {
    case ft::kKontaktInstrument: case ft::kKontaktMulti: case kKontaktBank: case kKontaktGroupItem:
      return ListKontakt(node, out);
    case ft::kBatteryKit: return ListBattery(asker, node, out);
    case ft::kVstSamplesText: return ListLm4(asker, node, out);
    case kReCycleFile: return ListRex(asker, node, out);
    case ft::kReCycleSlice:
      if (TypeOf(node.Path) == kReCycleFile) ListRexSlices(asker, node, out);
      return;
    case kRex2File: return ListRx2(node, out);
    case kEmulatorXBank: return ListEmulatorX(asker, node, out);
    case ft::kHalionProgram: case kHalionProgramItem: case kHalionSampleItem: return ListHalion(asker, node, out);
    case kMachFivePreset: return ListMachFivePreset(asker, node, out);
    case kMachFiveBank: return ListMachFiveBank(asker, node, out);
    case ft::kSampleTankInstrument: return ListSampleTank(asker, node, out);
    case soft::kUnityDS1: case soft::kUnitySession: return ListUnity(node, out);
    default: return;
  }
}

}  // namespace velunor
