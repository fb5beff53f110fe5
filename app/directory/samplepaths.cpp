// The sample-path rules of the explorer's preview, first match wins, by the item's icon:
//
//   ReCycle II node, ReCycle item   the file itself, the item's position
//   WaveFrame instrument / signal   the device; instruments show no preview
//   E-mu, Ensoniq, Akai, Roland,    the device part of the node's path (or the file on disk), the block
//   Kurzweil, SoundFont samples     (tag / 512 plus the node's locator) and the offset in the block
//   plain file items                by the node's file type: slice files, CD tracks, banks and instruments
//                                   whose samples lie beside them or are named inside them
//
// Sizes: E-mu and Roland tags are byte positions in the bank (block = tag / 512, offset = tag mod 512);
// Akai tags are blocks relative to the node's ParentLoc.
#include "directory/samplepaths.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "directory/directory_options.h"
#include "directory/fixrefs.h"
#include "directory/samplesearch.h"
#include "formats/reason/reason.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "formats/emu/emu_disk.h"
#include "formats/soft/exs_chunks.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_xml.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/slices.h"

namespace velunor {

namespace {

using xutil::CutNul;
using xutil::EndsWithNoCase;
using xutil::Lower;
using xutil::Trim;
using xutil::ZeroPad;

// Node file types the rules name that have no ft:: name.
constexpr int32_t kExs24B = 249, kType248 = 248;

// Positions are kept as doubles so that they can pass the 32-bit range, and floor gives the whole
// block.
double WholePart(double x) { return std::floor(x); }

std::string Join(const std::string& folder, const std::string& name) { return AddBackslash(folder) + name; }

// Block and offset of a byte position inside a bank that starts at block base.
void SetBlockAndOffset(double g, double base, SampleLocation& out) {
  // Position 1300 with base 10 gives 1300 / 512 = 2 whole blocks, so block 12, and offset 1300 -
  // 1024 = 276.
  out.location = WholePart(g / 512) + base;
  out.offset = int32_t(g - WholePart(g / 512) * 512);
}

// Reads count blocks of 512 bytes either from a device or from a file treated as a row of blocks.
// False means that nothing usable was read.
bool ReadBlocks(Asker& asker, const std::string& source, bool device, int32_t block, int32_t count, ByteBuffer& buf) {
  if (block < 0) return false;
  if (device) return ReadSCSIBlocks(asker, source, block, count, buf, kNoStatusDisplay) == kDone && !buf.empty();
  // The buffer has its full size even when the file ends early, so offsets within the asked blocks
  // stay in range.
  buf = ByteBuffer(size_t(count) * 512);
  ByteBuffer read;
  if (LoadFile(asker, source, read, int64_t(block) * 512, int64_t(count) * 512) != 0 || read.empty()) return false;
  buf.Write(0, read.View(0, std::min<int64_t>(int64_t(read.size()), int64_t(buf.size()))));
  return true;
}

// The "copy of" links of an Ensoniq wavesample: a header whose length word says 288 copies the wavesample
// numbered at byte 34, whose header the instrument's pointer table (block FileLoc, entry n x 4 + 132) finds.
void FollowEnsoniqCopies(Asker& asker, const SampleLocation& start, bool device, int32_t fileLoc, SampleLocation& out) {
  // Each visited place is remembered by block and offset. Coming to one a second time means that
  // the copies point at each other, and the search stops there.
  std::set<std::pair<double, int32_t>> seen;
  out.location = start.location;
  out.offset = start.offset;
  for (int link = 0; link <= kMaxEnsoniqCopyLinks; ++link) {
    if (!seen.insert({out.location, out.offset}).second) {
      WriteLog("Ensoniq wavesample copies loop back at block " + std::to_string(int64_t(out.location)));
      return;
    }
    // Two blocks are read because a header that starts late in one block continues in the next:
    // offset 500 puts byte 34 at 534.
    ByteBuffer head;
    if (!ReadBlocks(asker, out.source, device, int32_t(out.location), 2, head)) return;
    // This is the normal end: the wavesample at hand holds its own data, and out already points at
    // it.
    if (GetEnsoniqLength(head, out.offset) != 288 || !head.Contains(out.offset + 34, 1)) return;
    // The limit is tested after the header, so a chain that ends exactly at the last permitted
    // link is still resolved without a log line.
    if (link == kMaxEnsoniqCopyLinks) {
      WriteLog("Ensoniq wavesample copies: more than " + std::to_string(kMaxEnsoniqCopyLinks) + " links");
      return;
    }
    // Wavesample 3 has its pointer at 3 x 4 + 132 = 144. The number is one byte, so the last
    // possible entry, for 255, ends at 1156 and fits into the three blocks (1536 bytes).
    const int32_t n = head[out.offset + 34];
    ByteBuffer table;
    if (!ReadBlocks(asker, out.source, device, fileLoc, 3, table) || !table.Contains(int64_t(n) * 4 + 132, 4)) return;
    const double e = GetEnsoniqPointer(table, int64_t(n) * 4 + 132);
    // The pointer counts from the start of the instrument, so the block is taken relative to
    // fileLoc, and the next round looks at that header.
    SetBlockAndOffset(e, fileLoc, out);
  }
}

void ResolveEnsoniq(Asker& asker, const SampleQuery& q, double g, SampleLocation& out) {
  const CDirectory& d = *q.node;
  const bool device = IsDevicePath(d.Path);
  SampleLocation start;
  if (device) {
    out.source = GetDevicePart(d.Path);
    // On a device the tag counts from the start of the instrument at FileLoc; in a file, handled
    // below, it is a position in the file itself.
    SetBlockAndOffset(g, d.FileLoc, start);
  } else {
    out.source = d.Path;
    double a = g;
    start.location = WholePart(g / 512);
    ByteBuffer head;
    // Byte 34 is read below, so at least 35 bytes are needed. A length word of 288 marks a copy
    // here as well.
    if (LoadFile(asker, d.Path, head, int64_t(a), 288) == 0 && head.size() >= 35 && GetEnsoniqLength(head, 0) == 288) {
      ByteBuffer first;
      // In a file the pointer table begins at 644, which is 512 bytes later than the 132 used for
      // a device.
      const int64_t entry = int64_t(head[34]) * 4 + 644;
      if (LoadFile(asker, d.Path, first, 0, 1168) == 0 && first.Contains(entry, 4)) {
        a = GetEnsoniqPointer(first, entry);
        start.location = WholePart(a / 512) + 1;
      }
    }
    // The offset comes from a, which is the copied wavesample's pointer when a link was followed
    // and the tag itself otherwise.
    start.offset = int32_t(std::fmod(a, 512));
  }
  start.source = out.source;
  out.location = start.location;
  out.offset = start.offset;
  FollowEnsoniqCopies(asker, start, device, d.FileLoc, out);
}

// partner is set for the E3 and EOS types alone. The caller looks for a stereo partner when it is
// set, because only those tags split into block and offset in the way FindStereoPartner does it.
void ResolveEmu(Asker& asker, double g, const CDirectory& d, SampleLocation& out, bool& partner) {
  switch (d.FileType) {
    case ft::kEmuE3Bank:
    case ft::kEmuEosBank:
    case ft::kEmuE3Sample:
    case ft::kEmuEosSample:
    case ft::kEmuE3Preset:
    case ft::kEmuEosPreset: {
      // A preset's samples are found from its bank.
      const bool preset = d.FileType == ft::kEmuE3Preset || d.FileType == ft::kEmuEosPreset;
      out.source = GetDevicePart(d.Path);
      SetBlockAndOffset(g, preset ? d.ParentLoc : d.FileLoc, out);
      partner = true;
      return;
    }
    case ft::kEmulatorXBank:
      // Sample files are numbered from 1 and the tags from 0: for a bank named "Strings", tag 4
      // leads to "SamplePool/StringsSL005.ebl" in the bank's folder.
      out.source = Join(GetFolder(d.Path) + "SamplePool", StripPath(StripExtension(d.Path)) + "SL" +
                                                              ZeroPad(int64_t(g) + 1, 3) + ".ebl");
      out.location = 292;
      return;
    case ft::kEosFile:
    case ft::kE4Bank:
      out.source = d.Path;
      // Location and offset both carry the full byte position here; it is not split into blocks.
      out.location = g;
      out.offset = int32_t(g);
      return;
    case ft::kEmaxIIBank:
      out.source = GetDevicePart(d.Path);
      out.location = d.FileLoc;
      out.offset = int32_t(g);
      return;
    case ft::kEmaxBank: {
      out.source = d.Path;
      ByteBuffer head;
      if (LoadFile(asker, d.Path, head, 0, 512) == 0)
        for (size_t i = 0; i < head.size(); ++i)
          if (head[int64_t(i)] == 10) {
            // The location becomes the position just behind the first line feed within the first
            // 512 bytes. Without a line feed it keeps the value it had.
            out.location = double(i + 1);
            break;
          }
      out.offset = int32_t(g);
      return;
    }
    default:
      return;
  }
}

// The quoted value of attribute name at or after the 1-based text position from; "" when there is none.
std::string AttributeFrom(const std::string& text, double from, const std::string& name) {
  // Text positions in tags count from 1, so position 1 is index 0; 0 and negative values also
  // start at the beginning.
  const size_t start = from > 1 ? size_t(from) - 1 : 0;
  if (start >= text.size()) return {};
  // The leading space keeps "file" from matching the end of a longer attribute name, and the ="
  // behind it keeps "file" from matching "file_ex".
  const std::string key = " " + name + "=\"";
  const size_t at = text.find(key, start);
  if (at == std::string::npos) return {};
  const size_t open = at + key.size();
  const size_t close = text.find('"', open);
  // A value without a closing quote counts as not found.
  return close == std::string::npos ? std::string() : text.substr(open, close - open);
}

// A Windows-form reference made into a path here: backslashes become '/', relative ones are taken from
// the instrument's folder.
std::string LocalReference(const std::string& reference, const std::string& instrumentFolder) {
  std::string r = reference;
  // A reference that is already a path of this system must not be altered, so this test comes
  // before the drive letter and the backslashes are touched.
  if (IsHostPath(r)) return r;
  // "C:\Samples\a.wav" loses its drive and becomes "/Samples/a.wav", which is then returned as an
  // absolute path.
  if (r.size() > 1 && r[1] == ':') r = r.substr(2);
  for (char& c : r)
    if (c == '\\') c = '/';
  if (!r.empty() && r[0] == '/') return r;
  return ResolveRelativePath(instrumentFolder, r);
}

// The prompt for an instrument whose sample is missing: on Yes its references are fixed, then message is
// shown. The preview never goes on.
bool MissingReference(Asker& asker, const SampleQuery& q, const std::string& message) {
  const std::string& p = q.node->Path;
  if (asker.Message("The reference on \"" + q.item.text + "\" does not exist; do you want to fix all references in " +
              StripPath(p) + "?",
          kQuestion | kYesNo) == kYes) {
    // The list holds just the node's own file, so the fix touches this one instrument.
    std::vector<std::string> files{p};
    std::vector<std::string> catalog;
    ByteBuffer none;
    std::string rules;
    FixReferences(asker, files, none, catalog, rules);
    asker.Message(message, kOKOnly);
  }
  // False in both cases: after a fix the listed tags may no longer match the file, so the user is
  // told to refresh first.
  return false;
}

std::string ExsText(const ByteBuffer& chunk, int64_t pos, int64_t length) {
  if (!chunk.Contains(pos, 1)) return {};
  // The length is cut to what the chunk still holds, and the text ends at its first NUL.
  return Trim(CutNul(BytesToText(chunk, pos, std::min<int64_t>(length, int64_t(chunk.size()) - pos))));
}

// An EXS sample: the reference as the zone's sample chunk holds it, searched for when it is not there; a
// found file elsewhere may be written back into the instrument.
bool ResolveExs(Asker& asker, const SampleQuery& q, double g, SampleLocation& out) {
  const std::string& p = q.node->Path;
  // The search starts with the instrument's own folder as its catalog.
  std::vector<std::string> catalog{RemoveBackslash(GetFolder(p))};
  ByteBuffer chunk;
  if (LoadFile(asker, p, chunk, int64_t(g), 512) != 0 || chunk.size() < 8) return false;
  // A first byte other than 0 marks a little-endian instrument. The size word does not count the
  // 84 bytes of the chunk header, so they are added.
  const int64_t size = int64_t(chunk[0] != 0 ? GetDWordLE(chunk, 4) : GetDWordBE(chunk, 4)) + 84;
  if (size > int64_t(chunk.size())) {
    // A chunk longer than the first 512 bytes is read again in full; if that fails, the first part
    // stays in use.
    ByteBuffer whole;
    if (LoadFile(asker, p, whole, int64_t(g), size) == 0 && !whole.empty()) chunk = std::move(whole);
  } else {
    // Cutting the buffer to the chunk keeps the text fields from reading into the next one, and a
    // later save writes back this chunk alone.
    chunk.resize(size_t(size));
  }
  const std::string name = ExsText(chunk, kExsNameField, kExsNameSize);
  const std::string folder = ExsText(chunk, kExsFolderField, kExsFolderSize);
  // The reference is built from the stored folder and the item's text; the name stored in the
  // chunk goes to the search separately.
  const std::string referenced = folder + q.item.text;
  SampleSearchRun run(catalog);
  const DirectoryOptions options = CurrentOptions<DirectoryOptions>();
  run.catalogState = options.catalogDisk;
  run.caseSensitive = options.replaceCharCaseSensitive;
  const std::string found = FindSample(asker, referenced, name, run, p);
  if (found.empty() || !FileExists(found)) return false;
  // Paths that differ in letter case alone count as the same, so no question is asked for them.
  if (Lower(found) != Lower(referenced) &&
      asker.Message("This sample is improperly referenced. Do you want to permanently change the sample reference in " +
              StripPath(p) + "?",
          kQuestion | kYesNo) == kYes) {
    // The fields are changed in the buffer first, and the file is written only when both texts
    // fit. The preview uses the found file whatever the answer was.
    if (SetEXSSampleFields(chunk, 0, GetFolder(found), StripPath(found))) {
      SaveFile(asker, p, chunk, int64_t(g), true);
    } else {
      WriteLog("The new sample reference does not fit the instrument's fields: " + found);
    }
  }
  out.source = found;
  return true;
}

std::string SampleInfoText(const std::string& path) {
  SampleInfo info;
  if (!GetWAVInfo(path, info)) return {};
  // At least one channel is assumed so that the division below cannot be by zero; the text still
  // shows the stored channel count.
  const int channels = std::max<int>(1, info.Channels);
  std::ostringstream s;
  s << "Name: " << (info.Name.empty() ? StripPath(path) : info.Name) << "\n"
    << "Sample Amount: " << info.DataSize / channels / 2 << "\n"
    << "Sample Rate: " << info.SampleRate << "\n"
    << int(info.Bits) << " bits\n"
    << "Channels: " << int(info.Channels) << "\n"
    << "Root Key: " << NoteName(info.RootKey) << "\n"
    << "Fine Tune: " << info.FineTune << "\n"
    << "Number of Loops: " << int(info.numLoops);
  // Loop points are shown for a sample that has a loop; without one the text ends with the number
  // of loops.
  if (info.numLoops > 0) s << "\nLoop Start: " << info.LS << "\nLoop End: " << info.LE;
  return s.str();
}

// "smpl" + the Fantom file's 4-character set name + "\smplNNNN.wav" in the folder above, or the shared
// "smpl\smplNNNN.wav" there.
std::string FantomSamplePath(const std::string& p, double g, bool ownFolder) {
  const std::string above = GetParentFolderPath(p);
  const std::string file = "smpl" + ZeroPad(int64_t(g), 4) + ".wav";
  if (!ownFolder) return Join(above + "smpl", file);
  const std::string name = StripPath(p);
  // The last eight characters are taken as four of the name and a four-character extension:
  // "Pat0001.svd" gives "0001" and so the folder "smpl0001". A shorter name is used whole.
  const std::string set = name.size() >= 8 ? name.substr(name.size() - 8, 4) : name;
  return Join(above + "smpl" + set, file);
}

// Decides whether an item that no earlier rule took may be looked up as an instrument's sample.
// One true condition is enough; when all fail, ResolveFileItem reports no preview.
bool InstrumentCondition(const SampleQuery& q) {
  const int32_t t = q.node->FileType;
  return t == ft::kHalionProgram || q.nodeImage == 72 || q.nodeImage == 76 || GetExtension(q.nodeText).empty() ||
         t == ft::kKurzweilFolder || EndsWithNoCase(q.nodeText, ".akp") || t == ft::kGig || IsSampleFile(q.item.text);
}

// The order of the tests matters. Types for which a tag of 0 is a valid value come before the
// general g == 0 rule, and types that read the tag as a place in the file come after it. A new
// type must be put on the right side of that rule.
bool ResolveInstrument(Asker& asker, const SampleQuery& q, double g, SampleLocation& out) {
  const CDirectory& d = *q.node;
  const std::string& p = d.Path;
  const std::string& x = q.item.text;
  const int32_t t = d.FileType;
  switch (t) {
    case ft::kAkaiS5000Program:
      out.source = GetFolder(p) + x;
      // A missing file simply gives no preview here; the question about fixing references is not
      // asked for this type.
      return FileExists(out.source);
    case ft::kKontaktGroup:
    case ft::kKontaktInstrument:
    case ft::kKontaktMulti: {
      const std::string xml = LoadKontaktXML(p);
      // The tag is a text position in the XML, and the search runs forward from it. The three
      // attributes are tried in this order, each one only when those before it gave nothing.
      std::string ref = AttributeFrom(xml, g, "file");
      if (ref.empty()) ref = AttributeFrom(xml, g, "file_ex");
      if (ref.empty()) ref = AttributeFrom(xml, g, "file_ex2");
      const std::string path = ref.empty() ? std::string() : LocalReference(DecodeKontaktPath(ref), GetFolder(p));
      if (!path.empty() && FileExists(path)) {
        out.source = path;
        return true;
      }
      return MissingReference(asker, q, "Please refresh the display (press F5) to view the samples properly for this file.");
    }
    case ft::kExs24:
    case kExs24B:
      return ResolveExs(asker, q, g, out);
    case ft::kKurzweilFolder:
      out.source = GetFolder(p) + x;
      out.location = g;
      return true;
    default:
      break;
  }
  if (IsMesaFile(t) || IsPulsarOrStsFile(t)) {
    out.source = GetFolder(p) + x;
    return true;
  }
  if (t == ft::kAkaiMpcProgram) {
    out.source = GetFolder(p) + x;
    out.location = g;
    return true;
  }
  if (t == ft::kAsrxSound) {
    out.source = Join(GetParentFolderPath(p) + "waves", x);
    out.location = g;
    return true;
  }
  if (t == ft::kFantomPatch) {
    out.source = FantomSamplePath(p, g, true);
    out.location = 0;
    return true;
  }
  if (IsFantomFile(t)) {
    // The FileExists test on "smpl0001" chooses between a folder for each set and the shared
    // "smpl" folder.
    out.source = FantomSamplePath(p, g, FileExists(GetParentFolderPath(p) + "smpl0001"));
    out.location = 0;
    return true;
  }
  // TagValue also gives 0 for an empty or unreadable tag, so an item without a position is taken
  // as a file name inside the node's path.
  if (g == 0) {
    out.source = Join(p, x);
    if (CurrentOptions<DirectoryOptions>().showSampleInfo) out.infoText = SampleInfoText(out.source);
    return true;
  }
  if (t == ft::kHalionProgram || t == ft::kHalionFolder) {
    ByteBuffer image;
    std::string path, name;
    if (LoadFile(asker, p, image) == 0 && image.Contains(int64_t(g), 1)) {
      // A string that cannot be read is logged instead of ending the command. With path still
      // empty, the code goes on to the missing reference question.
      try {
        ReadHALionSampleStrings(image, int64_t(g), path, name);
      } catch (const Error& e) {
        WriteLog("HALion sample path at " + std::to_string(int64_t(g)) + ": " + e.description());
      }
    }
    if (!path.empty()) path = LocalReference(path, GetFolder(p));
    if (!path.empty() && FileExists(path)) {
      out.source = path;
      return true;
    }
    return MissingReference(asker, q, "Please refresh the display (press F5) to properly view the samples for this file.");
  }
  if (t == kType248) {
    ByteBuffer chunk;
    // The 404 bytes end with the folder field, which starts at 148 and is 256 long. The name field
    // lies at 4 and is 64 long.
    if (LoadFile(asker, p, chunk, int64_t(g), 148 + 256) != 0) return false;
    const std::string name = ExsText(chunk, 4, 64);
    const std::string folder = ExsText(chunk, 148, 256);
    out.source = LocalReference(folder, GetFolder(p));
    out.source = AddBackslash(out.source) + name;
    // When the stored folder does not hold the sample, it is looked for beside the instrument.
    if (!FileExists(out.source)) out.source = GetFolder(p) + name;
    return FileExists(out.source);
  }
  if (t == ft::kReasonPatch) {
    // g is the place of the item's REFE chunk; its sample is found as the patch's listing finds it (the
    // absolute path, else the relative one), and the item's name is taken in that sample's folder.
    ByteBuffer image;
    std::string path;
    // Eight bytes must be there before the chunk is parsed, so a tag that points beyond the end
    // goes straight to the missing reference question.
    if (LoadFile(asker, p, image) == 0 && image.Contains(int64_t(g), 8)) {
      try {
        CREFEChunk chunk;
        chunk.InitREFEChunk(image, int64_t(g), p);
        path = ResolveREFESamplePath(chunk, p);
      } catch (const Error& e) {
        WriteLog("Reason sample reference at " + std::to_string(int64_t(g)) + ": " + e.description());
      }
    }
    if (!path.empty() && FileExists(path)) {
      // The item's name in the found folder is preferred; if there is no such file, the referenced
      // sample itself is used.
      out.source = FileExists(GetFolder(path) + x) ? GetFolder(path) + x : path;
      return true;
    }
    return MissingReference(asker, q, "Please refresh the display to view the samples for this file.");
  }
  // Device paths come this late so that the types above can apply their own rules first.
  if (IsDevicePath(p)) {
    out.source = Join(p, x);
    out.location = g;
    return true;
  }
  // Roland .svd sets: the sample files lie beside the set; those of "fans.svd" in the shared folder above.
  const std::string file = "smpl" + ZeroPad(int64_t(g), 4) + ".wav";
  // For tag 7 the file is "smpl0007.wav", and letter case in the set's name does not matter.
  out.source = Lower(StripPath(p)) != "fans.svd" ? GetFolder(p) + file : Join(GetParentFolderPath(p) + "smpl", file);
  out.location = 0;
  return true;
}

bool ResolveFileItem(Asker& asker, const SampleQuery& q, double g, SampleLocation& out) {
  const CDirectory& d = *q.node;
  const std::string& p = d.Path;
  const std::string& x = q.item.text;
  const std::string ext = GetExtension(x);
  // The item's extension is tested before the node's file type, so these two kinds resolve the
  // same way in any node.
  if (ext == ".afs") {
    out.source = Join(p, x);
    out.location = 0;
    return true;
  }
  if (ext == ".zgr") {
    ByteBuffer bytes;
    out.source = GetZgrWavPath(Join(p, x), bytes);
    return true;
  }
  switch (d.FileType) {
    case ft::kAudioCd:
      out.source = p;
      // The tag counts from 1 and the location from 0. Source and location are filled in although
      // the result is false, so a caller can still read them.
      out.location = g - 1;
      return false;
    case ft::kUnitySessionBank:
    case ft::kUnityDs1Bank:
      out.source = p;
      out.location = g - 1;
      return true;
    case ft::kUviPreset:
    case ft::kUviPlugin:
    case ft::kKompaktCategory:
    case ft::kSynclavierDevice:
    case ft::kSynclavierCategory:
    case ft::kYamahaDevice:
    case ft::kRolandMv8000:
      out.source = p;
      out.location = g;
      return true;
    case ft::kMotifVoiceEntry:
      // The last two characters of the path give way to "3v", which names the file beside it that
      // holds the samples.
      out.source = (p.size() >= 2 ? p.substr(0, p.size() - 2) : std::string()) + "3v";
      out.location = g - 1;
      return true;
    case ft::kSfz:
      out.source = GetFolder(p) + x;
      out.location = g;
      return true;
    case ft::kBatteryKit: {
      const std::string text = ReadTextFile(asker, p);
      const size_t from = g > 1 ? size_t(g) - 1 : 0;
      // The search starts at the tag's position, counted from 1, and a tag beyond the end of the
      // text finds nothing.
      const size_t at = from < text.size() ? text.find("<Sample file=", from) : std::string::npos;
      std::string ref;
      if (at != std::string::npos) {
        const size_t open = text.find('"', at);
        // The closing quote is looked for only when an opening one was found, because npos + 1
        // would wrap to 0 and search from the start of the text.
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close != std::string::npos) ref = text.substr(open + 1, close - open - 1);
      }
      out.source = ref.empty() ? std::string() : LocalReference(DecodeKontaktPath(ref), GetFolder(p));
      out.location = g;
      return true;
    }
    case ft::kYamahaASeriesVolume: {
      // The tag's text is padded, not its number: "7" becomes "00007", whose last three characters
      // make "F007". The zeros also ensure that there are three characters to take.
      const std::string digits = "0000" + q.item.tag;
      out.source = Join(Join(p, "smpl"), "F" + digits.substr(digits.size() - 3));
      out.location = 512;
      return true;
    }
    case ft::kMachFive: {
      ByteBuffer head;
      if (LoadFile(asker, p, head, int64_t(g), 1100) == 0 && head.size() >= 868) {
        const int64_t n = GetDWordBE(head, 860);
        // The stored length is one more than the characters taken, so 12 gives 11. It is also cut
        // to the bytes loaded, which are at most 1100 - 864 = 236.
        std::string name = n > 1 ? BytesToText(head, 864, std::min<int64_t>(n - 1, int64_t(head.size()) - 864)) : "";
        for (char& c : name)
          if (c == '/') c = '\\';
        out.source = GetParentFolderPath(GetFolder(p)) + name;
      }
      out.location = 0;
      return true;
    }
    default:
      break;
  }
  if (InstrumentCondition(q)) return ResolveInstrument(asker, q, g, out);
  return false;
}

// The same character at the end replaced: "L" and "R", else "(L)" and "(R)"; "" when the name has neither.
std::string PartnerName(const std::string& x) {
  if (x.empty()) return {};
  const char last = x.back();
  // Any final L or R counts, so "BELL" gives "BELR"; that does no harm because the caller accepts
  // a partner only when that name is in the list.
  if (last == 'L') return x.substr(0, x.size() - 1) + "R";
  if (last == 'R') return x.substr(0, x.size() - 1) + "L";
  if (x.size() >= 3 && x.compare(x.size() - 3, 3, "(L)") == 0) return x.substr(0, x.size() - 3) + "(R)";
  if (x.size() >= 3 && x.compare(x.size() - 3, 3, "(R)") == 0) return x.substr(0, x.size() - 3) + "(L)";
  return {};
}

// Letter case is ignored and the first match wins. The pointer leads into q.listed and is valid as
// long as that list is unchanged.
const SampleListItem* FindListed(const SampleQuery& q, const std::string& name) {
  const std::string want = Lower(name);
  for (const SampleListItem& it : q.listed)
    if (Lower(it.text) == want) return &it;
  return nullptr;
}

// Roland S-7x pairs lie 48 bytes apart in the bank.
void RolandPartnerAt(double g, SampleLocation& out) {
  out.partnerLocation = WholePart(g / 512);
  out.partnerOffset = int32_t(g - WholePart(g / 512) * 512);
}

}  // namespace

double TagValue(const std::string& tag) {
  const char* s = tag.c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // Text without a leading number, and infinite or undefined values, give 0. "12abc" gives 12,
  // since strtod stops at the first character that does not fit.
  return end == s || !std::isfinite(v) ? 0 : v;
}

bool FindStereoPartner(const SampleQuery& q, SampleLocation& out) {
  if (!q.node) return false;
  const std::string name = PartnerName(q.item.text);
  if (name.empty()) return false;
  const SampleListItem* partner = FindListed(q, name);
  // The partner must have the same icon, because the calculation below reads both tags in the same
  // form.
  if (!partner || partner->icon != q.item.icon) return false;
  const CDirectory& d = *q.node;
  const double h = TagValue(partner->tag), s = TagValue(q.item.tag);
  switch (q.item.icon) {
    case sampleicon::kAkaiSample:
      // Samples in a plain folder are separate files, so there is no position to work out. The
      // result is still true, because the partner was found.
      if (d.FileType == ft::kPcFolder) break;
      [[fallthrough]];
    case sampleicon::kAkaiProgram:
      // Akai tags are relative to the node's parent, for the partner just as for the sample itself
      // in ResolveSamplePath.
      out.partnerLocation = h + d.ParentLoc;
      out.partnerOffset = 0;
      break;
    case sampleicon::kEmuSample: {
      const bool preset = d.FileType == ft::kEmuE3Preset || d.FileType == ft::kEmuEosPreset;
      // A preset takes the bank's start from ParentLoc and a bank from its own FileLoc, matching
      // ResolveEmu.
      out.partnerLocation = WholePart(h / 512) + (preset ? d.ParentLoc : d.FileLoc);
      out.partnerOffset = int32_t(h - WholePart(h / 512) * 512);
      break;
    }
    case sampleicon::kSoundFontSample:
      out.partnerLocation = h;
      out.partnerOffset = 0;
      break;
    case sampleicon::kKurzweilSample:
      out.partnerLocation = d.FileLoc;
      out.partnerOffset = int32_t(h);
      break;
    case sampleicon::kRolandSample:
      // This is the place of the left channel as seen from the right one. ResolveSamplePath
      // replaces it with + 48 when the item is itself the left channel.
      RolandPartnerAt(s - 48, out);
      break;
    default:
      break;
  }
  return true;
}

bool ResolveSamplePath(Asker& asker, const SampleQuery& q, SampleLocation& out) {
  if (!q.node) return false;
  const CDirectory& d = *q.node;
  const std::string& p = d.Path;
  const std::string& x = q.item.text;
  const double g = TagValue(q.item.tag);
  const int32_t t = d.FileType;
  using namespace sampleicon;
  // This test on the node comes before the icons, so an item of such a node resolves the same way
  // whatever icon it has.
  if (t == ft::kReCycle2) {
    out.source = p;
    out.location = g;
    return true;
  }
  switch (q.item.icon) {
    case kReCycleItem:
      out.source = Join(p, x);
      out.location = -1;
      return true;
    case kWaveFrameInstrument:
      out.source = GetDevicePart(p);
      out.message = "The samples of a WaveFrame instrument are not listed here; open its signals instead.";
      return false;
    case kWaveFrameSignal:
      out.source = GetDevicePart(p);
      out.location = g;
      return true;
    case kEmuSample: {
      bool partner = false;
      ResolveEmu(asker, g, d, out, partner);
      // Bank types whose tags are not split into block and offset leave partner false and get no
      // second channel.
      if (partner) FindStereoPartner(q, out);
      return true;
    }
    case kSoundFontSample:
      out.source = p;
      out.location = g;
      FindStereoPartner(q, out);
      return true;
    case kEnsoniqWavesample:
      ResolveEnsoniq(asker, q, g, out);
      return true;
    case kAkaiSample:
    case kAkaiProgram:
      if (q.item.icon == kAkaiSample && t == ft::kPcFolder) {
        out.source = Join(p, x);
        out.location = g;
        return true;
      }
      if (t == ft::kUnknown)
        out.source = Join(p, x);
      else if (t == ft::kPulsarProgram)
        out.source = GetFolder(p) + x + ".s";
      else if (q.item.icon == kAkaiSample && (t == ft::kAkaiS3000Image || t == ft::kAkaiS1000Image ||
                                             t == ft::kAkaiS3000Program || t == ft::kAkaiS1000Program))
        out.source = p;
      else
        out.source = GetDevicePart(p);
      out.location = g + d.ParentLoc;
      out.offset = 0;
      FindStereoPartner(q, out);
      // For a program the location and partner are filled in, but the result is false, so there is
      // no preview.
      return q.item.icon == kAkaiSample;
    case kRolandSample: {
      out.source = GetDevicePart(p);
      SetBlockAndOffset(g, 0, out);
      // The channel letter is the sixteenth character of a full name, so a shorter name is treated
      // as mono.
      if (x.size() != 16) return true;
      // The lines below then set the partner by the item's own letter: an L at 1000 has its R at
      // 1048, which is block 2, offset 24.
      FindStereoPartner(q, out);
      // The channels of a pair lie 48 bytes apart: L first, R after it.
      if (x.back() == 'L' && FindListed(q, x.substr(0, 15) + "R"))
        RolandPartnerAt(g + 48, out);
      else if (x.back() == 'R' && FindListed(q, x.substr(0, 15) + "L"))
        RolandPartnerAt(g - 48, out);
      return true;
    }
    case kSampleTankSample:
      out.source = StripExtension(p) + ".sti";
      out.location = g;
      return true;
    case kKurzweilSample:
      out.source = IsDevicePath(p) ? GetDevicePart(p) : p;
      out.location = d.FileLoc;
      out.offset = int32_t(g);
      FindStereoPartner(q, out);
      return true;
    case kTritonSample:
      out.source = Join(p, x);
      out.location = g;
      return true;
    case kFileItem:
      return ResolveFileItem(asker, q, g, out);
    default:
      return false;
  }
}

std::string ReadEmuSampleName(Asker& asker, const CDirectory& node, double tag) {
  if (tag < 0) return {};
  emu::EmuDisk disk;
  const std::string device = emu::EmuDevicePart(node.Path);
  // Either a failure text or a cluster size of 0 or less ends the attempt. The size is the divisor
  // below, so it must be positive.
  if (const std::string why = emu::ReadEmuDisk(asker, device, disk); !why.empty() || disk.info.ClusterBlocks <= 0) {
    WriteLog("E-mu sample name not read: " + (why.empty() ? std::string("no clusters") : why));
    return {};
  }
  const bool preset = node.FileType == ft::kEmuE3Preset || node.FileType == ft::kEmuEosPreset;
  const double bank = preset ? node.ParentLoc : node.FileLoc;
  // Clusters are numbered from 1. With the data starting at 100 and 64 blocks to a cluster, a bank
  // at 228 gives 128 / 64 = 2, so cluster 3.
  const auto first = int32_t(std::nearbyint((bank - disk.info.DataStart) / disk.info.ClusterBlocks)) + 1;
  std::vector<int32_t> blocks;
  emu::GetEmuBankBlockList(disk, first, blocks);
  // The tag counts through the bank's own blocks, which need not lie together on the disk, so the
  // block list translates its block number. Tag 1300 uses entry 2 and offset 276.
  const auto index = size_t(WholePart(tag / 512));
  // A tag beyond the bank's last block gives an empty name instead of reading outside the list.
  if (index >= blocks.size()) return {};
  ByteBuffer buf;
  // Two blocks are read because the 16 characters can run over the end of the first.
  if (ReadSCSIBlocks(asker, device, blocks[index], 2, buf, kNoStatusDisplay) != kDone) return {};
  const auto offset = int64_t(std::fmod(tag, 512));
  if (!buf.Contains(offset, 16)) return {};
  return BytesToText(buf, offset, 16);
}

namespace {
std::string Decimal(double v) {
  // Whole numbers are printed as integers so that large positions do not appear with an exponent.
  // Below 9e15 a double holds every whole number exactly, so no digit is lost.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return std::to_string(int64_t(v));
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}
}  // namespace

std::string PreviewRequest(const SampleLocation& where, int32_t nodeFileType) {
  std::string r = where.source + "|" + std::to_string(nodeFileType) + "|" + Decimal(where.location) + "|" +
                  std::to_string(where.offset);
  // A partnerLocation of -1 means that there is no second channel, and the request then ends after
  // four fields. With a partner it has six, for example "a.img|5|12|276|14|24".
  if (where.partnerLocation != -1) r += "|" + Decimal(where.partnerLocation) + "|" + std::to_string(where.partnerOffset);
  return r;
}

}  // namespace velunor
