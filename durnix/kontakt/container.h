// The compressed Kontakt XML container (.nki, .nkm): a 36-byte header followed directly by one zlib stream
// (RFC 1950) of the XML bytes.
//
//   offset width field          written value (little-endian)
//   0      4     magic          kind 1 7FA89012, kind 2 AB85EF01, kind 3 10874353
//   4      4     header size    36
//   8      2     format value   80
//   20     2     format value   2
//   24     4     time written   seconds since 1970-01-01 UTC
//   28     4     length         the uncompressed length the caller gives
//   other        reserved       0
//
// Reading accepts the magics 7FA89012 / B36EE55E (kind 1), AB85EF01 / A4D6E55A (kind 2) and 10874353 /
// 74B5A69B (kind 3), little-endian or with all nine header words byte-reversed; no other header field is
// tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "durnix/durnix.h"

namespace durnix {

inline constexpr size_t kKontaktHeaderSize = 36;

// The kind (1..3) of a header magic read little-endian, 0 when it is not accepted.
int KontaktKindOfMagic(uint32_t magic);

// What the probe finds in a container's header: its kind (1..3, 0 when the magic is not accepted either
// way) and whether the header was byte-reversed (big-endian).
struct ContainerProbe {
  int kind = 0;
  bool reversed = false;
};
// Opens the container and reads its header: DURNIX_PROBE_READ, _CANNOT_OPEN or _SHORT_HEADER.
int32_t ProbeKontaktContainer(const char* path, ContainerProbe& probe);

// Inflates the container's text. Returns false - leaving `text` empty - when the file cannot be opened, the
// header is short or unknown, the stream is damaged or truncated, or the text is longer than capacity (the
// inflater never produces more than capacity + 1 bytes).
bool ReadKontaktContainer(const char* path, size_t capacity, std::vector<uint8_t>& text);

// Writes the container through a temporary file beside path, renamed into place when complete. Returns one
// of the DURNIX_KONTAKT_* results.
int16_t WriteKontaktContainer(const char* path, const uint8_t* xml, size_t length, uint32_t headerLength,
                              int kind);

}  // namespace durnix
