/*
 * Builds Akai objects and images on the default records of the template file and saves finished
 * programs. Conversions start from a template copy and overwrite the fields they know, so bytes
 * with no source keep the template's defaults. ConvertAkaiImageToS3000 rewrites an image in place
 * and lets ReplaceAkaiObject fit in the larger program, while ConvertEOSSampleToAkai appends to a
 * directory and a file whose positions the caller carries from one call to the next.
 * ReadAkaiTemplate supplies the records to all of them.
 */
#include "formats/akai/akai_templates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "devices/akaifat.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_programs.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"
#include "samples/eos_points.h"
#include "samples/extract.h"
#include "samples/writer.h"

namespace velunor::akai {

ByteBuffer ReadAkaiTemplate(std::string_view tag, int64_t length) {
  ByteBuffer record;
  if (GetTemplate(record, tag) < 0)
    ThrowFormat("the template record \"" + std::string(tag) + "\" is missing from " + TemplateFilePath().string(),
                "ReadAkaiTemplate");
  if (static_cast<int64_t>(record.size()) < length)
    ThrowFormat("the template record \"" + std::string(tag) + "\" holds " + std::to_string(record.size()) + " bytes, " +
                    std::to_string(length) + " needed",
                "ReadAkaiTemplate");
  // The size check above makes this resize a pure cut to the leading bytes; a length of 0 skips it
  // and hands back the whole record, which MatchesAPARTemplate relies on.
  if (length > 0) record.resize(static_cast<size_t>(length));
  return record;
}

void ConvertAkaiImageToS3000(ByteBuffer& image) {
  const int32_t dirSize = GetAkaiDirSize(image);
  const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
  bool any = false;
  for (const AkaiImageEntry& e : entries) any = any || e.type == kTypeS1000Program;
  if (!any) {
    for (const AkaiImageEntry& e : entries)
      if (e.type == kTypeS1000Sample) image[e.offset + 16] = kTypeS3000Sample;
    return;
  }
  const ByteBuffer programTemplate = ReadAkaiTemplate("AS3P", kS3000Block);
  const ByteBuffer keygroupTemplate = ReadAkaiTemplate("AS3K", kS3000Block);
  for (const AkaiImageEntry& listed : entries) {
    if (listed.type != kTypeS1000Program) continue;
    // Earlier programs may have moved this one: its place is read from the directory as it is now.
    const int64_t entry = listed.offset;
    const int32_t first = GetWordLE(image, entry + 20);
    const int64_t place = static_cast<int64_t>(first) * kClusterBytes;
    const int64_t oldLength = static_cast<int64_t>(GetLE(image, entry + 17, 3)) & 0xFFFFFF;
    const int32_t count = CheckedKeygroupCount(image, place, kS1000Block);
    // The length in the entry has to cover the header and each keygroup: 2 keygroups need 3 x 150
    // = 450 bytes. The rebuilt program then takes 3 x 192 = 576 bytes. Stopping here keeps the
    // keygroup loop from reading into the next object.
    if (oldLength < static_cast<int64_t>(count + 1) * kS1000Block)
      ThrowFormat("Akai program \"" + listed.name + "\": " + std::to_string(count) + " keygroups in an entry of " +
                      std::to_string(oldLength) + " bytes",
                  "ConvertAkaiImageToS3000");
    const int64_t newLength = static_cast<int64_t>(count + 1) * kS3000Block;
    ByteBuffer program(static_cast<size_t>(newLength));
    // The template goes in first and the conversion overwrites it with the S1000 fields; the
    // reverse order would wipe the carried-over values. The keygroups below follow the same order.
    program.Write(0, programTemplate.span());
    ConvertAkaiProgramHeaderToS3000(program, 0, image, place);
    SetAkaiKeygroupLink(program, 0, 0, kTypeS3000Program);
    for (int32_t i = 1; i <= count; ++i) {
      const int64_t at = static_cast<int64_t>(i) * kS3000Block;
      program.Write(at, keygroupTemplate.span());
      ConvertAkaiKeygroupToS3000(program, at, image, place + static_cast<int64_t>(i) * kS1000Block);
      SetAkaiKeygroupLink(program, at, i, kTypeS3000Program);
    }
    image[entry + 16] = kTypeS3000Program;
    ReplaceAkaiObject(image, dirSize, entry, program);
  }
  for (const AkaiImageEntry& e : entries)
    if (e.type == kTypeS1000Sample) image[e.offset + 16] = kTypeS3000Sample;
}

// Lengths, rate and loop are checked and derived once, then the loop writes one Akai object per
// channel from the same template copy. The format checks here run before that loop, so their
// errors leave directory, file and positions as they were.
int32_t ConvertEOSSampleToAkai(const ByteBuffer& emu, ByteBuffer& directory, int64_t objectOffset, UsedNames& names,
                               int64_t innerOffset, int32_t targetType, uint8_t programType, int64_t& dirPosition,
                               ByteBuffer& file, int64_t& filePosition) {
  const int64_t h = objectOffset + innerOffset;
  const int cls = GetCharClass(emu[h + 59]);
  const int64_t v29 = GetDWordLE(emu, h + 29), v33 = GetDWordLE(emu, h + 33);
  // The stored lengths include 88 bytes that are not sample data. Two channels use the shorter
  // side: 2088 and 2092 give 2000 bytes each, 1000 frames. A length under 88 turns negative and is
  // caught by the next test.
  const int64_t dataLength = (cls == 3 ? std::min(v29, v33) : cls == 2 ? v33 : v29) - 88;
  const int channels = cls == 3 ? 2 : 1;
  if (dataLength < 0 || !emu.Contains(h + 97, dataLength * channels))
    ThrowFormat("E-mu sample at " + std::to_string(h) + ": " + std::to_string(dataLength) + " data bytes per channel " +
                    "do not fit the bank",
                "ConvertEOSSampleToAkai");
  const bool s3000 = programType == kTypeS3000Program;
  const int64_t headerSize = s3000 ? kS3000Block : kS1000Block;
  const ByteBuffer base = ReadAkaiTemplate(s3000 ? "AS3S" : "AS1S", headerSize);
  std::string longName = BytesToText(emu, h + 1, 16);
  const int64_t rate = GetDWordLE(emu, h + 53);
  const bool loop = (emu[h + 59] & 1) != 0;
  const EOSSamplePoints points = GetEOSSamplePoints(emu, h - 9);
  const int64_t align = s3000 ? 16 : targetType == ft::kAkaiS5000Program ? 8 : 64;
  const int64_t frames = dataLength / 2;
  if (loop && (points.loopStart > points.loopEnd || points.loopEnd > frames))
    ThrowFormat("E-mu sample \"" + longName + "\": loop " + std::to_string(points.loopStart) + ".." +
                    std::to_string(points.loopEnd) + " outside its " + std::to_string(frames) + " frames",
                "ConvertEOSSampleToAkai");
  // Frames of silence to put in front, 0 to align - 1. With align 64 and a loop end of 1000 the
  // remainder is 40, so 24 frames move the end to 1024. The outer modulo turns a full align into 0
  // when the end is already a multiple.
  const int64_t silence = loop ? (align - points.loopEnd % align) % align : 0;
  for (int ch = 0; ch < channels; ++ch) {
    const char side = channels == 2 ? (ch == 0 ? 'L' : 'R') : 0;
    const std::string name = MakeAkaiTempName(longName, targetType, side, names);
    ByteBuffer object = base;
    PutAkaiName(object, 3, name);
    object[138] = emu[h + 53];
    object[139] = emu[h + 54];
    // 33075 is the midpoint of 22050 and 44100, so each rate gets the nearer of the two nominal
    // rates.
    const bool high = rate > 33074;
    object[1] = high ? 1 : 0;
    // The tuning corrects the real rate to the nominal one the rate code plays at.
    const int32_t c = rate > 0 ? static_cast<int32_t>(std::trunc(
                                     100.0 * RatioToSemitones(high ? 44100 : 22050, static_cast<double>(rate))))
                               : 0;
    PutAkaiTuneCents(object, 20, -c);
    object[16] = loop ? 1 : 0;
    object[19] = loop ? 0 : 2;
    // The counts are in 16-bit words and include the silence. Continuing the example with 2000
    // data bytes: 48 + 2000 = 2048 bytes, 1024 words, last word 1023, and a loop end of 1000 + 24.
    // The loop length is a distance, so the silence does not change it.
    const int64_t bytes = 2 * silence + dataLength;
    PutLE(object, 26, static_cast<int64_t>(RoundHalfEven(static_cast<double>(bytes) / 2)));
    PutLE(object, 34, static_cast<int64_t>(RoundHalfEven(static_cast<double>(bytes) / 2)) - 1);
    PutLE(object, 38, loop ? points.loopEnd + silence : 0);
    PutLE(object, 44, loop ? points.loopEnd - points.loopStart : 0);
    object.append(ByteBuffer(static_cast<size_t>(2 * silence)));
    object.append(emu.View(h + 97 + ch * dataLength, dataLength));
    int32_t mark = 0;
    // The entry is made before the padding so that it records the true length, such as 150 + 2048
    // = 2198 bytes, while filePosition advances by the padded 8192. Adding 3 turns the program
    // type into the sample type of the same sampler, 0x70 into 0x73.
    PutAkaiDirEntry(directory, dirPosition, name, static_cast<uint8_t>(programType + 3),
                    static_cast<int64_t>(object.size()), filePosition - 1, mark);
    dirPosition += kEntrySize;
    PadToMultiple(object, kClusterBytes);
    if (static_cast<int64_t>(file.size()) < filePosition - 1 + static_cast<int64_t>(object.size()))
      file.resize(static_cast<size_t>(filePosition - 1 + static_cast<int64_t>(object.size())));
    file.Write(filePosition - 1, object.span());
    filePosition += static_cast<int64_t>(object.size());
  }
  return 0;
}

bool MatchesAPARTemplate(const ByteBuffer& buffer) {
  const ByteBuffer record = ReadAkaiTemplate("APAR", 0);
  for (int64_t i = 4; i < static_cast<int64_t>(record.size()); ++i)
    if (!buffer.Contains(i, 1) || buffer[i] != record[i]) return false;
  return true;
}

int32_t WriteAkaiProgramWithReport(Asker& asker, const std::string& target, ByteBuffer& image, int64_t& location,
                                   uint8_t sampleType, std::string& report, const std::string& newProgramName,
                                   const std::string& extension) {
  constexpr int64_t kProgram = 0x4000;
  const int64_t block = sampleType == kTypeS1000Sample ? kS1000Block : kS3000Block;
  image.Check(kProgram, block);
  // The entry length is set from the keygroup count before the clean-up runs, and the count is
  // read again after it because the report has to list what the clean-up left.
  PutLE(image, 17, block * (int64_t{image[kProgram + kProgramKeygroupCount]} + 1), 3);
  CleanUpAkaiProgram(asker, image);
  const int32_t count = image[kProgram + kProgramKeygroupCount];
  report += "\r\nWriting to Program File - " + std::to_string(count) + " KeyGroups...\r\n";
  report += "KG Number\tLo Key\tHi Key\tRoot\tZ1 Sample\tZ2 Sample\r\n";
  for (int32_t i = 1; i <= count; ++i) {
    const int64_t kg = kProgram + block * i;
    if (!image.Contains(kg, block)) break;
    const std::string z1 = GetAkaiName(image, kg + kKeygroupZone), z2 = GetAkaiName(image, kg + kKeygroupZone + kZoneSize);
    AkaiSampleSummary sample;
    const std::string root = !z1.empty() && GetAkaiSampleInfo(image, z1, sample) ? NoteName(sample.root - 12) : "";
    report += "KeyGroup " + std::to_string(i) + "\t" + NoteName(image[kg + 3] - 12) + "\t" + NoteName(image[kg + 4] - 12) +
              "\t" + root + "\t" + z1 + "\t" + z2 + "\r\n";
  }
  int32_t result = 1;
  if (IsDevicePath(target)) {
    result = AkaiResultNumber(WriteAkai(asker, target, "", image, target, location));
  } else {
    const std::string name = newProgramName.empty() ? GetAkaiName(image, kProgram + 3) : newProgramName;
    std::string path = SafeChildPath(target, name + extension);
    const int32_t answer = CheckTargetFile(asker, path, extension, 3);
    if (answer == tfc::kWrite || answer == tfc::kNone) {
      WriteFileReplacing(path, [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "WriteAkaiProgramWithReport"); });
      result = 2;
    }
  }
  // This restart does not depend on result: with a new name the old program leaves the image even
  // when it was not written.
  if (!newProgramName.empty()) {
    // The next program begins on the default header.
    image = ByteBuffer(32768);
    image.Write(kProgram, ReadAkaiTemplate("AS3P", kS3000Block).span());
    PutAkaiName(image, kProgram + 3, newProgramName);
    int32_t mark = 0;
    PutAkaiDirEntry(image, 0, newProgramName, static_cast<uint8_t>(sampleType - 3), block, kProgram, mark);
  }
  return result;
}

}  // namespace velunor::akai
