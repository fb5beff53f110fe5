// Partial loads of DLS and Giga files (the format both share), for the Giga reader, the DLS list and the
// translation's file load. The walk goes over the RIFF chunk headers from byte 12 with FindChunkInFile
// (foundation/chunks.h: sizes unsigned, a walk that does not move forward ends); a missing chunk is a format
// error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"

namespace velunor {

// A file opened for a partial load: the caller's numbered file (number != 0) or the path opened here.
struct RiffFile {
  UniqueFd owned;
  int fd = -1;
  int64_t length = 0;
  int number = 0;    // the caller's numbered file, 0 when the path was opened here
  std::string path;
};
RiffFile OpenRiffFile(int fileNumber, std::string_view path, std::string_view source);
// The 1-based position of a RIFF chunk's header (entering lists) at or after the 1-based start; 0 when not
// found. The caller's numbered file is searched through its number, a path is opened for the search.
int64_t FindRiffChunk(const RiffFile& f, std::string_view tag, int64_t start);
// The little-endian 32-bit word at a file offset.
uint32_t ReadRiffU32(int fd, int64_t offset, std::string_view source);

// The Giga version layout of a file: 76 when the 16-bit word 2 bytes into the "vers" chunk's data is 3
// (pool entry size 8, offset field 4), else 52 (4 and 0). With fileNumber 0 the path is opened for the call.
int32_t GetGigaVersionLayout(int fileNumber, std::string_view path, int32_t& poolEntrySize, int32_t& offsetField);

// The instrument list of a DLS or Giga file: count from "colh", list = the data of the "lins" list after
// its type, listOffset = the file offset of the list's first byte, layout = GetGigaVersionLayout.
void ReadDlsInstrumentList(std::string_view path, ByteBuffer& list, int32_t& count, int64_t& listOffset,
                           int32_t& layout);

}  // namespace velunor
