// reason-dump: a Reason NN-XT patch's sample references and zone items as JSON.
#include <iostream>
#include <sstream>

#include "formats/reason/reason.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "probe.h"

using namespace velunor;

namespace {

// Works in two passes over one loaded image: ListREFEChunks finds the reference offsets and each
// is parsed into its own CREFEChunk, then the patch body supplies the zones. The text is gathered
// in a stream and printed only at the end, so an Error thrown halfway leaves no broken JSON on
// stdout.
int Dump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: reason-dump FILE");
  const std::string path = probe::PcPath(args[0]);
  ByteBuffer image;
  // The size test must come before the header fields below are read: the last of them covers bytes
  // 16 to 19.
  if (LoadFile(probe::LoadsAsker(), path, image) != 0 || image.size() < 24) return probe::Fail("cannot read " + args[0]);
  try {
    std::vector<std::string> paths;
    std::vector<int64_t> offsets;
    ListREFEChunks(image, path, paths, offsets);
    std::ostringstream o;
    o << "{\"form\":" << GetBE(image, 4, 4) << ",\"container\":" << GetBE(image, 16, 4) << ",\"references\":[";
    for (size_t i = 0; i < offsets.size(); ++i) {
      CREFEChunk c;
      c.InitREFEChunk(image, offsets[i], path);
      o << (i ? "," : "") << "{\"offset\":" << offsets[i] << ",\"relative\":" << probe::JsonString(c.RelativePath())
        << ",\"absolute\":" << probe::JsonString(c.AbsolutePath()) << ",\"sample\":" << probe::JsonString(c.SampleName())
        << ",\"volumeKind\":" << probe::JsonString(c.VolumeKind())
        << ",\"path\":" << probe::JsonString(ResolveREFESamplePath(c, path)) << "}";
    }
    o << "],\"zones\":[";
    ReasonPatchBody body;
    // A body that cannot be read is no failure here; the zones array just stays empty.
    if (ReadReasonPatchBody(image, body)) {
      for (size_t i = 0; i < body.items.size(); ++i) {
        int32_t sample = -1;
        // A zone without a sample is listed with -1, and its item as the distance from itemStart.
        const bool has = GetReasonZoneSample(image, body.itemStart, sample, static_cast<int32_t>(i));
        o << (i ? "," : "") << "{\"item\":" << body.items[i] - body.itemStart << ",\"sample\":" << (has ? sample : -1)
          << "}";
      }
    }
    o << "]}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": damaged Reason patch (" + e.description() + ")");
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("reason-dump", "FILE -- a Reason NN-XT patch's sample references and zone items as JSON",
                      Dump);
