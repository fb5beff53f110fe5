// The sample-file work of SMDI transfers, done by this layer for the device layer below: reading a WAV or
// AIFF header, building a WAV header, extracting a source object's samples through the extractor table.
#pragma once

#include "devices/smdi.h"

namespace velunor {

class SampleLayerSmdiFiles : public SmdiSampleFiles {
 public:
  bool GetWAVInfo(const ByteBuffer& file, int32_t fileType, SmdiSampleInfo& info) override;
  int32_t WriteSampleHeader(ByteBuffer& header, ByteBuffer& trailing, int32_t flags, SmdiSampleInfo& info) override;
  // Runs the extractor registered for the source type into folder (WAV, end product).
  bool ExtractSamples(Asker& asker, int32_t sourceCode, ByteBuffer& image, const std::string& sourcePath,
                      const std::string& folder, std::vector<SmdiExtractedSample>& rows) override;
  // The name by the object-code table of samples/objectnames.h.
  std::string GetSourceObjectName(const ByteBuffer& image, const std::string& sourcePath, int32_t code) override;
};

}  // namespace velunor
