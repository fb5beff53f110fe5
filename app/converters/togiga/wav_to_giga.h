// Single WAV and AIFF files into .gig files: one instrument per file group, one region per file. A lone
// file plays over the whole keyboard at its own root key; files of a group (at most SSM_HiKey - SSM_LoKey
// + 1, setting section Settings) take one key each from SSM_LoKey.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"

namespace velunor {
struct SampleInfo;
}

namespace velunor::togiga {

// Throws err::kInputPastEnd when the sample data the file's header declares runs past the end of the file.
void CheckSampleDataInFile(Asker& asker, const std::string& path, const SampleInfo& info);
// The header of a mono or stereo sample file (WAV, AIFF) into info and its data as 16-bit little-endian
// words, whole frames only (other depths converted). Throws velunor::Error for what cannot be read.
ByteBuffer LoadSample16(Asker& asker, const std::string& path, SampleInfo& info);
// LoadSample16 in two steps: the header, checked (true when the file holds its data as 16-bit integers,
// which go into the pool as they stand, byte-swapped when IsBigEndianSampleFile), then the data.
bool ReadSample16Header(Asker& asker, const std::string& path, SampleInfo& info);
bool IsBigEndianSampleFile(const std::string& path, const SampleInfo& info);
ByteBuffer LoadSampleData16(Asker& asker, const std::string& path, SampleInfo& info);

// A sample file in the pool: its wave, channels, root key (60 when the file says none) and loop.
struct PooledFile {
  std::string path;
  int32_t index = 0;
  int32_t channels = 1;
  int32_t root = 60;
  bool looped = false;
  int32_t loopStart = 0, loopEnd = 0;
};
// One file into the pool: 16-bit little-endian data (with keepDepth, 24-bit data stays 24-bit), the name (a
// WAV's with its extension), root and loop. Throws velunor::Error for what cannot be read.
PooledFile PoolSampleFile(Asker& asker, GigaPool& pool, const std::string& path, bool keepDepth = false);
// An AIFF file image into the pool under name (path stays empty). Throws velunor::Error for what cannot be
// read, a rate of 0 among it.
PooledFile PoolSampleImage(GigaPool& pool, const ByteBuffer& aiff, const std::string& name);

// Converts the .wav and .aif files of files (others are passed over) into .gig files in destFolder, named
// after each group's last file. run gets the files made and the result, kGigaDone or kGigaFailed (the
// error is shown; nothing of the failed file is left behind).
int32_t WAVToGigsampler(const std::vector<std::string>& files, const std::string& destFolder,
                        GigaConversionRun& run, bool showFinished = true);

}  // namespace velunor::togiga
