/*
 * Connects the device layer's SMDI transfers to the sample readers, writers and extractors. Each
 * method copies fields between SmdiSampleInfo and SampleInfo or forwards to the free function of
 * the same name, and the class holds no state between calls.
 */
#include "samples/smdi_files.h"

#include "foundation/filetypes.h"
#include "samples/extract.h"
#include "samples/objectnames.h"
#include "samples/reader.h"
#include "samples/writer.h"

namespace velunor {

bool SampleLayerSmdiFiles::GetWAVInfo(const ByteBuffer& file, int32_t fileType, SmdiSampleInfo& info) {
  SampleInfo r;
  int32_t type = fileType, pos = 0;
  // The empty path goes with bytes already in memory. type and pos are local copies, so whatever
  // the reader changes in them does not reach the caller.
  if (!velunor::GetWAVInfo("", file, r, type, pos)) return false;
  info.SampleRate = r.SampleRate;
  info.Channels = r.Channels;
  info.Bits = r.Bits;
  info.DataSize = r.DataSize;
  info.DataStart = r.DataStart;
  info.LS = r.LS;
  info.LE = r.LE;
  info.numLoops = r.numLoops;
  info.RootKey = r.RootKey;
  // An Interleave of 2 is how the reader's record marks big-endian data here.
  info.bigEndian = r.Interleave == 2;
  return true;
}

int32_t SampleLayerSmdiFiles::WriteSampleHeader(ByteBuffer& header, ByteBuffer& trailing, int32_t flags,
                                                SmdiSampleInfo& info) {
  SampleInfo r;
  r.Name = info.Name;
  r.SampleRate = info.SampleRate;
  // Channels, bits, loop count and root key are narrowed to 8 bits, so they must lie within
  // 0..255.
  r.Channels = static_cast<uint8_t>(info.Channels);
  r.Bits = static_cast<uint8_t>(info.Bits);
  r.DataSize = static_cast<int32_t>(info.DataSize);
  r.LS = info.LS;
  r.LE = info.LE;
  r.numLoops = static_cast<uint8_t>(info.numLoops);
  r.RootKey = static_cast<uint8_t>(info.RootKey);
  return velunor::WriteSampleHeader(header, trailing, flags, r, ft::kWav, 0);
}

bool SampleLayerSmdiFiles::ExtractSamples(Asker& asker, int32_t sourceCode, ByteBuffer& image,
                                          const std::string& sourcePath, const std::string& folder,
                                          std::vector<SmdiExtractedSample>& rows) {
  const ExtractorEntry* entry = FindExtractor(sourceCode);
  if (!entry) return false;
  // An empty image is passed as a null pointer, leaving the extractor only the path.
  ExtractSource source{sourcePath, image.empty() ? nullptr : &image};
  std::string dest = folder;
  SampleNameTable table(4096, 4);
  int32_t target = ft::kWav;
  if (entry->run(asker, source, 1, dest, table, target, ExtractOptions::Number(0)) != kExtractWritten) return false;
  // Rows are appended, so entries already in the caller's list stay.
  for (size_t row : table.FilledRows()) {
    const SampleEntry& e = table.Entry(row);
    rows.push_back({e.path, e.name, e.numberText});
  }
  return true;
}

std::string SampleLayerSmdiFiles::GetSourceObjectName(const ByteBuffer& image, const std::string& sourcePath,
                                                      int32_t code) {
  return velunor::GetSourceObjectName(image, sourcePath, code);
}

}  // namespace velunor
