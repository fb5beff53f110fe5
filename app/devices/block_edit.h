// One change to a medium made of several block writes, applied as a whole.
//
// The reads a change needs go through Read (checked: a failed or short read throws); the writes are staged in
// the order given and nothing reaches the medium before Commit. On a disk image held in one file, Commit
// writes a copy of the image with the staged blocks and renames it over the image, so a failure leaves the
// image as it was. On a device (or an image in part files) the blocks are written in staging order (put the
// allocation table last); when a write fails, the blocks already written get their former contents back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;
class ScsiCommand;

class BlockEdit {
 public:
  // The reads and writes put their questions to asker, which outlives the edit.
  BlockEdit(Asker& asker, std::string devicePath);

  const std::string& device() const { return device_; }
  // count blocks from block, as the medium holds them now (staged blocks are not seen).
  ByteBuffer Read(int64_t block, int64_t count) const;
  // Whole blocks from block (data is a multiple of 512 bytes).
  void Stage(int64_t block, const ByteBuffer& data);
  bool empty() const { return writes_.empty(); }
  void Commit();

 private:
  struct Write {
    int64_t block;
    ByteBuffer data;
  };
  Asker& asker_;
  std::string device_;
  std::vector<Write> writes_;
};

// True when changes to the medium of a tree path may be tried: a device that is not a CD-ROM drive (by its
// peripheral type, asked through scsi), or a disk image file that this user may write. PC paths give false.
bool MediumIsWritable(ScsiCommand& scsi, std::string_view path);

}  // namespace velunor
