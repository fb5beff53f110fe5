// EXS24 instruments, HALion programs and MESA files on a Macintosh HFS disk, copied to this machine so that
// the converters of those formats can read them as ordinary files.
//
// An EXS24 instrument's samples are fetched through the disk index (mac_index.h), stored as AIFF files in a
// folder of their own inside the private temporary folder, and the sample chunks are pointed at them (name
// at 20, folder at 164). Every number of the instrument is in the image's own byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/samplecell/samplecell.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/filetypes.h"

namespace velunor {

// The Macintosh MESA file as the fork reader names it.
inline constexpr int32_t kMacMesaFile = ft::kMesaSp;

// What a read made. Only these files are ever removed again (RemoveMacCopies); a mark inside a file
// decides nothing.
struct MacCopies {
  std::string folder;      // the read's own folder in the private temporary folder
  std::string instrument;  // the copied instrument file (empty until it is written)
  struct Sample {
    std::string file;  // the AIFF file
    std::string name;  // the sample's name as the instrument gave it
  };
  std::vector<Sample> samples;
  std::vector<std::string> Files() const;  // the samples and the instrument
};
void RemoveMacCopies(MacCopies& copies);

// Reads the file of type fileType (225 EXS24, 251 HALion, 274 MESA) whose fork begins at source.startBlock
// (its length from its catalogue record) into image and saves it as copies.folder + name without extension
// + the type's extension (".s3p" for MESA, the PC form's). For EXS24 the samples are fetched as said above;
// a sample the user skips loses its chunk and every zone that played it. A MESA program takes the WAV and
// ".s" files of its folder along (the MESA reader finds its samples beside it). 2 done, 1 failed or stopped (the reason shown; what it made is
// removed), 3 cancelled.
int32_t ReadEXS(Asker& asker, const SampleCellSource& source, const std::string& name, int32_t fileType, ByteBuffer& image,
                MacCopies& copies);

// Removes sample chunk index from an EXS24 image with the zones that play it; the zones of later samples
// are renumbered and the counts at 88 and 96 lowered. Throws velunor::Error on a damaged image.
void RemoveEXSSample(ByteBuffer& image, int32_t index);

// Checks an EXS24 image read from outside: its byte order, counts that are not negative, and that the
// chunks the counts promise lie inside it. Throws velunor::Error otherwise.
void CheckEXSImage(const ByteBuffer& image);

}  // namespace velunor
