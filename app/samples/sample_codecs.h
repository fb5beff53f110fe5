// Sample-file readers and writers by file type: a format folder registers how a sample file of its type is
// described (SampleInfo, see sampleinfo.h) and written, and the single-sample and extraction code finds
// them here for a type it has no routine of its own for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/type_registry.h"
#include "samples/sampleinfo.h"

namespace velunor {

struct SampleCodec {
  // Fills record from a sample file (bytes: its contents); false when the bytes are not such a file.
  std::function<bool(const std::string& path, const ByteBuffer& bytes, SampleInfo& record)> read;
  // Writes one sample file of the type from the sample data and its description (through a temporary file
  // in the destination folder); returns 0 when written, else an error number. Failures may also be thrown.
  std::function<int32_t(const std::string& path, const ByteBuffer& data, const SampleInfo& record)> write;
};

inline TypeRegistry<SampleCodec>& SampleCodecs() {
  static TypeRegistry<SampleCodec> r("sample codec");
  return r;
}
// A second codec for one code is refused (Error).
inline void RegisterSampleCodec(int32_t code, SampleCodec codec) { SampleCodecs().Add(code, std::move(codec)); }
// nullptr when no codec is registered for the code.
inline const SampleCodec* FindSampleCodec(int32_t code) { return SampleCodecs().Find(code); }
inline std::vector<int32_t> RegisteredSampleCodecTypes() { return SampleCodecs().Codes(); }

}  // namespace velunor
