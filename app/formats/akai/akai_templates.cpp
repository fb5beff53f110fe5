#include "formats/akai/akai_templates.h"

#include <string>

#include "devices/akaifat.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/templates.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"

namespace velunor::akai {

ByteBuffer ReadAkaiTemplate(std::string_view tag, int64_t length) {
  ByteBuffer record;
  if (GetTemplate(record, tag) < 0)
    ThrowFormat("the template record \"" + std::string(tag) + "\" is missing from " + TemplateFilePath().string(),
                "ReadAkaiTemplate");
  if (static_cast<int64_t>(record.size()) < length)
    ThrowFormat("the template record \"" + std::string(tag) + "\" holds " + std::to_string(record.size()) +
                    " bytes, " + std::to_string(length) + " needed",
                "ReadAkaiTemplate");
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
    if (oldLength < static_cast<int64_t>(count + 1) * kS1000Block)
      ThrowFormat("Akai program \"" + listed.name + "\": " + std::to_string(count) + " keygroups in an entry of " +
                      std::to_string(oldLength) + " bytes",
                  "ConvertAkaiImageToS3000");
    const int64_t newLength = static_cast<int64_t>(count + 1) * kS3000Block;
    ByteBuffer program(static_cast<size_t>(newLength));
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
    PutLE(image, entry + 17, newLength, 3);
    const int64_t oldClusters = (oldLength + kClusterBytes - 1) / kClusterBytes;
    const int64_t newClusters = (newLength + kClusterBytes - 1) / kClusterBytes;
    if (newClusters > oldClusters) {
      const int64_t grow = newClusters - oldClusters;
      const int64_t behind = place + oldClusters * kClusterBytes;
      if (static_cast<int64_t>(image.size()) < behind) image.resize(static_cast<size_t>(behind));
      SpliceBytes(image, ByteBuffer(static_cast<size_t>(grow * kClusterBytes)), behind);
      const int32_t count = static_cast<int32_t>(dirSize / kEntrySize);
      for (int32_t i = 0; i < count; ++i) {
        const int64_t at = static_cast<int64_t>(i) * kEntrySize;
        if (!IsAkaiDirEntry(image, at) || GetWordLE(image, at + 20) < first + oldClusters) continue;
        const int64_t moved = GetWordLE(image, at + 20) + grow;
        if (moved > 0xFFFF) ThrowFormat("Akai volume image: objects move past cluster 65535", "ConvertAkaiImageToS3000");
        PutIntLE(image, at + 20, moved);
      }
    }
    if (static_cast<int64_t>(image.size()) < place + newLength)
      image.resize(static_cast<size_t>(place + newClusters * kClusterBytes));
    image.Write(place, program.span());
  }
  for (const AkaiImageEntry& e : entries)
    if (e.type == kTypeS1000Sample) image[e.offset + 16] = kTypeS3000Sample;
}

bool MatchesAPARTemplate(const ByteBuffer& buffer) {
  const ByteBuffer record = ReadAkaiTemplate("APAR", 0);
  for (int64_t i = 4; i < static_cast<int64_t>(record.size()); ++i)
    if (!buffer.Contains(i, 1) || buffer[i] != record[i]) return false;
  return true;
}

}  // namespace velunor::akai
