// ReadSampleCell: an instrument or bank from a Macintosh disk or a PC folder, with every file it references,
// as one SampleCell image.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "formats/samplecell/mac_index.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "samples/fileio.h"
#include "samples/single.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMaxSampleEntries = 1000;

std::string Tag(const ByteBuffer& b, int64_t at) { return b.Slice(at, 4).ToString(); }

// Stands in for an object that is absent: a FORM head without content. It keeps one object per
// entry, so a reader that pairs samples with entries by order stays in step, and a walk by chunk
// lengths passes over it in 8 bytes.
ByteBuffer EmptyForm() {
  ByteBuffer f = ByteBuffer::FromString("FORM");
  f.resize(8);
  return f;
}

// The types that ReadSamples has to convert to AIFF before they go into the image.
bool IsSoundDesigner(std::string_view t) { return t == "Sd2f" || t == "Sd2a" || t == "SFIL"; }

// The entries of the FILP chunk found from start: the offset of each and the entry size.
struct FilpEntries {
  // With no FILP the count stays 0, so the callers' loops do nothing.
  int64_t first = 0, count = 0, size = 68;
};
// The count lies at byte 8 of the chunk, the entry size at 12 and the entries from 16. The limit
// is the end of the object being read; without it, an instrument lacking a FILP could pick up the
// list of a later object.
FilpEntries FindFilp(const ByteBuffer& b, int64_t start, int64_t limit) {
  const int64_t at = FindChunk(b, "FILP", start, true);
  FilpEntries f;
  if (at <= 0 || at >= limit) return f;
  f.first = at + 16;
  f.count = std::max<int64_t>(0, GetBE(b, at + 8, 4));
  // At least 1, because the check below divides by it.
  f.size = std::max<int64_t>(1, GetBE(b, at + 12, 4));
  const int64_t chunkEnd = at + 8 + int64_t(GetDWordBE(b, at + 4));
  // Dividing the room by the entry size avoids a product that could overflow. A FILP at 32 with
  // length 76 ends at 116 and has entries from 48, so (116 - 48) / 68 allows one entry and a count
  // of 2 throws.
  if (f.count > (std::min<int64_t>(chunkEnd, int64_t(b.size())) - f.first) / f.size)
    ThrowFormat("the FILP chunk lists more entries than it holds", "ReadSampleCell");
  return f;
}

// The sample identifiers of one instrument: a repeated one becomes the lowest unused.
struct IdTable {
  std::set<int64_t> used;
  // The first holder keeps its identifier: 5, 5, 0 become 5, 0, 1, the last because the second 5
  // has already taken 0.
  int64_t Claim(int64_t id) {
    if (used.count(id)) {
      id = 0;
      while (used.count(id)) ++id;
    }
    used.insert(id);
    return id;
  }
};

// The Macintosh disk read.
class DiskReader {
 public:
  // The source, image and name are held by reference, so they must outlive the reader, and the
  // caller's image and name change while Run is still working.
  DiskReader(Asker& asker, const SampleCellSource& s, ByteBuffer& image, std::string& name)
      : asker_(asker), s_(s), image_(image), name_(name) {}

  // Returns 2 when the image is complete, 1 when the read stopped and 3 when it was cancelled. A
  // lone sample returns early; an instrument is first wrapped as a bank of one, so that it and a
  // real bank share the loop that collects instruments and their samples.
  int32_t Run() {
    choice_ = InitialMacSampleChoice();
    ShowStatus(asker_, 1, "Reading SampleCell in " + s_.treePath + "...");
    const StatusCloser close{asker_};
    ByteBuffer object = ReadObject(s_.startBlock);
    WriteLog("SampleCell Read");
    WriteLog("Instrument ", true);
    WriteLog("FileSize: " + std::to_string(object.size()), true);
    if (Tag(object, 0) != "FORM") {
      // This test comes before the SampleCell 1 conversion, which takes whatever is neither FORM,
      // Sound Designer nor WAV.
      if (s_.dataBlock >= 0 || GetWordBE(object, 0) == 1336) return ReadSample(std::move(object));
      if (Tag(object, 0) == "RIFF" && Tag(object, 8) == "WAVE") {
        // A WAV file on the disk: its AIFF image, as a sample alone.
        SetStatusText(asker_, "Reading SampleCell in " + Quote(FolderOf()) + "...\r\nReading WAV Sample " +
                      Quote(name_) + "...");
        image_ = MacSampleToAiff(asker_, "WAVE", std::move(object), ByteBuffer());
        return 2;
      }
      object = ConvertSampleCell1To2(object);
    }
    const std::string form = Tag(object, 8);
    if (form == "AIFF" || form == "AIFC") {
      SetStatusText(asker_, "Reading SampleCell in " + Quote(FolderOf()) + "...\r\nReading AIFF Sample " +
                    Quote(name_) + "...");
      // A lone sample is returned bare, without name head or dfID; SampleCellImageOfLoneSample
      // adds both to such an image.
      image_ = std::move(object);
      return 2;
    }
    image_ = std::move(object);
    const bool bank = form == "MixD";
    if (!bank) WrapSampleCellInstrument(image_, name_, 0);
    else prefix_ = "Reading SampleCell Bank " + Quote(name_) + "...\r\n";
    if (IndexSampleCellDisk(asker_, s_.device, disk_).empty()) return 1;
    // Offsets count from 0 here because the 512-byte head is added only at the end. The bank's end
    // is fixed before objects are appended; for a wrapped instrument it is 188 + 8 = 196.
    const int64_t bankEnd = int64_t(GetDWordBE(image_, 4)) + 8;
    const FilpEntries instruments = FindFilp(image_, 12, bankEnd);
    for (int64_t i = 0; i < instruments.count; ++i) {
      const int64_t e = instruments.first + i * instruments.size;
      const std::string entryName = GetSampleCellFILPName(image_, e, instruments.size);
      const std::string type = Tag(image_, e + 64);
      const int64_t id = GetBE(image_, e + 28, 4);
      int64_t at = -1;
      if (bank) {
        MacSampleQuery q = Query(type, id, entryName, entryName);
        const int64_t found = FindIndexedMacSample(asker_, disk_, q, choice_);
        // The lookup gives 0 to stop the read and 1 to leave the object out; otherwise q.found
        // holds its forks.
        if (found == 0) return 1;
        if (found == 1) {
          image_.append(PrependSampleCellFileID(type, id, entryName, EmptyForm()));
          continue;
        }
        const ByteBuffer ins = ReadHfsFork(asker_, s_.device, disk_.volume, q.found.data);
        const ByteBuffer withId = PrependSampleCellFileID(type, id, entryName, ins);
        // Must be worked out before the append: the present end of the image plus the length of
        // the dfID. With 196 bytes in the image and a dfID of 21, the instrument starts at 217.
        at = int64_t(image_.size()) + int64_t(withId.size() - ins.size());
        image_.append(withId);
      } else {
        at = FindSampleCellSampleData(image_, type, id, entryName);
      }
      // An instrument that is not found or has no FORM head is passed over, and the read goes on
      // with the next entry.
      if (at < 0 || !image_.Contains(at, 12) || Tag(image_, at) != "FORM") continue;
      const int32_t r = ReadSamples(at, entryName);
      if (r != 2) return r;
    }
    SetStatusPercent(asker_, 100);
    // The name is made legal only now, since the lookups above use it as the Macintosh folder
    // name.
    name_ = MakeLegalName(name_);
    ByteBuffer head(512);
    head.Write(0, ByteBuffer::FromString(name_.substr(0, 511)).span());
    head.append(image_);
    image_ = std::move(head);
    return 2;
  }

 private:
  // A lookup in the folder named like the object (then in any folder).
  MacSampleQuery Query(const std::string& type, int64_t id, const std::string& sample, const std::string& instrument) const {
    MacSampleQuery q;
    q.folderA = name_;
    q.instrument = instrument;
    q.sample = sample;
    q.type = type;
    q.identifier = id;
    return q;
  }

  std::string FolderOf() const {
    const size_t cut = s_.treePath.find_last_of('\\');
    // "Disk\Kits\Snare" gives "Disk\Kits"; a path without a backslash is returned whole.
    return cut == std::string::npos ? s_.treePath : s_.treePath.substr(0, cut);
  }

  ByteBuffer ReadBlocks(int64_t block, int64_t bytes) {
    // Rounds up to whole blocks: 513 bytes need 2.
    const int64_t blocks = (bytes + 511) / 512;
    const int64_t medium = int64_t(GetBlockCount(asker_, s_.device));
    // Since block > medium is tested first, medium - block cannot be negative, and comparing with
    // that difference avoids adding block and length. An empty request is refused too.
    if (block < 0 || bytes <= 0 || block > medium || blocks > medium - block)
      ThrowFormat("an object of " + std::to_string(bytes) + " bytes at block " + std::to_string(block) +
                      " runs past the disk", "ReadSampleCell");
    ByteBuffer b;
    if (ReadSCSIBlocks(asker_, s_.device, int32_t(block), int32_t(blocks), b, kNoStatusDisplay) != kDone ||
        int64_t(b.size()) < bytes)
      throw Error(err::kDeviceIO, "cannot read block " + std::to_string(block), "ReadSampleCell");
    // Drops the rest of the last block, so the size is exactly what was asked for.
    b.resize(size_t(bytes));
    return b;
  }

  // The object's file: read along its catalogue record's extents when the catalogue has a file that begins
  // at block, else as one run of blocks sized by its own header.
  ByteBuffer ReadObject(int64_t block) {
    const int64_t mdb = FindHFSMasterDirectoryBlock(asker_, s_.device);
    if (mdb > 0) {
      const HfsCatalogue cat = OpenHfsCatalogue(asker_, s_.device, mdb);
      HfsRecord record;
      HfsFork fork;
      if (FindHfsFileAtBlock(cat, block, record, fork)) {
        // A name given by the caller takes precedence over the catalogue's.
        if (name_.empty()) name_ = record.name;
        return ReadHfsFork(asker_, s_.device, cat.volume, fork);
      }
    }
    const ByteBuffer first = ReadBlocks(block, 512);
    int64_t length = int64_t(GetDWordBE(first, 4)) + 8;
    if (Tag(first, 0) != "FORM") length = 0;
    // For a file whose first word is 1336, the length at 184 counts only what follows the first
    // 1336 bytes: 10000 there means 11336 bytes in all, read as 23 blocks.
    if (length == 0 && GetWordBE(first, 0) == 1336) length = int64_t(GetDWordBE(first, 184)) + 1336;
    // Other kinds of object, WAV and SampleCell 1 among them, can be read only through the
    // catalogue, as no length is derived for them here.
    if (length == 0) ThrowFormat("the object at block " + std::to_string(block) + " has no catalogue record", "ReadSampleCell");
    return ReadBlocks(block, length);
  }

  // A Sound Designer sample as an AIFF image.
  int32_t ReadSample(ByteBuffer object) {
    // With a separate data block, the object already read serves as the resource fork and the
    // samples come from that block. Otherwise the object holds everything and is converted as
    // SFIL.
    if (s_.dataBlock >= 0) {
      SetStatusText(asker_, "Reading SampleCell in " + Quote(FolderOf()) + "...\r\nReading Sound Designer Sample " +
                    Quote(name_) + "...");
      image_ = MacSampleToAiff(asker_, "Sd2f", ReadBlocks(s_.dataBlock, s_.dataLength), std::move(object));
    } else {
      image_ = MacSampleToAiff(asker_, "SFIL", std::move(object), {});
    }
    return 2;
  }

  // The samples of the instrument chunk at ins, each behind its dfID.
  int32_t ReadSamples(int64_t ins, const std::string& instrument) {
    // Bounds the FILP search to this instrument's own chunk, as the image may hold other objects
    // behind it.
    const int64_t insEnd = ins + int64_t(GetDWordBE(image_, ins + 4)) + 8;
    const FilpEntries f = FindFilp(image_, ins + 12, insEnd);
    WriteLog("SampleCount:" + std::to_string(f.count), true);
    WriteLog("EntrySize:" + std::to_string(f.size), true);
    if (f.count > kMaxSampleEntries)
      asker_.Message("The SampleCell instrument " + Quote(instrument) + " lists " + std::to_string(f.count) +
                         " samples; only the first " + std::to_string(kMaxSampleEntries) + " are read.",
                     kOKOnly | kExclamation);
    IdTable ids;
    const std::string bare = StripPath(name_);
    for (int64_t i = 0; i < std::min(f.count, kMaxSampleEntries); ++i) {
      ShowProgressPercent(asker_, double(i), double(f.count));
      // Kept as an offset: the appends below may move the buffer, but the entry stays at the same
      // place in it.
      const int64_t e = f.first + i * f.size;
      const std::string sample = GetSampleCellFILPName(image_, e, f.size);
      std::string type = Tag(image_, e + 64);
      const int64_t id = ids.Claim(GetBE(image_, e + 28, 4));
      // The claimed identifier goes back into the entry, so that entry and dfID agree and two
      // samples with the same number stay distinguishable.
      PutBE(image_, e + 28, id);
      std::string label = prefix_ + "Reading SampleCell Instrument: " + Quote(instrument) + "\r\nGetting Sample " +
                          Quote(sample);
      if (type == "AIFF") label += " (AIFF file)";
      else if (type == "Sd2f" || type == "Sd2a") label += " (Sound Designer II)";
      else if (type == "SFIL") label += " (Sound Designer I)";
      SetStatusText(asker_, label);
      MacSampleQuery q = Query(type, id, sample, bare);
      const int64_t found = FindIndexedMacSample(asker_, disk_, q, choice_);
      WriteLog("SampleCell Read");
      WriteLog("Sample: " + sample, true);
      WriteLog("FileLoc: " + std::to_string(found), true);
      WriteLog("FileSize: " + std::to_string(q.found.data.length), true);
      WriteLog("NameID: " + q.type, true);
      WriteLog("SampleCount: " + std::to_string(i), true);
      if (found == 0) return 1;
      // The lookup may settle on another type than the entry names, and the conversion must follow
      // the file found.
      type = q.type;
      ByteBuffer object;
      if (found == 1) {
        object = EmptyForm();
      } else {
        object = ReadHfsFork(asker_, s_.device, disk_.volume, q.found.data);
        if (IsSoundDesigner(type)) {
          // A sample that fails to convert ends the whole read, unlike a missing one, which can be
          // left out.
          try {
            ByteBuffer resource =
                type == "SFIL" ? ByteBuffer{} : ReadHfsFork(asker_, s_.device, disk_.volume, q.found.resource);
            object = MacSampleToAiff(asker_, type, std::move(object), std::move(resource));
          } catch (const Error& err) {
            WriteLog(std::string("SampleCell sample ") + sample + ": " + err.what());
            asker_.Message("SAMPLE READ FAILED...", kOKOnly | kCritical);
            return 1;
          }
          type = "AIFF";
        }
        // Cuts bytes behind the FORM's stated end, because a walk by lengths expects the next dfID
        // right there. A length of 1000 in a 1024-byte object cuts it to 1008; a shorter object is
        // not extended.
        if (object.Contains(0, 8)) {
          const int64_t length = int64_t(GetDWordBE(object, 4)) + 8;
          if (length < int64_t(object.size())) object.resize(size_t(length));
        }
      }
      // The type the image now holds, so that the entry finds its object again.
      image_.Write(e + 64, ByteBuffer::FromString((type + "    ").substr(0, 4)).span());
      image_.append(PrependSampleCellFileID(type, id, sample, object));
      // Tested after the append, so a cancelled read leaves the image ending with a whole object.
      if (CheckCancelPressed(asker_)) return 3;
    }
    return 2;
  }

  Asker& asker_;
  const SampleCellSource& s_;
  ByteBuffer& image_;
  std::string& name_;
  // Filled by IndexSampleCellDisk in Run, which must come before any lookup or ReadSamples.
  MacDisk disk_;
  int32_t choice_ = 0;
  // Status text put before each sample's label; it stays empty for a single instrument.
  std::string prefix_;
};

// The file of the instrument's folder that a FILP entry names: the name itself, or for an entry without a
// sample extension or type the first file named name + "." and an extension. An exact match goes before one
// that differs in letter case only.
std::string FindBesideFile(const fs::path& folder, const std::string& name, bool anyExtension) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& d : fs::directory_iterator(folder, ec))
    if (d.is_regular_file(ec)) files.push_back(d.path().filename().string());
  // Sorting makes the choice independent of directory order: with "Snare.aif" and "Snare.wav" both
  // present, "Snare" takes the first.
  std::sort(files.begin(), files.end());
  const auto matches = [&](const std::string& f, bool exact) {
    const auto eq = [&](std::string_view a, std::string_view b) { return exact ? a == b : EqualNoCase(a, b); };
    if (!anyExtension) return eq(f, name);
    // Exactly one extension may follow: "Snare" matches "Snare.aif", but neither "Snare." nor
    // "Snare.v2.aif".
    return f.size() > name.size() + 1 && eq(std::string_view(f).substr(0, name.size() + 1), name + ".") &&
           f.find('.', name.size() + 1) == std::string::npos;
  };
  for (bool exact : {true, false})
    for (const std::string& f : files)
      if (matches(f, exact)) return (folder / f).string();
  return {};
}

// Builds the same kind of image as the disk reader, but with the 512-byte head first, so the
// instrument lies at 512 and its samples follow. A file that cannot be found ends the read with 1.
int32_t ReadPcFile(Asker& asker, const SampleCellSource& s, ByteBuffer& image, std::string& name) {
  ByteBuffer file = sfio::LoadWhole(s.pcPath);
  if (file.size() < 12) ThrowFormat("the SampleCell file is too short", "ReadSampleCell");
  if (Tag(file, 0) == "RIFF") {
    image = ConvertRiffSampleCell(asker, s.pcPath);
    name = std::filesystem::path(s.pcPath).stem().string();
    return 2;
  }
  if (Tag(file, 0) != "FORM") ThrowFormat("not a SampleCell file", "ReadSampleCell");
  // Makes the FORM's length cover the whole file, 1992 for one of 2000 bytes, so that a walk by
  // lengths lands on the first dfID appended behind it.
  PutBE(file, 4, int64_t(file.size()) - 8);
  const std::string stem = std::filesystem::path(s.pcPath).stem().string();
  std::string head = stem.substr(0, 256);
  head.resize(256, ' ');
  image = ByteBuffer(512);
  image.Write(0, ByteBuffer::FromString(head).span());
  image.append(file);
  // 524 is the 512-byte head plus the FORM's tag, length and type.
  const FilpEntries f = FindFilp(image, 524, int64_t(image.size()));
  std::set<int64_t> used;
  const fs::path folder = fs::path(s.pcPath).parent_path();
  for (int64_t i = 0; i < f.count; ++i) {
    const int64_t e = f.first + i * f.size;
    const std::string sample = GetSampleCellFILPName(image, e, f.size);
    const std::string type = Tag(image, e + 64);
    // A repeated identifier counts up from its own value here, so 5, 5 become 5, 6, where IdTable
    // would give 5, 0.
    int64_t id = GetBE(image, e + 28, 4);
    while (used.count(id)) ++id;
    used.insert(id);
    PutBE(image, e + 28, id);
    const std::string low = LowerAscii(sample);
    // An extension is guessed only when neither the name nor the type says what the file is.
    const bool anyExtension = !low.ends_with(".aif") && !low.ends_with(".wav") && type != "AIFF" && type != "WAVE";
    // A name that still contains a slash or backslash is not looked up but treated as missing, so
    // the search stays within the instrument's folder.
    const std::string path = sample.find_first_of("/\\") == std::string::npos ? FindBesideFile(folder, sample, anyExtension) : "";
    if (path.empty()) {
      asker.Message(sample + " is referenced in SampleCell file " + Quote(s.pcPath) +
                        ", but is not in this directory. Velunor will not translate this file.",
                    kOKOnly | kExclamation);
      return 1;
    }
    image.append(PrependSampleCellFileID(type, id, sample, sfio::LoadWhole(path)));
  }
  name = stem;
  // Wrapping comes last because it inserts bytes at 512 and shifts everything behind, which would
  // invalidate the entry offsets used in the loop. Byte 520 is the form type; a bank needs no
  // wrapping.
  if (Tag(image, 520) != "MixD") WrapSampleCellInstrument(image, stem, 512);
  return 2;
}

}  // namespace

// SFIL and WAVE are converted as themselves, every other type as Sd2f. The converter leaves its
// result in the data buffer passed in, which is why data is returned.
ByteBuffer MacSampleToAiff(Asker& asker, const std::string& type, ByteBuffer data, ByteBuffer resource) {
  std::string source = type == "SFIL" || type == "WAVE" ? type : "Sd2f";
  int32_t target = ft::kAif;
  const SingleResult r = SingleSampleConvertOrThrow(asker, source, source, 2, target, data, resource);
  // A sample without data becomes an empty FORM, not an error, so its entry still has an object.
  if (r.kind == SingleResultKind::kNoData) return EmptyForm();
  if (r.kind != SingleResultKind::kInBuffers) ThrowFormat("the sample could not be converted", "ReadSampleCell");
  return data;
}

// An empty device name selects the PC folder route. An Error from either route is logged, shown
// and turned into 1; image and name may be partly filled by then, so use them only when the result
// is 2.
int32_t ReadSampleCell(Asker& asker, const SampleCellSource& source, ByteBuffer& image, std::string& name) {
  try {
    if (source.device.empty()) return ReadPcFile(asker, source, image, name);
    DiskReader reader(asker, source, image, name);
    return reader.Run();
  } catch (const Error& e) {
    WriteLog(std::string("ReadSampleCell Error; Last Error: 0  Description: ") + e.what());
    asker.Message("There was an error reading SampleCell files.\r\n\r\nError: " + std::string(e.what()),
                  kOKOnly | kCritical, "ReadSampleCell Error");
    return 1;
  }
}

}  // namespace velunor
