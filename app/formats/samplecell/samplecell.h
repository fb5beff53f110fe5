// SampleCell instruments and banks, and the SampleCell image every reader of them works on: one buffer
// holding a bank with copies of all the files it references. Chunks are IFF (tag, 32-bit big-endian size,
// data); the RIFF form made on PCs has the same chunks little-endian.
//
//   image      0 512-byte head: the object's name | 512 bank "FORM" size "MixD" FVER ANNO FILP InsP | then
//              per object of the bank: a dfID chunk, then the object's own bytes (an "SCin"/"SCsi"
//              instrument "FORM", a sample file), each stepped over by size + 8
//   dfID       "dfID" size | 8 4 | 9 type | 13 n | 14 identifier as decimal text (n bytes) | length | name
//   FILP       8 count | 12 entry size | 16 entries; a 68-byte entry: 0 volume (length byte, 28) | 28
//              identifier (signed) | 32 name (length byte, 32) | 64 type; other sizes: path at 69 (length) 70
//   InsP       8 count | 12 entry size | 16 entries: 8 MIDI channel | 10 lowest key | 12 highest key
//   instrument "FORM" size "SCin"/"SCsi" FVER ANNO FILP KeyS KeyP GenP EnvP LFOP Ramp TrkP ModP
//   KeyS       8 count | 12 entry size (64) | 16 0 | 20 entries: 0 FILP index | 4 -1 | 8 1 | 18 name (32)
//              | 50 14 bytes of sample parameters
//   KeyP       8 groups | 10 6 | 12 14 | then per group 6 bytes (top key, a group word, layers) and per
//              layer 18 bytes: 0 left (or mono) KeyS index | 4 right (-1 mono) | 8 lowest velocity / 8 |
//              10, 12, 14, 16 level, loop flag, start fraction, root key
//   EnvP LFOP Ramp TrkP ModP   8 count (2) | 10 entry size (2) | 12 entries
//   RIFF form  "RIFF" size "SCin" and the chunks little-endian, "FPTH" for FILP: 8 count | 12 per path a
//              4-byte length and the text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "samples/samplecell.h"

namespace velunor {

// ---- Image chunks ------------------------------------------------------------------------------------------

// A dfID chunk naming an object.
ByteBuffer MakeSampleCellFileID(std::string_view type, int64_t identifier, std::string_view name);
// The object's bytes behind its dfID chunk.
ByteBuffer PrependSampleCellFileID(std::string_view type, int64_t identifier, std::string_view name,
                                   const ByteBuffer& object);

// A sample read on its own (ReadSampleCell gives a bare AIFF image for a Macintosh sound file) as a
// SampleCell image of that one sample: a name block and the sample behind its dfID chunk, so that the
// sample converters find it. Any other image comes back as it is.
ByteBuffer SampleCellImageOfLoneSample(const ByteBuffer& image, const std::string& name);

// ReadSampleCellFileID (samples/samplecell.h) reads one back.

// The offset of the object data behind the dfID chunk of this type, identifier and name (type and name
// compared exactly); -1 when none. The walk starts at 0 when the image begins with "dfID" or "FORM", else at
// 512, and steps over pairs of dfID and object.
int64_t FindSampleCellSampleData(const ByteBuffer& image, std::string_view type, int64_t identifier,
                                 std::string_view name);

// The file name of the FILP entry at (entries of 68 bytes: the name at 32; others: the path's last part).
std::string GetSampleCellFILPName(const ByteBuffer& image, int64_t entry, int64_t entrySize);

// Writes the samples of a SampleCell instrument image by its file list (the "FILP" chunk from 524, each
// entry's file name; the samples the AIFF chunks behind the instrument's own chunk, one per entry, else the
// AIFF file of that name in instrumentFolder). Samples of at most SCBlankSampleThreshold x 50 bytes are
// skipped. Options 6 and 2 give XV-5080 partials WAVs (a stereo one split into two numbered mono files,
// rows "-L" and "-R"); otherwise the target type (an AIFF target takes the AIFF as it is). Rows: file,
// name, running number. 2 when a sample was written, else 1 (an error is logged and shown). The target-file
// questions and the error box go to the asker.
int32_t SampleCellToWAV(Asker& asker, const ByteBuffer& image, int32_t mode, const std::string& folder,
                        SampleNameTable& table, int32_t target, const ExtractOptions& opts = {},
                        const std::string& instrumentFolder = {});

// Inserts at pos the bank of one that holds the instrument there (196 bytes, then its dfID chunk):
// volume "Mac", identifier -78, the instrument's own type (its bytes 8 to 11), MIDI channel 1, keys 21 to
// 108.
inline constexpr int64_t kWrappedInstrumentId = -78;
void WrapSampleCellInstrument(ByteBuffer& image, std::string_view name, int64_t pos);

// Reverses count bytes from at in place.
void ReverseBytes(ByteBuffer& buffer, int64_t at, int64_t count);

// ---- Readers ---------------------------------------------------------------------------------------------

// Where the object comes from: a file of a Macintosh disk (device not empty) that begins at startBlock (for
// a Sound Designer II sample the resource fork, with the data fork at dataBlock for dataLength bytes), or a
// file of this machine (pcPath).
struct SampleCellSource {
  std::string device;
  std::string pcPath;
  std::string treePath;  // shown in the status
  int64_t startBlock = 0;
  int64_t dataBlock = -1, dataLength = 0;
};

// Reads the object into image as a SampleCell image (a sample becomes an AIFF image of its own); name is the
// object's name in, its legal form out. 2 done, 1 failed or stopped (the reason shown), 3 cancelled.
int32_t ReadSampleCell(Asker& asker, const SampleCellSource& source, ByteBuffer& image, std::string& name);

// A Sound Designer II (type "Sd2f"/"Sd2a": data and resource fork), Sound Designer I or SampleCell sample
// ("SFIL": the file in data) or WAV ("WAVE") sample from a Macintosh disk as an AIFF image; a SampleCell
// sample without sample data gives an empty "FORM". Throws when it cannot be converted.
ByteBuffer MacSampleToAiff(Asker& asker, const std::string& type, ByteBuffer data, ByteBuffer resource);

// A version-1 instrument as the version-2 instrument chunk.
ByteBuffer ConvertSampleCell1To2(const ByteBuffer& v1);

// A RIFF (PC) instrument file with its samples (as AIFF) as a SampleCell image. Throws on format errors and
// missing samples.
ByteBuffer ConvertRiffSampleCell(Asker& asker, const std::string& path);

// ---- Writer ----------------------------------------------------------------------------------------------

// The image's instrument as an .ins file in destFolder and its samples as .aif files beside it (names made
// legal and kept inside the folder; each file written through a temporary file). 2 done, 1 when nothing
// was written (no instrument, the file refused or cancelled).
int32_t WriteSampleCellFiles(Asker& asker, const std::string& destFolder, ByteBuffer& image);

}  // namespace velunor
