// Sample preview: turning an audition request of the explorer (a WAV path, or "path|type|location|offset"
// with an optional "|right location|right offset") into 16-bit PCM with its rate, loop and name, and that
// sound into a canonical WAV image for the player and the wave view.
//
// Every read of outside bytes is bounds-checked: a field that points past the file, the image or the chunk
// it belongs to ends the preview with a velunor::Error instead of reading garbage.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

struct PreviewRequest {
  std::string path;
  bool plainWav = false;        // no '|': the path is a WAV file to play as it is
  int32_t type = 0;             // file-type code of the item
  double location = 0;          // byte offset in a file or block number on a device, per type
  int64_t offset = 0;           // offset of the sample header inside the first block read
  double rightLocation = -1;    // -1: no separate right channel
  int64_t rightOffset = -1;
};

// Parses the request text. Fields that are not numbers read as the value of their leading digits (0 when
// none); four fields mean mono (right location and offset -1).
PreviewRequest ParsePreviewRequest(const std::string& text);

struct PreviewSound {
  ByteBuffer pcm;               // 16-bit little-endian frames, interleaved when stereo
  int32_t channels = 1;
  int32_t rate = 44100;         // the sample's own rate
  int32_t loopStart = 0;        // frames; loopEnd 0 = no loop
  int32_t loopEnd = 0;
  std::string name;             // display name
  std::string file;             // set when the source is a WAV file that plays unchanged
};

// Loads the sample the request names (throws velunor::Error when the source is unreadable or its type has
// no preview). Types: WAV/AIFF and the other sample files the sample reader understands; SoundFont banks
// (location = position of the sample's "shdr" record); Giga waves (location = position of the wave's
// "LIST" chunk); Akai S1000/S3000 samples on a disk or image (location = block) and in image files
// (location = byte offset). A device read's questions go to the asker.
PreviewSound LoadPreview(Asker& asker, const PreviewRequest& request);

// A canonical WAV image of the sound: 44-byte header at the sound's rate, the data, and a "smpl" chunk
// with root key 60 and the loop when there is one.
ByteBuffer BuildPreviewImage(const PreviewSound& sound);

// The 16-bit PCM data, channels, rate and first loop of a WAV image (throws on a malformed image or one
// that is not 16-bit PCM).
PreviewSound ReadPreviewImage(const ByteBuffer& image);

}  // namespace velunor
