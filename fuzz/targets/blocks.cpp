// Block images: block counts and reads of an image file as a virtual drive (with the part files of split
// images), the Ensoniq block-map check of a new virtual drive, and the Akai partition FAT check, which
// follows every chain of the image's directories.
#include "devices/akaifat.h"
#include "devices/blocks.h"
#include "devices/vdrives.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const bool ensoniq = in.selector & 0x80;
  const fuzz::InputFile image(in.rest, ensoniq ? "disk.ede" : "disk.img");
  const std::string drive = "{" + image.path() + "}";
  try {
    Asker& asker = fuzz::Questions();
    GetBlockCount(asker, drive);
    ByteBuffer head;
    ReadSCSIBlocks(asker, drive, in.selector & 3, 2, head, kNoStatusDisplay);
    if (ensoniq) {
      AddVirtualDrive(asker, image.path(), 0);
      RemoveVirtualDriveSetting(image.path());
    }
    // The FAT of an Akai partition follows its 4-block header; clusters of 1..16 blocks.
    ByteBuffer fat;
    ReadSCSIBlocks(asker, drive, 4, 16, fat, kNoStatusDisplay);
    ByteBuffer header;
    CheckAkaiPartitionFat(asker, drive, fat, header, 0, 1 + ((in.selector >> 2) & 15));
  } catch (const Error&) {
  }
  return 0;
}
