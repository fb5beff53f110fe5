// C exports of the Kontakt XML container.
#include <cstring>
#include <vector>

#include "frame/boundary.h"
#include "kontakt/container.h"

// The result is 89 whether or not a text was delivered; *length is stored only after success, so a
// caller can preset it to tell the two apart. The capacity bounds the copy, and no terminating
// zero is added.
DURNIX_API int32_t GetKontaktXML(const char* path, uint8_t* out, int32_t capacity, int32_t* length) {
  durnix::GuardedVoid([&] {
    if (out == nullptr || length == nullptr || capacity < 0) return;
    std::vector<uint8_t> text;
    if (!durnix::ReadKontaktContainer(path, static_cast<size_t>(capacity), text)) return;
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    *length = static_cast<int32_t>(text.size());
  });
  return 89;
}

DURNIX_API int16_t PutKontaktXML(const char* path, const uint8_t* xml, int32_t length, int32_t headerLength,
                                 int32_t kind) {
  return durnix::Guarded<int16_t>(DURNIX_KONTAKT_DATA_FAILED, [&]() -> int16_t {
    // Tested before the cast, which would turn -1 into a huge size_t.
    if (length < 0) return DURNIX_KONTAKT_BAD_ARGUMENT;
    return durnix::WriteKontaktContainer(path, xml, static_cast<size_t>(length),
                                         static_cast<uint32_t>(headerLength), kind);
  });
}

DURNIX_API int32_t ProbeKontaktFile(const char* path, int32_t* kind, int32_t* reversed) {
  return durnix::Guarded<int32_t>(DURNIX_PROBE_CANNOT_OPEN, [&]() -> int32_t {
    durnix::ContainerProbe probe;
    const int32_t result = durnix::ProbeKontaktContainer(path, probe);
    // Both outputs are optional and are set on failure too, to 0 when no known header was read.
    if (kind != nullptr) *kind = probe.kind;
    if (reversed != nullptr) *reversed = probe.reversed ? 1 : 0;
    return result;
  });
}
