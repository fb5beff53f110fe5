// wavinfo: the sample-information record of a sample file as JSON.
#include <iostream>
#include <sstream>

#include "probe.h"
#include "samples/reader.h"

namespace {

// Prints one sample file's header fields as a single JSON object. GetWAVInfo fills the record and
// the type, IsReadableSampleType then filters the type, and the text is built only after both
// checks, so a refused file puts no JSON on stdout.
int WavInfo(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: wavinfo FILE");
  velunor::SampleInfo r;
  int32_t type = -1, pos = 0;
  if (!velunor::GetWAVInfo(probe::PcPath(args[0]), velunor::ByteBuffer{}, r, type, pos))
    return probe::Fail("cannot read the header of " + args[0]);
  if (!velunor::IsReadableSampleType(type)) return probe::Fail(args[0] + " is not a sample file");
  std::ostringstream o;
  // int{} makes a byte-sized field print as a number, since a char type would stream as a
  // character. An Interleave of 2 prints as big, any other value as little.
  o << "{\"file\":" << probe::JsonString(args[0]) << ",\"fileType\":" << type
    << ",\"name\":" << probe::JsonString(r.Name) << ",\"instName\":" << probe::JsonString(r.InstName)
    << ",\"rate\":" << r.SampleRate << ",\"channels\":" << int{r.Channels} << ",\"bits\":" << int{r.Bits} << ",\"float\":" << (r.FloatData ? "true" : "false")
    << ",\"frames\":" << r.SE << ",\"dataSize\":" << r.DataSize << ",\"dataStart\":" << r.DataStart
    << ",\"frameSize\":" << r.FrameSize << ",\"byteOrder\":" << (r.Interleave == 2 ? "\"big\"" : "\"little\"")
    << ",\"rootKey\":" << int{r.RootKey} << ",\"fineTune\":" << r.FineTune << ",\"coarseTune\":" << r.CoarseTune
    << ",\"sampleStart\":" << r.SS << ",\"keyRange\":[" << int{r.LoKey} << "," << int{r.HiKey} << "]"
    << ",\"velocityRange\":[" << int{r.LoVel} << "," << int{r.HiVel} << "]"
    << ",\"loopType\":" << r.LoopType << ",\"loops\":[";
  // The array holds one loop or stays empty. The end frame is itself played: start 100 and end 199
  // give 199 - 100 + 1 = 100 frames.
  if (velunor::HasLoop(r))
    o << "{\"type\":" << r.LoopType << ",\"start\":" << r.LS << ",\"end\":" << r.LE << "}";
  o << "]}\n";
  std::cout << o.str();
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("wavinfo", "FILE -- the sample information of a WAV, AIFF or sampler sample file as JSON "
                                 "(loop end inclusive: the last frame played)", WavInfo);
