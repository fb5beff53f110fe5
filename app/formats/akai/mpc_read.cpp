// Every count, cluster and size read from an MPC disk or program file is checked against the file, the
// volume or the medium before it is used.
#include "formats/akai/mpc_read.h"

#include <algorithm>
#include <filesystem>

#include "devices/blocks.h"
#include "devices/fatvolume.h"
#include "foundation/casepath.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "samples/extract_util.h"

namespace velunor::akai {

using namespace xutil;
namespace fs = std::filesystem;

namespace {

// One partition for each letter, so that a label made from 'A' plus the index stays within A to Z.
constexpr int64_t kMaxPartitions = 26;

// Reads a text field of at most len bytes. A field that starts past the end gives an empty name
// and one that crosses the end is cut short, so a file without its trailing name is still
// accepted.
std::string NameOf(const ByteBuffer& b, int64_t pos, int64_t len) {
  if (!b.Contains(pos, 1)) return {};
  len = std::min<int64_t>(len, static_cast<int64_t>(b.size()) - pos);
  return RTrim(BytesToText(b, pos, len));
}

// Writes head and data together, which keeps the size in the head equal to the bytes that follow.
// ReadMPCRecord finds the next record from that size alone.
void AppendPair(ByteBuffer& image, std::string_view tag, std::string_view name, const ByteBuffer& data) {
  MakeMPCRecord(image, tag, name, static_cast<int64_t>(data.size()));
  image.append(data);
}

// The sample table's names, in order.
std::vector<std::string> SampleNames(const ByteBuffer& program) {
  std::vector<std::string> out;
  const int32_t n = MPCSampleCount(program);
  // Table entries are 17 bytes apart from offset 4, and the first 16 are the name: entry 2 starts
  // at 4 + 34 = 38. MPCSampleCount has already checked that the whole table lies inside the
  // program.
  for (int32_t i = 0; i < n; ++i) out.push_back(NameOf(program, 4 + 17 * static_cast<int64_t>(i), 16));
  return out;
}

// Builds the image from a disk partition: the program record first, then one record for each
// sample of its table that the partition holds. The directory is listed once and searched for each
// name.
int32_t ReadFromDisk(Asker& asker, const std::string& device, ByteBuffer& image, int64_t partitionStart,
                     int64_t programBlock) {
  ShowStatus(asker, 1, "Reading MPC Program(s)...");
  const StatusCloser closer{asker};
  const Fat16Volume vol = ReadFat16Volume(asker, device, partitionStart);
  const std::vector<MPCFile> files = ListMPCPartition(asker, device, partitionStart);
  // The program is identified by its start block, which ListMPCPartition computed from the
  // cluster, and not by its name.
  auto program = std::find_if(files.begin(), files.end(), [&](const MPCFile& f) { return f.startBlock == programBlock; });
  if (program == files.end())
    ThrowFormat("no file of the partition starts at block " + std::to_string(programBlock), "ReadMPCProgram");
  const ByteBuffer data = ReadFat16File(asker, device, vol, program->cluster, program->size);
  const std::vector<std::string> samples = SampleNames(data);
  AppendPair(image, "MPCP", program->stem, data);
  for (const std::string& s : samples) {
    SetStatusText(asker, "Reading MPC Program " + Quote(program->stem) + "\r\nReading Sample " + Quote(s) + "...");
    // The listing keeps stems in upper case and extensions in lower case, so the wanted name must
    // be raised to match.
    const std::string want = Upper(s);
    auto f = std::find_if(files.begin(), files.end(), [&](const MPCFile& x) {
      return (x.ext == "snd" || x.ext == "wav") && x.stem == want;
    });
    // A sample that is not on the partition is passed over, and the program is still delivered
    // with the others.
    if (f == files.end() || want.empty()) continue;
    // The record is named .snd even when the file found is a .wav, so a reader has to look at the
    // data to tell them apart.
    AppendPair(image, "MPCS", want + ".snd", ReadFat16File(asker, device, vol, f->cluster, f->size));
  }
  return 0;
}

// Builds the same kind of image from a program file and the samples lying beside it. A sample that
// is absent is skipped, but one that is found and cannot be read ends the whole import with an
// error.
int32_t ReadFromFile(Asker& asker, const std::string& path, ByteBuffer& image) {
  ByteBuffer data;
  if (!fs::is_regular_file(path) || LoadFile(asker, path, data) != 0)
    throw Error(err::kFileNotFound, "cannot read " + path, "ReadMPCProgram");
  const int32_t n = MPCSampleCount(data);
  // The program's name follows the table after a gap of two bytes. With 3 samples the table ends
  // at 4 + 51 = 55 and the name starts at 57.
  const std::string name = NameOf(data, 6 + 17 * static_cast<int64_t>(n), 16);
  AppendPair(image, "MPCP", name, data);
  ShowStatus(asker, 1, "Assembling MPC samples...");
  const StatusCloser closer{asker};
  const std::string folder = FolderOf(path);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = 4 + 17 * static_cast<int64_t>(i);
    const uint8_t first = data[at];
    // An entry whose first byte is not a printable character is taken as unused.
    if (first < 32 || first > 125) continue;
    const std::string s = NameOf(data, at, 16);
    SetStatusText(asker, "Assembling samples in MPC Program " + Quote(name) + "...\r\nFound " + Quote(s));
    // Measures progress by table offset: with 4 samples the offsets 4, 21, 38 and 55 are set
    // against 71.
    SetStatusPercent(asker, Percent(at, 17 * static_cast<int64_t>(n) + 3));
    std::string found;
    // The order matters: when both files exist, the .snd is taken.
    for (const char* ext : {".snd", ".wav"}) {
      const std::string legal = MakeLegalName(s + ext);
      // The match ignores case, as the table's spelling need not agree with the file's.
      const std::string match = MatchEntryIgnoringCase(folder, legal);
      if (!match.empty() && fs::is_regular_file(SafeChildPath(folder, match))) {
        found = SafeChildPath(folder, match);
        break;
      }
    }
    if (found.empty()) continue;
    ByteBuffer sample;
    if (LoadFile(asker, found, sample) != 0)
      throw Error(err::kPathFileAccess, "cannot read " + found, "ReadMPCProgram");
    // Stored without an extension, unlike the records that ReadFromDisk makes.
    AppendPair(image, "MPCS", Upper(s), sample);
  }
  return 0;
}

}  // namespace

// Parses the record at pos and checks each length against what is left before using it. With a
// 5-byte name and 100 data bytes at position 0, the name is padded to 6, MPCD stands at 14, the
// data start at 22 and the next record at 122.
MPCRecord ReadMPCRecord(const ByteBuffer& img, int64_t pos) {
  MPCRecord r;
  const int64_t end = static_cast<int64_t>(img.size());
  if (!img.Contains(pos, 8)) ThrowFormat("MPC program image ends inside a record head", "ReadMPCRecord");
  r.tag = img.Slice(pos, 4).ToString();
  const int64_t n = GetDWordLE(img, pos + 4);
  const int64_t padded = n + (n & 1);
  // Compares with the remaining space instead of adding to pos. The check above has made sure that
  // the remainder is not negative.
  if (padded > end - pos - 8) ThrowFormat("MPC record name runs past the image", "ReadMPCRecord");
  r.name = RTrim(CutNul(img.Slice(pos + 8, n).ToString()));
  const int64_t d = pos + 8 + padded;
  if (!img.Contains(d, 8) || img.Slice(d, 4).ToString() != "MPCD")
    ThrowFormat("MPC record without its data record", "ReadMPCRecord");
  r.dataSize = GetDWordLE(img, d + 4);
  r.dataOffset = d + 8;
  if (r.dataSize > end - r.dataOffset) ThrowFormat("MPC sample data run past the image", "ReadMPCRecord");
  r.next = r.dataOffset + r.dataSize;  // data records carry no padding
  return r;
}

// Each record takes at least 16 bytes, so pos grows on every turn and the loop ends. Stray bytes
// after the last record make ReadMPCRecord throw.
std::vector<MPCRecord> ListMPCRecords(const ByteBuffer& image) {
  std::vector<MPCRecord> out;
  for (int64_t pos = 0; pos < static_cast<int64_t>(image.size());) {
    out.push_back(ReadMPCRecord(image, pos));
    pos = out.back().next;
  }
  return out;
}

// Appends a record head, leaving what record already holds; the caller must append exactly size
// data bytes next. A tag shorter than four characters is filled with spaces and a longer one is
// cut.
void MakeMPCRecord(ByteBuffer& record, std::string_view tag, std::string_view name, int64_t size) {
  const int64_t n = static_cast<int64_t>(name.size());
  ByteBuffer r(static_cast<size_t>(16 + n + (n & 1)));
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(i < static_cast<int>(tag.size()) ? tag[i] : ' ');
  PutLE(r, 4, n, 4);
  for (int64_t i = 0; i < n; ++i) r[8 + i] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);
  // Must agree with the padding rule in ReadMPCRecord, which looks for MPCD at this offset.
  const int64_t d = 8 + n + (n & 1);
  r.Write(d, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("MPCD"), 4));
  PutLE(r, d + 4, size, 4);
  record.append(r);
}

// Returns the position of the sample record, compared without regard to case. 0 means not found,
// which is unambiguous as long as the image starts with its program record, as the readers here
// build it. In an image read from a disk the name includes .snd.
int64_t FindMPCSample(const ByteBuffer& image, std::string_view name) {
  for (int64_t pos = 0; pos < static_cast<int64_t>(image.size());) {
    const MPCRecord r = ReadMPCRecord(image, pos);
    if (r.tag == "MPCS" && EqualNoCase(r.name, name)) return pos;
    pos = r.next;
  }
  return 0;
}

// The MPC keeps up to 16 name characters in a FAT entry, the second eight at bytes 12 to 19 behind
// the extension. LONGSAMP and LE01 with WAV give LONGSAMPLE01.wav. The dot is added even when the
// extension is blank, and ListMPCPartition relies on finding one.
std::string GetMPCFileName(const ByteBuffer& dir, int64_t o) {
  dir.Check(o, 32);
  return Upper(RTrim(BytesToText(dir, o, 8))) + Upper(RTrim(BytesToText(dir, o + 12, 8))) + "." +
         Lower(RTrim(BytesToText(dir, o + 8, 3)));
}

std::vector<int64_t> ReadMPCPartitionStarts(Asker& asker, std::string_view device) {
  ByteBuffer b;
  if (ReadSCSIBlocks(asker, device, 0, 1, b, kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read block 0 of the MPC disk", "ReadMPCPartitionStarts");
  const int64_t medium = static_cast<int64_t>(GetBlockCount(asker, device));
  std::vector<int64_t> out;
  // The table starts at byte 64 of block 0 with 4 bytes per partition; the Contains test also
  // stops at the end of a small block.
  for (int64_t i = 0; i < kMaxPartitions && b.Contains(64 + 4 * i, 4); ++i) {
    const int64_t start = GetDWordLE(b, 64 + 4 * i);
    // A zero ends the list, except in the first place, where it is kept as a partition that starts
    // at block 0.
    if (i > 0 && start == 0) break;
    // Refused here, so the later reads never start from a partition beyond the medium.
    if (start >= medium)
      ThrowFormat("MPC partition " + std::string(1, static_cast<char>('A' + i)) + " starts at block " +
                      std::to_string(start) + ", past the medium",
                  "ReadMPCPartitionStarts");
    out.push_back(start);
  }
  return out;
}

std::vector<MPCFile> ListMPCPartition(Asker& asker, std::string_view device, int64_t partitionStart) {
  const Fat16Volume vol = ReadFat16Volume(asker, device, partitionStart);
  const ByteBuffer root = ReadFat16Root(asker, device, vol);
  std::vector<MPCFile> out;
  for (int64_t o = 0; o + 32 <= static_cast<int64_t>(root.size()); o += 32) {
    // A first byte of 0 marks the end of a FAT directory; nothing after it is in use.
    if (root[o] == 0) break;
    if (!IsFat16FileEntry(root, o)) continue;
    MPCFile f;
    f.name = GetMPCFileName(root, o);
    // The last dot is the one GetMPCFileName added, so a dot inside the stem does no harm.
    const size_t dot = f.name.rfind('.');
    f.stem = f.name.substr(0, dot);
    f.ext = f.name.substr(dot + 1);
    f.cluster = GetWordLE(root, o + 26);
    f.size = GetDWordLE(root, o + 28);
    // Kept with the file because ReadFromDisk uses it to pick out the program.
    f.startBlock = vol.BlockOfCluster(f.cluster);
    out.push_back(f);
  }
  return out;
}

// Returns the sample count from bytes 2 and 3 after checking that the table fits: 10 samples need
// 4 + 170 = 174 bytes. Callers index the table without further checks and depend on this.
int32_t MPCSampleCount(const ByteBuffer& program) {
  if (!program.Contains(0, 4)) ThrowFormat("MPC program of " + std::to_string(program.size()) + " bytes is too short",
                                           "ReadMPCProgram");
  const int32_t n = GetIntLE(program, 2);
  if (n < 0 || 4 + 17 * static_cast<int64_t>(n) > static_cast<int64_t>(program.size()))
    ThrowFormat("MPC program names " + std::to_string(n) + " samples, more than its " +
                    std::to_string(program.size()) + " bytes hold",
                "ReadMPCProgram");
  return n;
}

// Chooses the disk or the file reader by the form of source; partition and block have no effect
// for a file. Records are appended, so image should be empty on entry for the program to come
// first.
int32_t ReadMPCProgram(Asker& asker, const std::string& source, ByteBuffer& image, int64_t partitionStart,
                       int64_t programStartBlock) {
  if (IsDevicePath(source)) return ReadFromDisk(asker, GetDevicePart(source), image, partitionStart, programStartBlock);
  return ReadFromFile(asker, source, image);
}

// Resolves a path such as {device}\Partition B\KIT.pgm to a partition start and a start block,
// then reads that program from the disk.
void ReadMPCProgramAtPath(Asker& asker, const std::string& itemPath, ByteBuffer& image) {
  const std::string device = GetDevicePart(itemPath);
  const std::string lead = "Partition ";
  if (device.size() < 2 || device[0] != '{' || itemPath.size() <= device.size() + 1)
    ThrowFormat("not an MPC program path: " + itemPath, "ReadMPCProgramAtPath");
  const std::string rest = itemPath.substr(device.size() + 1);
  // After the lead word come the letter, a backslash and at least one character of the file name,
  // hence the 3.
  if (rest.compare(0, lead.size(), lead) != 0 || rest.size() < lead.size() + 3 || rest[lead.size() + 1] != '\\')
    ThrowFormat("not an MPC program path: " + itemPath, "ReadMPCProgramAtPath");
  const int64_t partition = std::toupper(static_cast<unsigned char>(rest[lead.size()])) - 'A';
  const std::string file = rest.substr(lead.size() + 2);
  const std::vector<int64_t> starts = ReadMPCPartitionStarts(asker, device);
  // The character was not checked to be a letter, so a digit gives a negative index and is caught
  // here.
  if (partition < 0 || partition >= static_cast<int64_t>(starts.size()))
    ThrowFormat("the disk has no such partition: " + itemPath, "ReadMPCProgramAtPath");
  const int64_t start = starts[static_cast<size_t>(partition)];
  // The file name must include its extension; its case does not matter.
  for (const MPCFile& f : ListMPCPartition(asker, device, start))
    if (f.ext == "pgm" && EqualNoCase(f.name, file)) {
      ReadMPCProgram(asker, device, image, start, f.startBlock);
      return;
    }
  ThrowFormat("no program " + file + " in " + itemPath, "ReadMPCProgramAtPath");
}

// Hands each program of one partition, or of the whole disk, to the sink, together with the folder
// made for its partition. A program or partition that fails is noted in the result and the work
// goes on, while an error in reading the partition table itself goes to the caller.
MPCTranslateResult TranslateMPCDisk(Asker& asker, const std::string& source, std::string& dest,
                                    const std::string& itemName, const MPCProgramSink& sink) {
  MPCTranslateResult result;
  const std::string device = GetDevicePart(source);
  ShowStatus(asker, 1, "Converting MPC Disk...", true);
  const StatusCloser closer{asker};
  const std::vector<int64_t> starts = ReadMPCPartitionStarts(asker, device);
  std::vector<int64_t> wanted;
  if (itemName.find("Partition") == std::string::npos) {
    for (size_t i = 0; i < starts.size(); ++i) wanted.push_back(static_cast<int64_t>(i));
    // Changes the caller's dest, so afterwards it names the new folder that holds the partition
    // folders.
    dest = SafeChildPath(dest, "MPC Disk");
    MakeFolder(dest, true);
  } else {
    // The last character of the item name is the letter: Partition C gives index 2.
    const int64_t i = itemName.empty() ? -1 : std::toupper(static_cast<unsigned char>(itemName.back())) - 'A';
    if (i < 0 || i >= static_cast<int64_t>(starts.size()))
      ThrowFormat("the disk has no " + itemName, "TranslateMPCDisk");
    wanted.push_back(i);
  }
  for (int64_t i : wanted) {
    const std::string label = "Partition " + std::string(1, static_cast<char>('A' + i));
    try {
      const std::vector<MPCFile> files = ListMPCPartition(asker, device, starts[static_cast<size_t>(i)]);
      std::string folder = SafeChildPath(dest, label);
      MakeFolder(folder, true);
      for (size_t k = 0; k < files.size(); ++k) {
        SetStatusPercent(asker, Percent(static_cast<int64_t>(k), static_cast<int64_t>(files.size())));
        if (files[k].ext != "pgm") continue;
        // Checked between programs, so the one in progress is always finished or recorded as
        // failed first.
        if (CheckCancelPressed(asker)) {
          result.cancelled = true;
          return result;
        }
        try {
          ByteBuffer image;
          ReadMPCProgram(asker, device, image, starts[static_cast<size_t>(i)], files[k].startBlock);
          // Counted once it is read and before the sink runs, so a program that the sink turns
          // down is included. A false from the sink ends the whole run without setting cancelled.
          ++result.programs;
          if (!sink(image, folder, files[k].stem)) return result;
        } catch (const Error& e) {
          result.failures.push_back(label + "\\" + files[k].name + ": " + e.what());
        }
      }
    } catch (const Error& e) {
      result.failures.push_back(label + ": " + e.what());
    }
  }
  return result;
}

}  // namespace velunor::akai
