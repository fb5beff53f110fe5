// Run-length captures of object images ("TZP1" files): the headers and tables of an object survive whole
// while stretches of equal bytes (sample areas overwritten with a fill pattern) shrink to one entry each.
//
//   0       "TZP1"
//   4       D, 32-bit LE: length of the literal section
//   8       D literal bytes: the object's bytes outside runs, in order
//   8+D     "TZPH"
//   12+D    N, 32-bit LE: length of the run table (9 bytes per run)
//   16+D    runs: 1-based position of the run's first byte (32-bit LE), run length (32-bit LE), byte value
//
// A run starts at every byte that equals the byte after it and covers all equal bytes that follow. The
// bytes between runs are literals; decoding copies the literals that fill the gap in front of each run,
// then the run. The capture always ends with a run that covers the object's last byte (of length 1 when
// that byte stands alone), so every byte comes back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// The fill pattern that replaces sample data before an image is captured.
inline constexpr uint8_t kCaptureFillByte = 0xFD;
// The largest object a capture describes (positions and lengths are 32-bit).
inline constexpr int64_t kCaptureMaxObject = 0xFFFFFFFFLL;

// The capture of an object image. progress (when given) receives the whole percent of the image scanned.
// An image above kCaptureMaxObject bytes throws err::kOverflow.
ByteBuffer EncodeCapture(const ByteBuffer& object, const std::function<void(int percent)>& progress = {});
// The object a capture encodes. A capture that is truncated, whose runs overlap or run out of order, whose
// literals do not fill the gaps exactly, or that would decode to more than maxObject bytes throws
// err::kBadFormat.
ByteBuffer DecodeCapture(const ByteBuffer& capture, int64_t maxObject = 1LL << 31);

// Writes the capture of object to path (through a temporary file beside it, replacing an earlier file),
// showing "Writing TestMode file <path>..." and the progress in the asker's status window.
void WriteCaptureFile(Asker& asker, const ByteBuffer& object, std::string_view path);
// Replaces a capture file by the object it encodes (through a temporary file beside it). A long load shows in
// the asker's status window.
void UnpackCaptureFile(Asker& asker, std::string_view path);

}  // namespace velunor
