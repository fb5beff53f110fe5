// convert, mp3, rip: single-sample conversion, MP3 export of a WAV, and ripping an audio CD (or a CD image).
#include <filesystem>
#include <iostream>

#include "foundation/error.h"
#include "foundation/question.h"
#include "probe.h"
#include "roland/fantom/fantom_card.h"
#include "samples/cdrip.h"
#include "samples/mp3.h"
#include "samples/single.h"

namespace {

// Takes "--name VALUE" out of the arguments; false when it is absent.
bool TakeOption(probe::Args& a, const std::string& name, std::string& value) {
  // Stopping one short means a name in last place has no value and counts as absent. Writing i + 1
  // < size also keeps an empty list from wrapping the unsigned size.
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == name) {
      value = a[i + 1];
      // Name and value both go, so what remains can be counted as positional arguments. Only the
      // first match is taken; a repeated option stays behind and fails the caller's count.
      a.erase(a.begin() + static_cast<std::ptrdiff_t>(i), a.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return true;
    }
  return false;
}

int Convert(const probe::Args& args) {
  probe::Args a = args;
  std::string target, dest, flavour = "0";
  const char* usage = "usage: convert IN --target CODE --dest DIR [--flavour N]";
  if (!TakeOption(a, "--target", target) || !TakeOption(a, "--dest", dest)) return probe::Fail(usage);
  // The result is ignored because flavour keeps its default "0" when the option is absent.
  TakeOption(a, "--flavour", flavour);
  int32_t code = 0, fl = 0;
  // The count is checked after the options are out: IN --target 350 --dest DIR has shrunk to IN
  // alone, in whatever order the options came.
  if (a.size() != 1 || !probe::ParseCount(target, code) || !probe::ParseCount(flavour, fl)) return probe::Fail(usage);
  try {
    velunor::BatchPrompter batch;
    velunor::PrompterAsker asker(batch);
    const std::string out = velunor::ConvertSingleFile(asker, probe::PcPath(a[0]), code, probe::PcPath(dest), fl,
                                                       velunor::roland::FantomNumbering());
    std::cout << "{\"path\":" << probe::JsonString(out) << "}\n";
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(std::to_string(e.number()) + " " + e.description());
  }
}

int Mp3(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: mp3 IN.wav OUT.mp3");
  try {
    velunor::cLameEncoder enc;
    enc.SetWavFile(probe::PcPath(a[0]));
    enc.SetMp3File(probe::PcPath(a[1]));
    // An empty WavFile() after SetWavFile is treated as a file that cannot be opened, and Encode
    // is not reached. The message has the same number-then-text form as the errors caught below.
    if (enc.WavFile().empty()) return probe::Fail("29672 Unable to open file.");
    enc.Encode();
    std::cout << "{\"path\":" << probe::JsonString(enc.Mp3File()) << "}\n";
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(std::to_string(e.number()) + " " + e.description());
  }
}

int Rip(const probe::Args& args) {
  probe::Args a = args;
  std::string target = "198", track;
  TakeOption(a, "--target", target);
  TakeOption(a, "--track", track);
  int32_t code = 0, n = 0;
  // Without --track, n stays 0 and the source names the whole disc. The limit of 99 keeps the
  // track number at two digits.
  if (a.size() != 2 || !probe::ParseCount(target, code) || (!track.empty() && !probe::ParseCount(track, n)) || n > 99)
    return probe::Fail("usage: rip CUE-OR-DEVICE DIR [--target CODE] [--track N]");
  // A device path is passed on exactly as typed; anything else is taken as a cue file's path and
  // goes through PcPath.
  std::string source = a[0].rfind("/dev/", 0) == 0 ? a[0] : probe::PcPath(a[0]);
  // The number is padded to two digits: track 7 appends "/Track 07", track 12 "/Track 12".
  if (n > 0) source += "/Track " + std::string(n < 10 ? "0" : "") + std::to_string(n);
  try {
    velunor::BatchPrompter batch;
    velunor::PrompterAsker asker(batch);
    velunor::RipAudioCD(asker, probe::PcPath(a[1]), source, code);
    // The 2 is a constant, printed when RipAudioCD returns without throwing an Error.
    std::cout << "{\"result\":2}\n";
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(std::to_string(e.number()) + " " + e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("convert",
                      "IN --target CODE --dest DIR [--flavour N] -- converts one sound file into the target's "
                      "sample format (350: MP3); JSON {path}",
                      Convert);
VELUNOR_PROBE_COMMAND("mp3", "IN.wav OUT.mp3 -- encodes a 16-bit stereo WAV as MP3; JSON {path}", Mp3);
VELUNOR_PROBE_COMMAND("rip",
                      "CUE-OR-DEVICE DIR [--target CODE] [--track N] -- rips the tracks of an audio CD into "
                      "\"Audio CD\" in DIR (one track: into DIR); JSON {result}",
                      Rip);
