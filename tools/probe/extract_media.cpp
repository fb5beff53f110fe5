#include "extract_media.h"

#include "formats/akai/akai_volume.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "probe.h"

namespace probe {

namespace {

bool ReadAkaiSource(const std::string& source, velunor::ByteBuffer& image, int32_t& type) {
  using namespace velunor::akai;
  AkaiItemPath item;
  if (!ParseAkaiItemPath(source, item)) return false;
  if (item.device.size() > 2 && item.device.front() == '{' && item.device.back() == '}')
    item.device = "{" + PcPath(item.device.substr(1, item.device.size() - 2)) + "}";
  else
    item.device = PcPath(item.device);
  std::string path = item.device + "\\Partition " + std::string(1, static_cast<char>('A' + item.partition));
  if (!item.volume.empty()) path += "\\" + item.volume;
  if (!item.object.empty()) path += "\\" + item.object;
  const AkaiItemPlace place = LocateAkaiItem(item);
  if (place.fileType == kAkaiItemPartition)
    throw velunor::Error(velunor::err::kInvalidCall, "name an Akai volume or object", "extract");
  const int64_t location = place.fileType == kAkaiItemVolume ? place.partition.start : place.directoryBlock;
  if (ReadAkai(item.device, image, path, location, place.fileType) != kAkaiDone)
    throw velunor::Error(velunor::err::kBadFormat, "the Akai item " + source + " could not be read", "extract");
  const bool s1000 = place.fileType == kAkaiItemS1000Program || place.fileType == kAkaiItemS1000Sample ||
                     (place.fileType == kAkaiItemVolume && image.size() > 16 && (image[16] & 0x80) == 0);
  type = s1000 ? velunor::ft::kAkaiS1000Image : velunor::ft::kAkaiS3000Image;
  return true;
}

}  // namespace

bool ReadMediaSource(const std::string& source, velunor::ByteBuffer& image, int32_t& type) {
  return ReadAkaiSource(source, image, type);
}

}  // namespace probe
