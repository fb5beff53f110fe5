// ReadEXS: EXS24, HALion and MESA files of a Macintosh disk as files of this machine.
#include "converters/samplecell_exs.h"

#include <unistd.h>

#include <filesystem>

#include "devices/detect.h"
#include "formats/samplecell/mac_index.h"
#include "formats/soft/exs_chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kExsChunkZone = 1, kExsChunkSample = 3;
// Both offsets count from the chunk's first byte, its head included, so they are added to the
// position FindEXSChunk gives.
constexpr int64_t kZoneSampleIndex = 176, kSampleTypeTag = 112;

// A NUL-padded text field, cut at its first NUL, trailing blanks removed.
std::string Field(const ByteBuffer& b, int64_t at, int64_t n) {
  b.Check(at, n);
  return xutil::RTrim(CutAtNull(b.Slice(at, n).ToString()));
}

// The chunk at pos when it is of that type and lies inside the image; throws otherwise.
int64_t ChunkEnd(const ByteBuffer& image, int64_t pos, int32_t type) {
  // Position 0 belongs to the header chunk alone, so it passes for type 0 and counts as a missing
  // chunk for zones and samples. The type is the byte at pos + 3.
  if (pos < 0 || (pos == 0 && type != 0) || !image.Contains(pos, kExsHeadSize) || image[pos + 3] != type)
    ThrowFormat("the EXS24 instrument lacks a chunk its header counts", "ReadEXS");
  // Read as unsigned: a size with its top bit set stays a large positive number and fails the
  // bounds check below, where a negative one would move the end backwards.
  const int64_t size = static_cast<uint32_t>(ExsGet(image, pos + 4));
  if (!image.Contains(pos, kExsHeadSize + size)) ThrowFormat("an EXS24 chunk runs past the file", "ReadEXS");
  // The position just past the chunk, which CheckEXSImage uses as the start of the next one and
  // RemoveEXSSample as the end of the bytes to cut.
  return pos + kExsHeadSize + size;
}

std::string KindText(int32_t fileType) {
  if (fileType == ft::kExs24) return "Mac EXS-24 file";
  if (fileType == ft::kHalionProgram) return "Mac HALion file";
  return "MESA Mac file";
}

std::string TypeSuffix(std::string_view type) {
  if (type == "AIFF") return " (AIFF file)";
  if (type == "Sd2f" || type == "Sd2a") return " (Sound Designer II)";
  if (type == "SFIL") return " (Sound Designer I)";
  if (type == "WAVE") return " (WAVE file)";
  return {};
}

// The Mac type of a sample chunk (stored reversed in a little-endian image); an empty field takes the type
// the file name's extension gives.
std::string SampleType(const ByteBuffer& image, int64_t chunk, const std::string& name) {
  std::string t = image.Slice(chunk + kSampleTypeTag, 4).ToString();
  // A little-endian image holds "FFIA" where a big-endian one holds "AIFF"; both leave here as
  // "AIFF".
  if (ExsLittleEndian(image)) t = std::string(t.rbegin(), t.rend());
  // Only four NULs or four blanks count as an empty field; any other content is returned as it
  // stands, a type unknown to TypeSuffix included.
  if (t.find_first_not_of(std::string(1, '\0')) != std::string::npos && t.find_first_not_of(' ') != std::string::npos)
    return t;
  const std::string low = LowerAscii(name);
  if (low.ends_with(".wav")) return "WAVE";
  if (low.ends_with(".sd2")) return "Sd2f";
  return "AIFF";
}

// The folder field as a folder of the disk index: its components below the volume, "\"-joined behind the
// device.
std::string IndexFolder(const std::string& device, const std::string& volume, std::string field) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= field.size()) {
    const size_t colon = field.find(':', start);
    const std::string part = field.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Empty components, from a leading or doubled colon, are dropped, so they add no empty folder
    // level.
    if (!part.empty()) parts.push_back(MakeLegalName(xutil::Trim(part)));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Only a leading volume name goes, compared without regard to case and with both sides made
  // legal first. With device "D" and volume "Disk", "Disk:Drums:Kick" and "Drums:Kick" both give
  // "D\Drums\Kick".
  if (!parts.empty() && EqualNoCase(parts.front(), MakeLegalName(volume))) parts.erase(parts.begin());
  std::string folder = device;
  for (const std::string& p : parts) folder += "\\" + p;
  return folder;
}

// Does the work of one ReadEXS call. It holds references to the caller's image and copies, so it
// must not outlive that call, and whatever it has made before an exception is already listed in
// copies for the caller to remove.
class ExsReader {
 public:
  ExsReader(Asker& asker, const SampleCellSource& s, const std::string& name, int32_t fileType, ByteBuffer& image,
            MacCopies& copies)
      : asker_(asker), s_(s), name_(name), type_(fileType), image_(image), copies_(copies) {}

  int32_t Run() {
    choice_ = InitialMacSampleChoice();
    // Must come first: it fills cat_, record_ and image_, on which the later steps rely. The
    // folder must then exist before any sample or the instrument is written.
    ReadFile();
    MakeFolder();
    if (type_ == ft::kExs24) {
      // The counts and chunk bounds are checked before FetchSamples begins to look up and change
      // chunks.
      CheckEXSImage(image_);
      const int32_t r = FetchSamples();
      if (r != 2) return r;
      // Marks the saved image at offset 12. Removal goes by the paths in copies_, never by this
      // mark.
      image_.Write(12, ByteBuffer::FromString("TEMP").span());
    }
    // A MESA program finds its samples beside it, as the PC form does: its folder's WAV and Akai sample
    // files come along, and the copy takes the PC form's extension.
    if (type_ == ft::kMesaSp) FetchFilesBeside();
    const std::string ext = type_ == ft::kMesaSp ? ".s3p" : FileTypeExtension(type_);
    // The path is recorded before the file is written, so that RemoveMacCopies also knows it when
    // the write throws.
    copies_.instrument = copies_.folder + MakeLegalName(StripExtension(StripPath(name_, 255))) + ext;
    sfio::ReplaceFile(copies_.instrument, image_.span());
    return 2;
  }

 private:
  void ReadFile() {
    const int64_t mdb = FindHFSMasterDirectoryBlock(asker_, s_.device);
    if (mdb <= 0) ThrowFormat("the disk has no Macintosh volume", "ReadEXS");
    cat_ = OpenHfsCatalogue(asker_, s_.device, mdb);
    HfsFork fork;
    // The file is identified by its first block, not by its name; the record found also gives the
    // parent folder that FetchFilesBeside compares with.
    if (!FindHfsFileAtBlock(cat_, s_.startBlock, record_, fork))
      ThrowFormat("no file of the disk begins at block " + std::to_string(s_.startBlock), "ReadEXS");
    // A record whose data fork is empty falls back to the fork the search returned.
    image_ = ReadHfsFork(asker_, s_.device, cat_.volume, record_.data.length > 0 ? record_.data : fork);
    if (image_.empty()) ThrowFormat("the file is empty", "ReadEXS");
  }

  void FetchFilesBeside() {
    ForEachHfsLeafNode(cat_, [&](int64_t n) {
      for (const HfsRecord& r : HfsLeafRecords(cat_.nodes, n)) {
        const std::string low = LowerAscii(r.name);
        // Kind 2 is a file record. Only files with the same parent as the program and with a data
        // fork are taken; subfolders are not entered.
        if (r.kind != 2 || r.parent != record_.parent || r.data.length <= 0) continue;
        if (!low.ends_with(".wav") && !low.ends_with(".s")) continue;
        const std::string file = copies_.folder + MakeLegalName(r.name);
        // Two disk names can become the same legal name; the first one copied stays and later ones
        // are passed over.
        if (fs::exists(file)) continue;
        sfio::ReplaceFile(file, ReadHfsFork(asker_, s_.device, cat_.volume, r.data).span());
        copies_.samples.push_back({file, r.name});
      }
      return true;
    });
  }

  void MakeFolder() {
    std::string pattern = GetTempFolder() + "mac-XXXXXX";
    // mkdtemp writes the final name into pattern itself, so pattern is the real path afterwards.
    // File names are joined straight onto folder, hence the slash added below.
    if (!::mkdtemp(pattern.data())) throw Error(err::kPathNotFound, "cannot make a temporary folder", "ReadEXS");
    copies_.folder = pattern + "/";
  }

  // A name of the read's folder that no file of it has yet.
  std::string UniqueSampleFile(const std::string& sample) {
    std::string stem = MakeLegalName(StripExtension(sample));
    if (stem.empty()) stem = "Sample";
    std::string file = copies_.folder + stem + ".aif";
    // The folder is the read's own, so a clash comes from an earlier sample: two samples "Kick"
    // become "Kick.aif" and "Kick 2.aif".
    for (int n = 2; fs::exists(file); ++n) file = copies_.folder + stem + " " + std::to_string(n) + ".aif";
    return file;
  }

  int32_t FetchSamples() {
    const ScopedByteOrderMode order(ExsByteOrder(image_));
    MacDisk disk;
    if (!IndexSampleCellDisk2(asker_, s_.device, disk)) return 1;
    const std::string treeFolder = [&] {
      const size_t cut = s_.treePath.find_last_of('\\');
      return cut == std::string::npos ? std::string() : s_.treePath.substr(0, cut);
    }();
    const std::string instrument = StripPath(name_, 255);
    int32_t i = 0;
    // The count is read anew on each pass because RemoveEXSSample lowers it. With three samples
    // and number 1 skipped, i stays 1, the count becomes 2, and the former sample 2 is handled
    // next.
    while (i < ExsSampleCount(image_)) {
      ShowProgressPercent(asker_, double(i), double(ExsSampleCount(image_)));
      const int64_t chunk = FindEXSChunk(image_, i, kExsChunkSample);
      // Called for its checks only; the end is not needed here.
      ChunkEnd(image_, chunk, kExsChunkSample);
      image_.Check(chunk + kExsFolderField, kExsFolderSize);
      const std::string sample = Field(image_, chunk + kExsNameField, kExsNameSize);
      const std::string type = SampleType(image_, chunk, sample);
      SetStatusText(asker_, "Reading " + KindText(type_) + " Instrument: " + Quote(instrument) + "\r\nGetting Sample " +
                    Quote(sample) + TypeSuffix(type));
      MacSampleQuery q;
      q.kind = ft::kExs24;
      // Two places are offered to the search: the folder written in the sample chunk, and the
      // folder the instrument itself lies in.
      q.folderA = IndexFolder(s_.device, disk.volume.name, Field(image_, chunk + kExsFolderField, 64));
      q.folderB = treeFolder;
      q.instrument = instrument;
      q.sample = sample;
      q.type = type;
      const int64_t found = FindIndexedMacSample(asker_, disk, q, choice_);
      WriteLog("EXS Read");
      WriteLog("Sample", true);
      WriteLog("FileLoc: " + std::to_string(found), true);
      WriteLog("NameID: " + q.type, true);
      WriteLog("SampleCount: " + std::to_string(i), true);
      // 0 ends the whole read, 1 drops this sample and its zones; with any other value q.found
      // gives the forks to read.
      if (found == 0) return 1;
      if (found == 1) {
        RemoveEXSSample(image_, i);
        continue;
      }
      ByteBuffer aiff;
      try {
        aiff = ReadHfsFork(asker_, s_.device, disk.volume, q.found.data);
        // An AIFF file's data fork is stored unchanged. The other types are converted, and only
        // Sound Designer II also needs the resource fork, where that format keeps its rate and
        // channel count.
        if (q.type != "AIFF") {
          ByteBuffer resource;
          if (q.type == "Sd2f" || q.type == "Sd2a")
            resource = ReadHfsFork(asker_, s_.device, disk.volume, q.found.resource);
          aiff = MacSampleToAiff(asker_, q.type, std::move(aiff), std::move(resource));
        }
      } catch (const Error& e) {
        WriteLog("EXS sample " + sample + ": " + e.what());
        asker_.Message("SAMPLE READ FAILED...", kOKOnly | kCritical);
        return 1;
      }
      const std::string file = UniqueSampleFile(sample);
      sfio::ReplaceFile(file, aiff.span());
      // Listed before the chunk is changed, so that the file is removed if the path turns out not
      // to fit.
      copies_.samples.push_back({file, sample});
      // chunk still holds, as only a removal shifts chunks and that branch starts the loop again.
      if (!SetEXSSampleFields(image_, chunk, copies_.folder, fs::path(file).filename().string()))
        ThrowFormat("the temporary folder's path does not fit the sample chunk", "ReadEXS");
      // Asked once a sample is complete; the 3 passes through Run to ReadEXS, which removes the
      // samples fetched so far.
      if (CheckCancelPressed(asker_)) return 3;
      ++i;
    }
    SetStatusPercent(asker_, 100);
    return 2;
  }

  Asker& asker_;
  const SampleCellSource& s_;
  const std::string& name_;
  int32_t type_;
  ByteBuffer& image_;
  MacCopies& copies_;
  HfsCatalogue cat_;
  HfsRecord record_;
  int32_t choice_ = 0;
};

}  // namespace

std::vector<std::string> MacCopies::Files() const {
  std::vector<std::string> files;
  for (const Sample& s : samples) files.push_back(s.file);
  if (!instrument.empty()) files.push_back(instrument);
  return files;
}

void RemoveMacCopies(MacCopies& copies) {
  // Files go before the folder, because fs::remove deletes a directory only when it is empty.
  for (const std::string& f : copies.Files()) DeleteFiles(f);
  if (!copies.folder.empty()) {
    std::error_code ec;
    fs::remove(fs::path(copies.folder), ec);  // only when empty: nothing but what the read made lies there
  }
  // Cleared so that a second call finds nothing to remove.
  copies = MacCopies{};
}

void CheckEXSImage(const ByteBuffer& image) {
  // 100 bytes take in the three counts at 88, 92 and 96 that are read below.
  if (ExsByteOrder(image) < 0 || !image.Contains(0, 100)) ThrowFormat("not an EXS24 instrument", "ReadEXS");
  ChunkEnd(image, 0, 0);
  for (int32_t type = 1; type <= 3; ++type) {
    // Type 1 has its count at 88, type 2 at 92 and type 3 at 96.
    const int32_t count = ExsGet(image, 88 + 4 * (type - 1));
    if (count < 0) ThrowFormat("the EXS24 header holds a negative count", "ReadEXS");
    if (count == 0) continue;
    // Each chunk the count promises: one walk, so that a hostile count costs no more than the file's size.
    int64_t pos = FindEXSChunk(image, 0, type);
    // The end of one chunk is taken as the start of the next, so the chunks of one type must lie
    // back to back; a chunk of another type before the count is reached throws.
    for (int32_t i = 0; i < count; ++i) pos = ChunkEnd(image, pos, type);
  }
}

void RemoveEXSSample(ByteBuffer& image, int32_t index) {
  image.Check(0, 100);
  const int32_t samples = ExsGet(image, 96);
  if (index < 0 || index >= samples) ThrowFormat("no such EXS24 sample chunk", "ReadEXS");
  const int64_t chunk = FindEXSChunk(image, index, kExsChunkSample);
  // The sample's bytes go first, which may shift the zones; each zone is therefore looked up anew
  // below.
  RemoveBytes(image, chunk, ChunkEnd(image, chunk, kExsChunkSample) - chunk);
  int32_t zones = ExsGet(image, 88);
  // z advances only past a zone that is kept. Removing sample 2 from zones that use 1, 2, 3 and 5
  // leaves three zones using 1, 2 and 4.
  for (int32_t z = 0; z < zones;) {
    const int64_t zone = FindEXSChunk(image, z, kExsChunkZone);
    const int64_t end = ChunkEnd(image, zone, kExsChunkZone);
    image.Check(zone + kZoneSampleIndex, 4);
    const int32_t used = ExsGet(image, zone + kZoneSampleIndex);
    if (used == index) {
      RemoveBytes(image, zone, end - zone);
      // Lowers the header's count together with the loop's limit, so both agree before the next
      // lookup.
      ExsPut(image, 88, --zones);
      continue;
    }
    // Lower indexes, a negative one included, stay as they are.
    if (used > index) ExsPut(image, zone + kZoneSampleIndex, used - 1);
    ++z;
  }
  ExsPut(image, 96, samples - 1);
}

int32_t ReadEXS(Asker& asker, const SampleCellSource& source, const std::string& name, int32_t fileType, ByteBuffer& image,
                MacCopies& copies) {
  ShowStatus(asker, 1, "Reading File(s) in " + source.treePath + "...");
  int32_t result = 1;
  try {
    if (fileType != ft::kExs24 && fileType != ft::kHalionProgram && fileType != ft::kMesaSp)
      ThrowFormat("not a file type this reader takes", "ReadEXS");
    ExsReader reader(asker, source, name, fileType, image, copies);
    result = reader.Run();
  } catch (const Error& e) {
    WriteLog(std::string("ReadEXS Error; Last Error: 0  Description: ") + e.what());
    asker.Message("There was an error reading " + KindText(fileType) + " files.\r\n\r\nError: " + e.what(), kOKOnly | kCritical,
        "ReadEXS Error");
    result = 1;
  }
  // Covers failure, stop and cancel alike. image is not restored and keeps whatever the read left
  // in it.
  if (result != 2) RemoveMacCopies(copies);
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor
