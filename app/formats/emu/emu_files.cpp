/*
 * Turns saved bank images into plain bank files and finds free names for numbered .ebl files.
 * RenameEmuBankFiles passes each path to RenameOne, which loads the file, tells from its extension
 * and contents whether a 512-byte prefix is present, and then saves, renames or leaves it. Writing
 * goes through SaveEmuFile, whose result decides whether an .eos source may be removed.
 */
#include "formats/emu/emu_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "formats/emu/emu_options.h"
#include "foundation/bytebuffer.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"

namespace velunor::emu {

namespace {

namespace fs = std::filesystem;

// False means the file could not be opened. An empty file loads as an empty buffer, so the caller
// has to check the size.
bool Load(const fs::path& p, ByteBuffer& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out = ByteBuffer(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
  return true;
}

std::string Trimmed(const ByteBuffer& b, int64_t at) {
  std::string s = b.Slice(at, 16).ToString();
  if (const size_t z = s.find('\0'); z != std::string::npos) s.resize(z);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The extension of the bank text at at, "" when there is none.
std::string BankExtension(const ByteBuffer& b, int64_t at) {
  // The check lets RenameOne probe at 512 without testing the size first: a file below 528 bytes
  // simply has no bank text there.
  if (!b.Contains(at, 16)) return {};
  const std::string t = b.Slice(at, 16).ToString();
  if (t.compare(0, 14, "EMULATOR THREE") == 0) return ".e3b";
  if (t.compare(0, 11, "EMULATOR 3X") == 0) return ".e3x";
  if (t.compare(0, 12, "EMU SI-32 v3") == 0) return ".esi";
  return {};
}

// A name from the prefix as a file name of the folder: never a separator, never "." or "..".
std::string NumberedName(const ByteBuffer& b) {
  const std::string bank = MakeLegalName(Trimmed(b, 0), true);
  // With numbering on, bank number 7 named STRINGS gives B.007-STRINGS. The mask keeps the number
  // within 0 to 65535, so it has at most five digits and fits num.
  if (!EmuOptions::Current().useEOSFATNumberNaming) return bank.empty() ? "Bank" : bank;
  char num[8];
  std::snprintf(num, sizeof num, "%03d", GetIntBE(b, 16) & 0xFFFF);
  return MakeLegalName("B." + std::string(num) + "-" + bank, true);
}

// Other extensions, files below 16 bytes and files without a known bank text are left untouched.
void RenameOne(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".eos" && ext != ".esi" && ext != ".e3x") return;
  ByteBuffer b;
  if (!Load(p, b) || b.size() < 16) return;
  const fs::path folder = p.parent_path();
  if (ext == ".eos") {
    if (b.size() <= 512) return;
    const fs::path target = folder / ((EmuOptions::Current().useEOSFATNumberNaming
                                           ? NumberedName(b)
                                           : MakeLegalName(p.stem().string(), true)) + ".e4b");
    std::error_code ec;
    // The source goes only after the new file is in place, so a failed save loses nothing.
    if (SaveEmuFile(target, b, 512) && target != p) fs::remove(p, ec);
    return;
  }
  bool prefix = false;
  // Bank text at 0 means a bare bank; only when it is absent there is the place behind a prefix
  // tried.
  std::string type = BankExtension(b, 0);
  if (type.empty()) {
    type = BankExtension(b, 512);
    if (type.empty()) return;
    prefix = true;
  }
  const std::string stem = prefix ? NumberedName(b) : MakeLegalName(p.stem().string(), true);
  if (type == ext) {
    // The extension already fits, so the prefix is dropped in place and the name stays. A bare
    // bank needs nothing.
    if (prefix) SaveEmuFile(p, b, 512);
    return;
  }
  const fs::path target = folder / (stem + type);
  std::error_code ec;
  if (prefix) {
    SaveEmuFile(target, b, 512);  // the file read stays
  } else if (target != p) {
    fs::rename(p, target, ec);
    if (ec) WriteLog("RenameEmuBankFiles: " + p.string() + " was not renamed");
  }
}

}  // namespace

// Writes beside the target and renames, so that a failure leaves no half-written file.
bool SaveEmuFile(const std::filesystem::path& target, const ByteBuffer& data, std::size_t from) {
  // The temporary file lies in the target's folder so that the rename stays on one volume.
  const fs::path tmp = target.parent_path() / (".velunor-" + target.filename().string() + ".part");
  {
    // The inner block closes the stream before the rename. A failed open also shows in the test
    // after the write, as writing to an unopened stream sets its error state.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data() + from), static_cast<std::streamsize>(data.size() - from));
    if (!f) {
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

int32_t RenameEmuBankFiles(std::vector<std::string>& paths) {
  for (const std::string& p : paths) RenameOne(p);
  paths.clear();
  return 2;
}

std::string GetNextEBLFileName(const std::string& path) {
  const fs::path p(path);
  const std::string name = p.filename().string();
  // Nine characters are the length of SLnnn.ebl. From PadSL004.ebl the stem is Pad, and the search
  // starts at PadSL001.ebl, not behind 004.
  if (name.size() < 9) return "0";
  const std::string stem = name.substr(0, name.size() - 9);
  for (int n = 1; n <= 999; ++n) {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", n);
    const fs::path candidate = p.parent_path() / (stem + "SL" + num + ".ebl");
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return candidate.string();
  }
  return "0";
}

}  // namespace velunor::emu
