// Zone readers by file type: a format folder registers the routine that turns a source of its type into
// zones (CKontaktStruct, see zone.h), and a translation driver that has no reader of its own finds it here.
// A reader reads; it writes no files and keeps no state between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/type_registry.h"
#include "model/zone.h"

namespace velunor {

// What a zone reader reads: a file, or an image that a reader of the medium assembled.
struct ZoneSource {
  std::string path;
  const ByteBuffer* image = nullptr;  // when set, the bytes to read instead of the file
  int32_t fileType = 0;               // the source's code
};

// Appends the source's zones to zones and returns how many it added. A source that cannot be read is
// thrown as Error.
using ZoneReaderFn = std::function<int32_t(const ZoneSource& source, std::vector<CKontaktStruct>& zones)>;

inline TypeRegistry<ZoneReaderFn>& ZoneReaders() {
  static TypeRegistry<ZoneReaderFn> r("zone reader");
  return r;
}
// A second reader for one code is refused (Error).
inline void RegisterZoneReader(int32_t code, ZoneReaderFn reader) { ZoneReaders().Add(code, std::move(reader)); }
// nullptr when no reader is registered for the code.
inline const ZoneReaderFn* FindZoneReader(int32_t code) { return ZoneReaders().Find(code); }
inline std::vector<int32_t> RegisteredZoneReaderTypes() { return ZoneReaders().Codes(); }

}  // namespace velunor
