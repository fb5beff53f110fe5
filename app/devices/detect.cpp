// Device detection by on-disk signatures. The probe buffer is blocks 0-2 of the medium (1,536 bytes);
// the signature tests are one table walked in order, the first match giving the candidate family:
//
//   EMU3/EMX2 at 0 -> E-mu     ";4@AENJ[" at 128, "#[(h-u2" at 16 -> Akai    S770/DJ-70 at 4 -> Roland
//   "ID" 550 + "OS" 1052 -> Ensoniq ("TDDF" at 0 shifts them by 58)         BD/PM/ER -> Mac HFS
//   YAMAHA_dev3 at 0 and 512 -> Yamaha   Peavey, Roland S-50, Synclavier, Fairlight, MPC, Emulator II,
//   Kurzweil (incl. a boot sector whose block 32 names "FWB, LLC")
//
// Block 4608 carrying "taFD" at 2 makes any medium WaveFrame.
#include "devices/detect.h"

#include <array>
#include <cstring>
#include <fstream>

#include "devices/blocks.h"
#include "devices/device_options.h"
#include "devices/ensoniq_blocks.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

bool TextIs(const ByteBuffer& b, int64_t pos, int64_t len, std::string_view want) {
  return BytesToText(b, pos, len) == want;
}

// A range that reaches past the buffer is a mismatch, so a short probe fails the test without
// being read beyond its end.
bool BytesAre(const ByteBuffer& b, int64_t pos, std::initializer_list<uint8_t> want) {
  if (!b.Contains(pos, static_cast<int64_t>(want.size()))) return false;
  int64_t i = pos;
  for (uint8_t w : want)
    if (b[i++] != w) return false;
  return true;
}

// A byte outside the buffer reads as 0, the same as a stored 0; a caller that must tell them apart
// checks Contains as well.
uint8_t ByteAt(const ByteBuffer& b, int64_t pos) { return b.Contains(pos, 1) ? b[pos] : 0; }

// One read of the detection.
uint8_t ReadBlocks(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t block, int32_t count,
                   ByteBuffer& buf) {
  return ReadSCSIBlocks(routes, asker, path, block, count, buf, kNoStatusDisplay);
}

// Reads blocks into buf; on failure buf keeps what it held.
void ReadProbe(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t block, int32_t count,
               ByteBuffer& buf) {
  ByteBuffer tmp;
  if (ReadBlocks(routes, asker, path, block, count, tmp) == kDone) buf = std::move(tmp);
}

// The signature walk over the probe buffer (which steps 11 and 19 may replace).
int WalkSignatures(const BlockRoutes& routes, Asker& asker, std::string_view path, ByteBuffer& probe) {
  // b is another name for probe, not a copy, so ReadProbe changes what b shows. Both branches that
  // call it return at once, so no later test sees the replaced blocks, but the caller does get
  // them back in probe.
  const ByteBuffer& b = probe;
  if (TextIs(b, 0, 4, "EMU3") || TextIs(b, 0, 4, "EMX2")) return family::kEmu;
  if (TextIs(b, 128, 8, ";4@AENJ[")) return family::kAkai;
  if (TextIs(b, 16, 7, "#[(h-u2")) return family::kAkai;
  // These marks alone do not settle it: with "Sound Disk" at 41 and a nonzero byte at 256 the
  // medium counts as PC.
  if (TextIs(b, 4, 4, "S770") || TextIs(b, 4, 5, "DJ-70"))
    return (TextIs(b, 41, 10, "Sound Disk") && ByteAt(b, 256) != 0) ? family::kPC : family::kRoland;
  if (BytesAre(b, 550, {'I', 'D'}) && BytesAre(b, 1052, {'O', 'S'})) return family::kEnsoniq;
  // With this header the marks are looked for at 550 + 58 = 608 and 1052 + 58 = 1110. If either is
  // missing the walk ends as PC, and none of the later signatures is tried.
  if (TextIs(b, 0, 4, "TDDF"))
    return (BytesAre(b, 608, {'I', 'D'}) && BytesAre(b, 1110, {'O', 'S'})) ? family::kEnsoniq : family::kPC;
  // Apple disk signatures, one per block: the HFS volume header in block 2, the partition map in
  // block 1 and the driver record in block 0. One match is enough.
  if (TextIs(b, 1024, 2, "BD") || TextIs(b, 512, 2, "PM") || TextIs(b, 0, 2, "ER")) return family::kMacHFS;
  if (TextIs(b, 0, 11, "YAMAHA_dev3") && TextIs(b, 512, 11, "YAMAHA_dev3")) return family::kYamaha;
  if (TextIs(b, 0, 14, "Peavey  DPM-SP")) return family::kPeavey;
  if (TextIs(b, 0, 16, "* ROLAND S-50  *") || TextIs(b, 0, 16, "* ROLAND S-550 *")) return family::kRolandS50;
  if (b.Contains(0, 2) && GetIntLE(b, 0) == 128) {
    // If block 128 cannot be read, probe still begins with the low byte of 128 (0x80), which is
    // not 'c', so the answer is PC.
    ReadProbe(routes, asker, path, 128, 1, probe);
    return ByteAt(probe, 0) == 'c' ? family::kSynclavier : family::kPC;
  }
  if (BytesAre(b, 0, {0x53, 0x2E, 0x53, 0x59, 0x45, 0x54, 0x00, 0x4D})) return family::kSynclavier;
  if (TextIs(b, 32, 4, "ASTE")) return family::kFairlight;
  if (BytesAre(b, 0, {0x17, 0x6E, 0x80, 0x00})) return family::kFairlight;
  if (ByteAt(b, 0) == 0xEB && (TextIs(b, 3, 8, "MPC2000") || TextIs(b, 43, 7, "MPC2KXL"))) return family::kMPC;
  if (ByteAt(b, 0) == 0xE9 && TextIs(b, 3, 6, "MPC-60")) return family::kMPC;
  if (BytesAre(b, 0, {0x00, 0xFF, 0xFF, 0xFF}) && BytesAre(b, 8, {0xFF, 0xFF, 0xFF, 0x00})) return family::kEmulator2;
  if (TextIs(b, 3, 4, "KCDM") || TextIs(b, 3, 4, "KMSI") || TextIs(b, 2, 9, "IINSIGNIA") ||
      TextIs(b, 3, 8, "**Y>BIHC") || TextIs(b, 3, 8, ")bV11IHC") || TextIs(b, 3, 8, "(H+xCIHC"))
    return family::kKurzweil;
  if (BytesAre(b, 0, {0xFA, 0x33, 0xC0, 0x8E})) {
    // On success probe holds blocks 32 to 34, and offset 3 is counted from the start of block 32.
    ReadProbe(routes, asker, path, 32, 3, probe);
    return TextIs(probe, 3, 8, "FWB, LLC") ? family::kKurzweil : family::kPC;
  }
  return family::kPC;
}

// The -1 for any other character lets MatchesKurzweilDrive reject a malformed row.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A registered Kurzweil drive whose first 16 bytes equal the probe's.
bool MatchesKurzweilDrive(const ByteBuffer& probe) {
  const auto rows = KurzweilDriveRows();
  size_t n = 0;
  for (const auto& [name, value] : rows) {
    // The list stops at its end row, or after 4,096 rows if that row never comes.
    if (name == kSettingsEndRow || ++n > 4096) break;
    // A row holds 16 two-digit hex bytes with one character between them: 16 * 3 - 1 = 47. Byte i
    // sits at 3i and 3i + 1, so byte 15 takes characters 45 and 46; the separators themselves are
    // not checked.
    bool same = value.size() >= 47;
    for (int i = 0; same && i < 16; ++i) {
      const int hi = HexDigit(value[static_cast<size_t>(i) * 3]), lo = HexDigit(value[static_cast<size_t>(i) * 3 + 1]);
      // The Contains test matters for 00 bytes: ByteAt answers 0 beyond the end, and a probe that
      // is too short would otherwise match them.
      same = hi >= 0 && lo >= 0 && ByteAt(probe, i) == hi * 16 + lo && probe.Contains(i, 1);
    }
    if (same) return true;
  }
  return false;
}

void WriteTestModeDump(const BlockRoutes& routes, Asker& asker, std::string_view path) {
  ByteBuffer dump;
  ReadBlocks(routes, asker, path, 0, 6, dump);
  const std::string target = TestModeDumpPath(path);
  // Opening for both in and out keeps an existing file's content and overwrites from its start,
  // but fails if the file does not exist; the second open then creates it.
  std::ofstream out(target, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) out.open(target, std::ios::binary | std::ios::out);
  out.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
  // A dump that cannot be written is only logged, and detection goes on.
  if (!out) WriteLog("Could not write " + target);
}

}  // namespace

// Reads text whose characters are swapped within each 16-bit word. A negative count means the
// length is the big-endian 4-byte number just before pos. The bytes e H l l 0 o give "Hello": the
// second byte of each pair comes first, and a zero in either place ends the text. An odd count
// still takes its last pair whole, so 3 can give four characters.
std::string GetWordSwappedString(const ByteBuffer& buf, int64_t pos, int32_t count) {
  if (count < 0) {
    if (!buf.Contains(pos - 4, 4)) return {};
    count = GetBE(buf, pos - 4, 4);
  }
  std::string s;
  for (int64_t i = 0; i <= static_cast<int64_t>(count) - 1; i += 2) {
    if (!buf.Contains(pos + i, 2) || buf[pos + i + 1] == 0) break;
    s += static_cast<char>(buf[pos + i + 1]);
    if (buf[pos + i] == 0) break;
    s += static_cast<char>(buf[pos + i]);
  }
  return s;
}

std::string TestModeDumpPath(std::string_view path) {
  std::string name;
  for (char c : path) {
    // Separators and colons become '_', so the whole path turns into a single file name inside the
    // data folder: a/b.img gives a_b.img.TestMode.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    name += ok ? c : '_';
  }
  while (!name.empty() && name.front() == '.') name.front() = '_';
  // The end of a long name is kept, as that is where a path has its file name.
  if (name.size() > 200) name = name.substr(name.size() - 200);
  return (DataFolder() / (name + ".TestMode")).string();
}

// .eda and .ede images hold their volume blocks through a map: the signature blocks are read through it, and
// an operating-system mark in a block the image leaves out cannot be asked for. 0 for other paths.
static int MappedEnsoniqFamily(Asker& asker, std::string_view path) {
  const std::string p(path);
  const EnsoniqImageKind kind = EnsoniqImageKindOf(p);
  if (kind != EnsoniqImageKind::Eda && kind != EnsoniqImageKind::Ede) return 0;
  try {
    const EnsoniqBlockReader reader(asker, p);
    const ByteBuffer b = reader.Read(0, 3);
    // Byte 1052 lies in block 2 (1,024 to 1,535), so that block's absence can stand in for the
    // mark. "ID" at 550 lies in block 1 and has to be there.
    const bool os = BytesAre(b, 1052, {'O', 'S'}) || reader.Absent(2);
    return BytesAre(b, 550, {'I', 'D'}) && os ? family::kEnsoniq : family::kPC;
  } catch (const Error&) {
    return family::kPC;
  }
}

// The detection.
static int16_t DetectFamily(const BlockRoutes& routes, Asker& asker, std::string_view path) {
  const DeviceOptions options = CurrentOptions<DeviceOptions>();
  // The dump comes before the probe, so it is also attempted for a medium whose first blocks then
  // fail to read.
  if (options.testModeDumps && IsDevicePath(path)) WriteTestModeDump(routes, asker, path);
  if (!IsDevicePath(path)) return family::kPC;
  if (const int mapped = MappedEnsoniqFamily(asker, path); mapped != 0) return mapped;
  ByteBuffer probe;
  const uint8_t r = ReadBlocks(routes, asker, path, 0, 3, probe);
  WriteLog("Return value in GetDeviceType: " + std::to_string(r));
  if (r != kDone) return family::kPC;
  int result = WalkSignatures(routes, asker, path, probe);

  ByteBuffer wave(kBlockSize);
  bool readWave = KindOfBlockPath(path) == BlockPathKind::Device;
  if (!readWave) {
    std::error_code ec;
    const auto length = std::filesystem::file_size(ImageFileOf(path), ec);
    // An image must contain block 4608 whole: at least 4609 * 512 = 2,359,808 bytes. Devices skip
    // this check and are simply read.
    readWave = !ec && length / kBlockSize > 4608;
  }
  if (readWave) ReadProbe(routes, asker, path, 4608, 1, wave);
  if (TextIs(wave, 2, 4, "taFD")) result = family::kWaveFrame;
  if (result != family::kPC) return static_cast<int16_t>(result);

  // From here on only media still classed as PC remain. The option claims all of them as Kurzweil,
  // so the registered drives are compared only when it is off.
  if (options.assumeKurzweil) return family::kKurzweil;
  // The walk may have replaced probe, in which case the rows are compared with block 128 or block
  // 32 and not with block 0.
  if (MatchesKurzweilDrive(probe)) return family::kKurzweil;
  return family::kPC;
}

int16_t GetDeviceType(Asker& asker, std::string_view path) { return DetectFamily(ProgramBlockRoutes(), asker, path); }
int16_t GetDeviceType(const BlockRoutes& routes, Asker& asker, std::string_view path) {
  return DetectFamily(routes, asker, path);
}

int32_t GetPathDeviceFamily(Asker& asker, std::string_view path) {
  // A device path starts with a number that already encodes the family, so the medium is not read;
  // other paths go through detection.
  if (KindOfBlockPath(path) == BlockPathKind::Device) return FamilyOfCode(LeadingNumber(path));
  return GetDeviceType(asker, path);
}

std::string FamilyName(int32_t code) {
  switch (code) {
    case family::kAkai: return "Akai";
    case family::kEnsoniq: return "Ensoniq";
    case family::kRoland: return "Roland";
    case family::kRolandS50: return "Roland S-50";
    case family::kEmu: return "Emu";
    case family::kKurzweil: return "Kurzweil";
    case family::kMacHFS: return "Mac HFS";
    case family::kYamaha: return "Yamaha";
    case family::kFairlight: return "Fairlight";
    case family::kPeavey: return "Peavey";
    case family::kSynclavier: return "Synclavier";
    case family::kMPC: return "MPC";
    case family::kEmulator2: return "Emulator 2";
    case family::kWaveFrame: return "WaveFrame";
    default: return "";
  }
}

// Builds one of two forms: location*family*device|rest for a device path and type|path for a file.
// The location is used only in the first.
std::string MakeCatalogReference(std::string_view path, int32_t location) {
  if (IsDevicePath(path)) {
    const std::string device = GetDevicePart(path);
    const int64_t code = LeadingNumber(device);
    const int fam = code < 0 ? 0 : FamilyOfCode(code);
    std::string rest;
    // The extra 1 skips the separator after the device part; a path that is just the device, with
    // or without that separator, leaves rest empty.
    if (path.size() > device.size() + 1) rest = std::string(path.substr(device.size() + 1));
    const char* folder = nullptr;
    switch (fam) {
      case family::kMPC: folder = "MPCDISK\\"; break;
      case family::kAkai: folder = "AKAIDISK\\"; break;
      case family::kEmu: folder = "EMUDISK\\"; break;
      case family::kEnsoniq: folder = "ENSONIQDISK\\"; break;
      case family::kKurzweil: folder = "KURZWEILDISK\\"; break;
      case family::kRoland: folder = "ROLANDDISK\\"; break;
      case family::kMacHFS: folder = "MACDISK\\"; break;
      default: break;
    }
    // Families without a folder of their own, such as Yamaha, keep rest unchanged.
    if (folder) rest = folder + rest;
    return std::to_string(location) + "*" + std::to_string(fam) + "*" + device + "|" + rest;
  }
  const std::string ext = GetExtension(path);
  int32_t type = 0;
  // These four extensions keep type 0 without a lookup, so a.sf2 becomes 0|a.sf2.
  if (ext != ".gig" && ext != ".sf2" && ext != ".e4b" && ext != ".eos") type = FileTypeFromExtension(path);
  return std::to_string(type) + "|" + std::string(path);
}

// Naming a path asks nothing: a read that fails here (a missing or short image) leaves the family unknown,
// answered as a batch run would answer it, and the routine that then reads the image reports the failure.
int FamilyOfImage(std::string_view imagePath) {
  BatchPrompter quiet;
  PrompterAsker asker(quiet);
  return DetectFamily(ProgramBlockRoutes(), asker, imagePath);
}

std::string StripPath(std::string_view path, int nameLimit) { return StripPath(path, nameLimit, &FamilyOfImage); }

}  // namespace velunor
