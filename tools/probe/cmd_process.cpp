// velunor-probe process FILE --op NAME [options]
// Runs one sample-processing operation on a sample file and prints one JSON line with the result.
//   engine operations (the file is rewritten, the previous one kept as FILE.bak):
//     normalize | emphasis | deemphasis | invert | bidi
//     crossfade --start F --end F --length N      fade-in --length N [--loop-start F]      fade-out --length N
//     truncate-start --frames N                   truncate-end --frames N
//   sample tools (the file is rewritten through a temporary file, no backup):
//     clip [--leading P] [--trailing P]   silence clipping of an unlooped file (P percent; absent: that side off)
//     to16                                 conversion of 8-, 24- or 32-bit data to 16 bits
//     pitch (--rate HZ | --cents C)        resampling to HZ, or so that the sample sounds C cents higher
//     pad-loop [--frames N]                the data after the loop end made N frames long (default 16)
//     split [--temp]                       slices between silences, listed in "slices"
// The settings of the data folder apply (RolandFilter, DeEmphType, MN0..MN2, SSC_SplitTime, ...).
#include <iostream>
#include <map>
#include <sstream>

#include "foundation/error.h"
#include "probe.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/dsp_engine.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/samplefiletools.h"
#include "samples/sampletools.h"
#include "translate/startup.h"

using namespace velunor;

namespace {

const std::map<std::string, int32_t>& EngineOps() {
  static const std::map<std::string, int32_t> ops{
      {"normalize", dspop::kNormalize},           {"emphasis", dspop::kEmphasis},
      {"deemphasis", dspop::kDeEmphasis},         {"invert", dspop::kInvert},
      {"crossfade", dspop::kCrossfadeLoop},       {"fade-in", dspop::kFadeIn},
      {"fade-out", dspop::kFadeOut},              {"truncate-start", dspop::kTruncateStart},
      {"truncate-end", dspop::kTruncateEnd},      {"bidi", dspop::kBiDirectionalLoop}};
  return ops;
}

// --name value pairs (and bare --flags, value "1") after FILE.
bool ParseOptions(const probe::Args& args, std::map<std::string, std::string>& opts, std::string& bad) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      bad = a;
      return false;
    }
    const std::string name = a.substr(2);
    if (name == "temp") opts[name] = "1";
    else if (i + 1 < args.size()) opts[name] = args[++i];
    else {
      bad = a;
      return false;
    }
  }
  return true;
}

// A whole number option (negative allowed); false when present but not a number.
bool IntOption(const std::map<std::string, std::string>& opts, const std::string& name, int32_t& value) {
  const auto it = opts.find(name);
  if (it == opts.end()) return true;
  try {
    size_t used = 0;
    const long long v = std::stoll(it->second, &used);
    if (used != it->second.size() || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

SampleInfo Describe(const std::string& path) {
  SampleInfo r;
  int32_t type = -1, pos = 0;
  if (!GetWAVInfo(path, ByteBuffer{}, r, type, pos)) throw Error(err::kBadFormat, "cannot read the header of " + path);
  return r;
}

int Process(const probe::Args& args) {
  if (args.empty()) return probe::Fail("usage: process FILE --op NAME [options]");
  std::map<std::string, std::string> opts;
  std::string bad;
  if (!ParseOptions(args, opts, bad)) return probe::Fail("unexpected argument " + bad);
  const std::string path = probe::PcPath(args[0]);
  const std::string op = opts.count("op") ? opts["op"] : "";
  if (op.empty()) return probe::Fail("no --op given");
  int32_t start = 0, end = 0, length = 0, frames = 16, loopStart = -1, rate = 0, cents = 0, lead = -1, trail = -1;
  for (const auto& [name, var] : std::initializer_list<std::pair<const char*, int32_t*>>{
           {"start", &start}, {"end", &end}, {"length", &length}, {"frames", &frames}, {"loop-start", &loopStart},
           {"rate", &rate}, {"cents", &cents}, {"leading", &lead}, {"trailing", &trail}})
    if (!IntOption(opts, name, *var)) return probe::Fail("--" + std::string(name) + " needs a whole number");

  BatchPrompter batch;  // the engine asks nothing here
  PrompterAsker asker(batch);
  std::ostringstream o;
  o << "{\"file\":" << probe::JsonString(args[0]) << ",\"op\":" << probe::JsonString(op);
  if (const auto it = EngineOps().find(op); it != EngineOps().end()) {
    ReadDeEmphCoefficients();
    ProcessArgs a;
    switch (it->second) {
      case dspop::kCrossfadeLoop:
        a = {start, end, Describe(path).Channels, length};
        break;
      case dspop::kFadeIn:
        a = {length, loopStart >= 0 ? 1 : 0, loopStart, 0};
        break;
      case dspop::kFadeOut:
        a.a1 = length;
        break;
      case dspop::kTruncateStart:
      case dspop::kTruncateEnd:
        a.a1 = frames;
        break;
      default:
        break;
    }
    ByteBuffer image;
    const int32_t rc = ProcessSampleFile(asker, path, image, it->second, kProcessQuiet, a);
    o << ",\"result\":" << rc << ",\"written\":" << (a.written ? "true" : "false");
  } else if (op == "clip") {
    SampleInfo r = Describe(path);
    if (HasLoop(r)) return probe::Fail("clip takes unlooped files only (" + args[0] + " has a loop)");
    ByteBuffer data = sfio::LoadRange(path, r.DataStart, r.DataSize);
    const int32_t type = r.Interleave == 2 ? ft::kAif : ft::kWav;
    const size_t before = data.size();
    ClipSilenceWith(asker, data, r, type, lead, trail, 0, 0);
    ByteBuffer image;
    SampleInfo described;
    ReplaceSampleData(path, image, described, data);
    const int64_t frameBytes = 2 * int64_t{std::max<uint8_t>(1, r.Channels)};
    o << ",\"framesBefore\":" << static_cast<int64_t>(before) / frameBytes
      << ",\"framesAfter\":" << static_cast<int64_t>(data.size()) / frameBytes;
  } else if (op == "to16") {
    SampleInfo r = Describe(path);
    ByteBuffer image = sfio::LoadWhole(path);
    const int bitsBefore = r.Bits;
    ConvertImageTo16Bit(image, r);
    if (bitsBefore != r.Bits) sfio::ReplaceFile(path, image.span());
    o << ",\"bitsBefore\":" << bitsBefore << ",\"bits\":" << int{r.Bits} << ",\"dataSize\":" << r.DataSize;
  } else if (op == "pitch") {
    const SampleInfo r = Describe(path);
    const int32_t target = opts.count("rate") ? rate : PitchTargetRate(r.SampleRate, cents);
    if (target <= 0) return probe::Fail("pitch needs --rate HZ or --cents C");
    PitchAdjustSampleFile(path, target);
    o << ",\"rate\":" << r.SampleRate << ",\"targetRate\":" << target;
  } else if (op == "pad-loop") {
    const bool rewritten = PadLoopEnd(path, frames);
    o << ",\"written\":" << (rewritten ? "true" : "false");
  } else if (op == "split") {
    std::vector<std::string> slices;
    SplitSampleIntoSlices(path, slices, opts.count("temp") != 0);
    o << ",\"slices\":[";
    for (size_t i = 0; i < slices.size(); ++i) o << (i ? "," : "") << probe::JsonString(slices[i]);
    o << "]";
  } else {
    return probe::Fail("unknown operation " + op);
  }
  o << "}\n";
  std::cout << o.str();
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("process",
                      "FILE --op NAME [options] -- one sample-processing operation on a sample file (normalize, "
                      "emphasis, deemphasis, invert, crossfade, fade-in, fade-out, truncate-start, truncate-end, "
                      "bidi, clip, to16, pitch, pad-loop, split) as JSON",
                      Process);
