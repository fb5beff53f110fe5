// Ripping audio-CD tracks into sample files through the CD classes (devices/cdaudio.h).
//
//   source    a drive (a CD image file: .cue, .nrg, .toc; or a device such as /dev/sr0; empty: the first
//             drive), optionally followed by "\Track NN" (or "/Track NN") for one track
//   targets   198 WAV, 199 AIFF (samples byte-swapped to big-endian), 217 Korg .ksf; the headers carry the
//             real sizes of the ripped data
//   result    2
//
// One track goes into the destination folder itself; the whole disc into "Audio CD" inside it. Each file is
// written through a temporary file and appears complete or not at all; an existing "Track NN" file is
// replaced only after the overwrite question (Yes), No skips the track, Cancel ends the rip. A cancelled
// track leaves no file and asks whether to go on with the next one; the tracks finished before it stay.
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

class Asker;

int32_t RipAudioCD(Asker& asker, const std::string& destFolder, const std::string& source, int32_t targetType);

}  // namespace velunor
