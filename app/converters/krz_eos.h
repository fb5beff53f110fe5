// EOS bank samples into a Kurzweil file: a samples-only .krz with one sample object per "E3S1" chunk (IDs
// from 200 in table order) and their data appended, big-endian.
//
// Sample object written (big-endian): 0 minus the length, 4 98xx type and ID, 6 length - 4, 8 distance to the
// body (2 + the name field), 10 the name with its NUL padded to an even length; body: 0 1, 2 channels - 1,
// 4 8, 6 channels - 1 (bit 0: stereo); one 32-byte channel header per channel (root key, loop flags 0 looped /
// 80 not, start, alternative start = start, loop start, end, period in ns at 28, distances at 24 and 26 to
// the two trailing 12-byte envelope blocks). Positions count 16-bit words of the sample data area: channel
// data from start, end one past its last frame, one zero word between channels (so that the stored block of
// a position starts one word past the end below it). A sample's loop runs from its loop start to its end.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::kurzweil {

struct KurzweilSampleRecord {
  std::string name;
  int32_t id = 200;
  int32_t channels = 1;
  int32_t rootKey = 60;
  bool loop = false;
  int32_t rate = 44100;
  int64_t start[2] = {0, 0};      // word positions of each channel's data
  int64_t frames = 0;
  int64_t loopStart = 0;          // frames from the start
};

// Appends one sample object at writePosition (the image grows to fit) and moves writePosition past it.
void WriteKurzweilSampleObject(ByteBuffer& image, const KurzweilSampleRecord& sample, int64_t& writePosition);

// Converts the bank's samples into the Kurzweil file outPath (written once, through a temporary file in its
// folder). Sample data come only from the bank image. 2 when written, 1 on any error (reported).
int32_t EOStoKurzweil(Asker& asker, const std::string& sourcePath, const ByteBuffer& bank, const std::string& outPath,
                      bool quiet = false);

}  // namespace velunor::kurzweil
