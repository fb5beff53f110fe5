/*
 * Turns a MESA file into an Akai volume image in memory, and writes such an image back out as MESA
 * programs with WAV samples. Reading joins the nibble records into one object, puts it at cluster
 * 1 behind a directory entry, then walks the keygroup zones and adds the samples they name. The
 * image is the shared state: the program's entry and the padding must be complete before samples
 * are added, since that step reads zone names from it and extends it. Damaged records are thrown
 * as format errors, which the reader turns into a message and a Failed outcome.
 */
#include "formats/akai/mesa.h"

#include <filesystem>
#include <set>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akai_wav.h"
#include "formats/akai/pulsar.h"
#include "formats/akai/akai_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/single.h"

namespace fs = std::filesystem;

namespace velunor::akai {

namespace {

// Bounds the record loop of a multi, which has no record count in its header to stop it.
constexpr int kMaxMultiRecords = 101;

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Joins the nibble pairs of one record (bytes from the first after its length field) onto out.
void AppendNibbles(const ByteBuffer& file, int64_t record, int64_t length, int64_t start, ByteBuffer& out) {
  // The low nibble comes first, so the bytes 05 0A give A5. A last byte without a partner is left
  // out.
  for (int64_t i = start; i + 1 < length && i <= length - 2; i += 2)
    out.push_back(static_cast<uint8_t>((file[record + i] & 0x0F) | ((file[record + i + 1] & 0x0F) << 4)));
}

// The assembled object, or a format error naming what is wrong.
ByteBuffer AssembleRecords(const ByteBuffer& file, const std::string& path, bool& multi) {
  const int64_t size = static_cast<int64_t>(file.size());
  // Twelve bytes cover the 8-byte magic and the 4-byte field after it, so the reads at 0 and 8
  // stay inside the file.
  if (size < 12) ThrowFormat("the MESA file is truncated", path);
  const std::string magic = file.Slice(0, 8).ToString();
  multi = magic == "MULTI001";
  if (!multi && magic != "PSYSSS30") ThrowFormat("not a MESA program or multi file", path);
  ByteBuffer out;
  if (multi) {
    int64_t pos = 8;
    for (int r = 0; r < kMaxMultiRecords && file.Contains(pos, 4); ++r) {
      // Going through uint32_t keeps a length with its top bit set positive, so it fails the size
      // check below instead of passing as a negative number.
      const int64_t length = static_cast<uint32_t>(GetLE(file, pos));
      // A record of 16 bytes or fewer ends the list without an error; what was joined up to here
      // is kept.
      if (length <= 16) break;
      if (length > size - pos - 4) ThrowFormat("a MESA record runs past the end of the file", path);
      const int64_t record = pos + 4;
      // The byte at offset 3 of a record decides how long its lead-in is: 9 means the nibbles
      // start at 8, any other value at 12.
      AppendNibbles(file, record, length, file[record + 3] == 9 ? 8 : 12, out);
      pos = record + length;
    }
    return out;
  }
  const int64_t keygroups = static_cast<uint32_t>(GetBE(file, 8));
  // There is one record more than there are keygroups, and each needs at least its 4-byte length
  // field. With 3 keygroups the file must hold 4 * 4 = 16 bytes after the first 12.
  if (keygroups > 255 || (keygroups + 1) * 4 > size - 12) ThrowFormat("the MESA keygroup count is damaged", path);
  int64_t pos = 12;
  // Record 0 is the program's own block, hence the <= in the condition.
  for (int64_t r = 0; r <= keygroups; ++r) {
    if (!file.Contains(pos, 4)) ThrowFormat("the MESA file is truncated", path);
    const int64_t length = static_cast<uint32_t>(GetBE(file, pos));
    if (length > size - pos - 4) ThrowFormat("a MESA record runs past the end of the file", path);
    const int64_t record = pos + 4;
    // Must come before the byte at offset 3 is read, because a shorter record might not contain
    // it.
    if (length < 9) ThrowFormat("a MESA record is too short", path);
    // An odd length loses its last byte here, so that byte is not paired as data. With length 17
    // and start 7 the last pair is 13 and 14; without the mask 15 and 16 would be joined as well.
    AppendNibbles(file, record, length & ~int64_t{1}, file[record + 3] == 9 ? 8 : 7, out);
    pos = record + length;
  }
  return out;
}

// The first of name.wav, the stereo stem's .wav, name.s and the name alone in folder; "" when none.
std::string FindSampleFile(const std::string& folder, const std::string& name) {
  const auto in = [&](const std::string& file) -> std::string {
    // A sample name comes from the file's data, so one that is a dot entry or holds a slash counts
    // as not found and never forms a path.
    if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) return {};
    const fs::path p = fs::path(folder) / file;
    return fs::is_regular_file(p) ? p.string() : std::string();
  };
  std::string hit = in(name + ".wav");
  // In a 12-character name the side mark takes the last two places, so the first ten, trimmed,
  // name the one WAV that holds both halves.
  if (hit.empty() && name.size() == 12 && HasAkaiStereoSuffix(name)) hit = in(Trim(name.substr(0, 10)) + ".wav");
  if (hit.empty()) hit = in(name + ".s");
  if (hit.empty()) hit = in(name);
  return hit;
}

// Adds the samples named by the four zones of each keygroup to the image, each name once. The
// folder of the MESA file is searched first, then the alternate folder, and the user is asked only
// when both fail. Errors are thrown to ReadMESAFile, which discards the image.
Outcome GatherSamples(Asker& asker, const std::string& path, ByteBuffer& image, uint8_t type) {
  const std::string folder = fs::path(path).has_parent_path() ? fs::path(path).parent_path().string() : ".";
  std::string alternate = AkaiOptions::Current().lastBrowseFolder.value_or(folder);
  const int block = GetAkaiBlockSize(type);
  const int64_t program = kClusterBytes;
  const int count = CheckedKeygroupCount(image, program, block);
  std::set<std::string> handled;
  // Entry 0 belongs to the program, so samples start at the second entry.
  int64_t nextEntry = kEntrySize;
  // Block 0 is the program header; keygroup k lies k blocks after the start of the object, so
  // counting starts at 1.
  for (int k = 1; k <= count; ++k) {
    for (int z = 0; z < 4; ++z) {
      const int64_t zone = program + static_cast<int64_t>(k) * block + kKeygroupZone + kZoneSize * z;
      const std::string name = GetAkaiName(image, zone);
      if (name.empty() || handled.count(name)) continue;
      std::string file = FindSampleFile(folder, name);
      while (file.empty()) {
        // Runs before the question, so a folder chosen for one sample serves the following ones
        // without asking again. If the new folder lacks the file too, the loop asks once more.
        file = FindSampleFile(alternate, name);
        if (!file.empty()) break;
        if (asker.Message("MESA file " + path +
                    " does not have the corresponding .wav files in the same directory, or the alternate directory "
                    "selected beforehand, as the .s3p/.prg file.\n\nIndicate directory where the samples are?",
                kOKCancel | kQuestion) != kOK)
          return Outcome::Failed;
        Question where;
        where.kind = QuestionKind::ChooseFolder;
        where.defaultText = alternate;
        where.text = "Select directory where .wav or .s files are.";
        const std::string chosen = asker.Put(where).text.value_or("");
        if (chosen.empty()) return Outcome::Failed;
        alternate = chosen;
        SaveOption("LastBrowseFolderPath", alternate);
      }
      SetStatusText(asker, "Found \"" + name + "\" in " + file);
      ShowProgressPercent(asker, k - 1, count);
      // Room for two entries is required because one file can add more than one, as the loop over
      // the new entries below allows for.
      if (nextEntry + 2 * kEntrySize > kClusterBytes) ThrowFormat("too many samples for one program", path);
      const int64_t first = nextEntry;
      std::string padded = name;
      padded.resize(kAkaiNameLength, ' ');
      if (!AddAkaiSampleFile(asker, image, nextEntry, zone, file, padded, type, nullptr)) {
        WriteLog("NO MESA sample file... " + file);
        asker.Message("The sample file " + file + " is not a WAV, AIFF or Akai sample; the sample " + name + " is left out.",
            kOKOnly | kExclamation);
        // Marking the name as handled keeps other zones that use it from repeating the message;
        // the import goes on without the sample.
        handled.insert(name);
        continue;
      }
      // Each name that was added is marked, so a zone naming the other half of a stereo file does
      // not load that file again.
      for (int64_t e = first; e < nextEntry; e += kEntrySize) {
        handled.insert(GetAkaiName(image, e));
        PutLE(image, e + 22, 1041, 2);
      }
      handled.insert(name);
    }
  }
  return Outcome::Done;
}

}  // namespace

Outcome ReadMESAFile(Asker& asker, const std::string& path, ByteBuffer& image, int32_t targetType) {
  ByteBuffer file;
  if (LoadFile(asker, path, file) != 0) {
    asker.Message("Could not read " + path + ".", kOKOnly | kCritical);
    return Outcome::Failed;
  }
  bool multi = false;
  ByteBuffer body;
  try {
    body = AssembleRecords(file, path, multi);
    // The code below reads the program's name and works with whole blocks, so an object shorter
    // than one S1000 block is refused.
    if (body.size() < static_cast<size_t>(kS1000Block)) ThrowFormat("the MESA file holds no program", path);
  } catch (const Error& e) {
    asker.Message(e.what(), kOKOnly | kCritical);
    return Outcome::Failed;
  }
  image = ByteBuffer(static_cast<size_t>(kClusterBytes));
  image.append(body);
  // The object's name starts at its byte 3 and is copied to the front of directory entry 0.
  image.Write(0, image.View(kClusterBytes + 3, kAkaiNameLength));
  image[12] = 1;
  image[15] = 1;
  // A 2 exactly one S1000 block into the object shows that the next block begins there, so the
  // blocks have S1000 length. Any other value, or an object that ends there, is taken as S3000.
  const uint8_t type = multi ? kTypeS3000Multi
                             : (image.Contains(kClusterBytes + kS1000Block, 1) && image[kClusterBytes + kS1000Block] == 2
                                    ? kTypeS1000Program
                                    : kTypeS3000Program);
  image[16] = type;
  // The size is that of the object before padding, in three bytes, low byte first: 1200 is stored
  // as B0 04 00.
  PutLE(image, 17, static_cast<int64_t>(body.size()), 3);
  PutLE(image, 20, 1, 2);
  PutLE(image, 22, 1041, 2);
  // Fills the last cluster, so that what is added afterwards starts on a cluster boundary.
  PadToMultiple(image, kClusterBytes);

  ShowStatus(asker, 1, "Assembling MESA file...", true);
  const StatusCloser close{asker};
  // A multi is kept without samples; only a single program has its zones searched.
  if (!multi) {
    try {
      if (GatherSamples(asker, path, image, type) != Outcome::Done) {
        image = ByteBuffer();
        return Outcome::Failed;
      }
    } catch (const Error& e) {
      asker.Message(e.what(), kOKOnly | kCritical);
      image = ByteBuffer();
      return Outcome::Failed;
    }
  }
  if (ApplyAkaiPreference(asker, image) != Outcome::Done) return Outcome::Failed;
  const std::string folder = fs::path(path).has_parent_path() ? fs::path(path).parent_path().string() : ".";
  if (targetType == ft::kPulsarProgram || targetType == ft::kStsProgram)
    return FromAkaiResult(WritePulsarFiles(asker, folder, image));
  if (targetType != ft::kMesaS3p && targetType != ft::kMesaPrg && targetType != ft::kMesaSp) {
    // The type is read from the image again, because ApplyAkaiPreference has worked on it since
    // the local type was set.
    const std::string ext = image[16] == kTypeS1000Program ? ".ak1" : ".ak3";
    // Replaces the last four characters, so kit.s3p becomes kit.ak3. Declining to overwrite skips
    // the save but still ends as Done.
    std::string out = path.size() > 4 ? path.substr(0, path.size() - 4) + ext : path + ext;
    if (CheckTargetFile(asker, out, ext, kYesNoCancel) == tfc::kWrite && !SaveWholeAkaiFile(asker, out, image))
      return Outcome::Failed;
  }
  return Outcome::Done;
}

Outcome WriteMESAFiles(Asker& asker, const ByteBuffer& image, const std::string& folder) {
  const int32_t dirSize = GetAkaiDirSize(image);
  const auto entries = ListAkaiImageEntries(image, dirSize);
  // Samples as WAV files: each object through the single-sample converter, never combined into pairs.
  UsedNames files;
  for (const AkaiImageEntry& e : entries) {
    if (!IsAkaiSampleType(e.type)) continue;
    std::string name = e.name;
    ResolveAkaiTempName(asker, name);
    ShortenUniqueName(name, files, 0);
    // The object goes through a temporary .s file in the private temporary folder; the WAV is made in the
    // target folder under the sample's legal name.
    const std::string temp = (fs::path(GetTempFolder()) / (MakeLegalName(Trim(name)) + ".s")).string();
    if (!SaveWholeAkaiFile(asker, temp, image.Slice(e.objectOffset(), e.length))) return Outcome::Failed;
    std::error_code ec;
    try {
      ConvertSingleFile(asker, temp, 198, folder, 0x2000);
    } catch (const Error& err) {
      // The temporary file is removed on failure as well as on success, and the error code keeps a
      // failed removal from throwing.
      fs::remove(temp, ec);
      asker.Message(err.what(), kOKOnly | kCritical);
      return Outcome::Failed;
    }
    fs::remove(temp, ec);
  }
  UsedNames programs;
  for (const AkaiImageEntry& e : entries) {
    if (!IsAkaiProgramType(e.type)) continue;
    std::string name = e.name;
    ResolveAkaiTempName(asker, name);
    MakeNameUnique(name, programs, kAkaiNameLength);
    // Recorded at once, so that a later program of the same name gets a different file name.
    programs.Add(name);
    UsedNames table;
    ByteBuffer out;
    BuildMesaProgramBody(asker, image, out, e.objectOffset(), table);
    const std::string target = SafeChildPath(folder, MakeLegalName(name) + ".s3p");
    if (!SaveWholeAkaiFile(asker, target, out)) return Outcome::Failed;
  }
  return Outcome::Done;
}

}  // namespace velunor::akai
