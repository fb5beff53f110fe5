// Reads of the preview loaders: exact byte ranges of a file, and bytes counted from a block of a disk image
// file, a device or a virtual drive. Every read is checked against what the source holds.
#pragma once

#include <cstdint>
#include <string>

#include "devices/blocks.h"
#include "directory/preview.h"
#include "foundation/bytebuffer.h"

namespace velunor::preview_io {

inline constexpr int64_t kBlock = kBlockSize;
// The largest sample a preview reads (2 GiB): a larger length from a medium's field is a corrupt field.
inline constexpr int64_t kMaxPreviewBytes = int64_t{1} << 31;
// The header in front of the data of an Akai S1000/S3000 sample on a disk.
inline constexpr int64_t kAkaiHeader = 192;

// Exactly length bytes at offset of the file; a read that would run past its end throws velunor::Error.
ByteBuffer ReadExact(Asker& asker, const std::string& path, int64_t offset, int64_t length);

// length bytes from byte offset of block `block`: from the file itself when the path is an image file,
// else through the block layer (device codes and virtual drives), whose questions go to the asker.
ByteBuffer ReadAtBlock(Asker& asker, const std::string& path, int64_t block, int64_t offset, int64_t length);

// The sound of a WAV (198) or AIFF (199) file held in memory, made 16-bit (throws on a malformed file).
PreviewSound SampleImageSound(const ByteBuffer& image, int32_t type);

}  // namespace velunor::preview_io
