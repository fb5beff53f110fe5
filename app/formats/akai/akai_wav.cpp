/*
 * Turns sample files into Akai sample objects and adds them to a volume image, as a directory
 * entry plus a body padded to whole clusters. A file is recognised by extension or content,
 * converted unless it already is an Akai object, named, and stored after the zones that refer to
 * it have been renamed. The image is the shared state: its first entry leads to the program whose
 * zones change, and its end is where the next object goes. The remaining routines pad sample
 * fronts, apply the format preference, replace files on disk and read zone names from a trailer.
 */
#include "formats/akai/akai_wav.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "samples/sample_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "formats/akai/akai_templates.h"
#include "formats/akai/akai_volume.h"
#include "samples/single.h"

namespace fs = std::filesystem;

namespace velunor::akai {

namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char matters because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWithNoCase(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  return Upper(s.substr(s.size() - tail.size())) == Upper(std::string(tail));
}

// One object: its directory entry at nextEntry and its bytes in spill or the image.
void StoreObject(ByteBuffer& image, int64_t& nextEntry, ByteBuffer& object, const std::string& name,
                 uint8_t programType, ByteBuffer* spill) {
  image.Check(nextEntry, kEntrySize);
  // Word 22 of the first entry is copied into the new one, so the image must already hold a first
  // entry.
  int32_t mark = GetWordLE(image, 22);
  // The entry is written before the padding and the append: it needs the unpadded object length,
  // and the current end of the image is where the object will begin. With a spill buffer that
  // position is only provisional.
  PutAkaiDirEntry(image, nextEntry, name, static_cast<uint8_t>(programType + 3),
                  static_cast<int64_t>(object.size()), static_cast<int64_t>(image.size()), mark);
  nextEntry += kEntrySize;
  PadToMultiple(object, kClusterBytes);
  if (spill) {
    spill->append(object);
  } else {
    image.append(object);
    PadToMultiple(image, kClusterBytes);
  }
}

// Adds just enough words to bring the field value from up to a multiple of step. With step 64 and
// from 100 the remainder is 36, so 28 words are added; with from 128 the outer modulo turns 64
// into 0 and the sample stays untouched.
int64_t PadSampleFront(ByteBuffer& sample, int32_t target, int64_t step, int64_t from) {
  const int64_t header = target == kTypeS1000Program ? kS1000Block : kS3000Block;
  sample.Check(0, header);
  const int64_t words = (step - from % step) % step;
  if (words == 0) return 0;
  ByteBuffer out = sample.Slice(0, header);
  // A word is two bytes, while the header fields below count words, so they grow by words and not
  // by the byte count.
  out.append(ByteBuffer(static_cast<size_t>(2 * words)));
  out.append(sample.View(header, static_cast<int64_t>(sample.size()) - header));
  for (int64_t at : {26, 30, 34, 38}) PutLE(out, at, static_cast<int64_t>(GetDWordLE(out, at)) + words);
  sample = std::move(out);
  return words;
}

}  // namespace

int64_t PadAkaiSampleFront(ByteBuffer& sample, int32_t target) {
  if (sample[16] != 1) return 0;
  // A word count of 1000 gains 24 words at step 64, 8 at step 16 and none at step 8.
  const int64_t step = target == kTypeS1000Program ? 64 : target == ft::kAkaiS5000Program ? 8 : 16;
  return PadSampleFront(sample, target, step, GetDWordLE(sample, 26));
}

int64_t AlignAkaiLoopStart(ByteBuffer& sample, int32_t target) {
  // Moving the loop point also lengthens the sample by the same number of words, so a word count
  // rounded earlier may no longer be a multiple.
  return PadSampleFront(sample, target, target == kTypeS1000Program ? 64 : 16, GetDWordLE(sample, 38));
}

bool ConvertToAkaiSample(Asker& asker, const std::string& path, ByteBuffer& left, ByteBuffer& right) {
  std::string source = path;
  int32_t target = ft::kPulsarSample;
  SingleSampleConvertOrThrow(asker, source, "", 2, target, left, right);
  // Only the left half decides success, since a mono file leaves the right one empty.
  return left.size() >= static_cast<size_t>(kS1000Block);
}

int64_t FirstAkaiProgramOffset(const ByteBuffer& image) {
  if (!image.Contains(0, kEntrySize) || !IsAkaiProgramType(image[16])) return -1;
  // Word 20 of the entry is the first cluster: cluster 3 gives offset 24576.
  const int64_t at = static_cast<int64_t>(GetWordLE(image, 20)) * kClusterBytes;
  return image.Contains(at, kS1000Block) ? at : -1;
}

void RenameAkaiZoneSample(ByteBuffer& image, const std::string& oldName, const std::string& newName,
                          uint8_t programType) {
  const int64_t program = FirstAkaiProgramOffset(image);
  if (program < 0) return;
  const int block = GetAkaiBlockSize(programType);
  const std::string old = Upper(oldName);
  const int count = image[program + kProgramKeygroupCount];
  // Keygroups follow the program header in blocks of equal size, so keygroup k starts k blocks
  // behind the program and counting begins at 1.
  for (int k = 1; k <= count; ++k) {
    const int64_t kg = program + static_cast<int64_t>(k) * block;
    if (!image.Contains(kg, block)) break;
    for (int z = 0; z < 4; ++z) {
      const int64_t zone = kg + kKeygroupZone + kZoneSize * z;
      if (Upper(GetAkaiName(image, zone)) == old) PutAkaiName(image, zone, Upper(newName));
    }
  }
}

bool SaveWholeAkaiFile(Asker& asker, const std::string& path, const ByteBuffer& buf) {
  const std::string temp = path + ".part~";
  std::error_code ec;
  // Removes a leftover from an interrupted save; the error code form does not throw when there is
  // none.
  fs::remove(temp, ec);
  if (!SaveFile(asker, std::string_view(temp), buf, 0, true)) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, path, ec);
  // A failed rename throws, whereas a failed save returns false. In both cases the temporary file
  // is removed and the old file has not been written to.
  if (ec) {
    fs::remove(temp, ec);
    ThrowFormat("could not write the file: " + ec.message(), path);
  }
  return true;
}

Outcome ApplyAkaiPreference(Asker& asker, ByteBuffer& image) {
  const bool s1000 = CurrentOptions<SampleOptions>().akaiPreference == "35";
  // The type byte of the first directory entry stands for the whole image.
  const uint8_t t = image[16];
  if (!s1000 && (t == kTypeS1000Program || t == kTypeS1000Sample)) {
    ConvertAkaiImageToS3000(image);
  } else if (s1000 && (t == kTypeS3000Program || t == kTypeS3000Sample)) {
    const int answer = asker.Message(
        "Your preference (in Options) is to translate to Akai S-1000; however, this Akai-type Program is a "
        "S-3000 type file.\n\nClick Yes if you would like to convert it to S-1000 format; be aware that some "
        "data loss may occur.\nClick No if you want to leave as is.\nClick Cancel to, well.. cancel.",
        kYesNoCancel | kCritical);
    // Cancel ends the operation as failed, while No falls through to Done with the S3000 image
    // unchanged.
    if (answer == kCancel) return Outcome::Failed;
    if (answer == kYes) ConvertAkaiImageToS1000(image);
  }
  return Outcome::Done;
}

bool AddAkaiSampleFile(Asker& asker, ByteBuffer& image, int64_t& nextEntry, int64_t zoneOffset, const std::string& path,
                       const std::string& newName, uint8_t programType, ByteBuffer* spill) {
  ByteBuffer left, right;
  if (EndsWithNoCase(path, ".s")) {
    if (LoadFile(asker, path, left) != 0 || left.size() < static_cast<size_t>(kS1000Block)) return false;
    if (left[0] != 3) ThrowFormat("not an Akai sample", path);
  } else if (EndsWithNoCase(path, ".wav")) {
    if (!ConvertToAkaiSample(asker, path, left, right)) return false;
  } else {
    // Four bytes are enough to decide by content, so a large file of another kind is not loaded
    // whole.
    ByteBuffer head;
    if (LoadFile(asker, path, head, 0, 4) != 0 || head.size() < 4) return false;
    const std::string magic = head.ToString();
    if (magic != "RIFF" && magic != "FORM") return false;
    if (!ConvertToAkaiSample(asker, path, left, right)) return false;
  }
  SetAkaiSampleDefaults(left);
  // A right half this short counts as absent, which covers mono files and \".s\" objects; the name
  // is then used as given and no zone is renamed.
  if (right.size() <= 11) {
    PutAkaiName(left, 3, newName);
    StoreObject(image, nextEntry, left, newName, programType, spill);
    return true;
  }
  SetAkaiSampleDefaults(right);
  // Ten characters plus the suffix fill a twelve-character name: \"PIANO\" gets five spaces before
  // \"-L\".
  std::string stem = newName.substr(0, std::min<size_t>(newName.size(), 10));
  stem.resize(10, ' ');
  const std::string leftName = stem + "-L", rightName = stem + "-R";
  // Both old names are read before either rename, because renaming the left one rewrites every
  // zone with that name, including the right zone if it named the same sample.
  const std::string leftOld = image.Contains(zoneOffset, kAkaiNameLength) ? GetAkaiName(image, zoneOffset) : "";
  const std::string rightOld =
      image.Contains(zoneOffset + kZoneSize, kAkaiNameLength) ? GetAkaiName(image, zoneOffset + kZoneSize) : "";
  PutAkaiName(left, 3, leftName);
  if (!leftOld.empty()) RenameAkaiZoneSample(image, leftOld, leftName, programType);
  StoreObject(image, nextEntry, left, leftName, programType, spill);
  PutAkaiName(right, 3, rightName);
  if (!rightOld.empty()) RenameAkaiZoneSample(image, rightOld, rightName, programType);
  StoreObject(image, nextEntry, right, rightName, programType, spill);
  return true;
}

std::string GetPulsarZoneSampleName(const ByteBuffer& trailer, int32_t keygroup, int32_t zone) {
  const int64_t size = static_cast<int64_t>(trailer.size());
  int64_t pos = 0;
  for (int32_t k = 1; k <= keygroup; ++k) {
    // Steps over the two-byte \"CW\" mark that opens a keygroup; four strings follow, each with a
    // four-byte length in front.
    pos += 2;
    for (int32_t z = 0; z < 4; ++z) {
      if (!trailer.Contains(pos, 4)) return {};
      // Going through uint32_t keeps a length with its top bit set large and positive, so the
      // bound below rejects it instead of the position moving backwards.
      const int64_t length = static_cast<uint32_t>(GetLE(trailer, pos));
      if (length > size - pos - 4) return {};
      if (k == keygroup && z == zone) {
        std::string text(reinterpret_cast<const char*>(trailer.data() + pos + 4), static_cast<size_t>(length));
        const size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        return text;
      }
      pos += length + 4;
    }
    pos += 4;
    // Records up to the next keygroup's "CW".
    while (trailer.Contains(pos, 2) && !(trailer[pos] == 'C' && trailer[pos + 1] == 'W')) {
      // A record's own length leaves out eight further bytes, hence the step of length + 8.
      if (!trailer.Contains(pos, 4)) return {};
      const int64_t length = static_cast<uint32_t>(GetLE(trailer, pos));
      if (length > size - pos - 8) return {};
      pos += length + 8;
    }
  }
  return {};
}

}  // namespace velunor::akai
