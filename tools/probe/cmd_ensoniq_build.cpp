// wav-to-ensoniq, asrx: Ensoniq instruments built from sample files, and ASR-X sounds from instruments.
// Messages shown along the way are printed on stderr, one line each; a failure ends with its message.
#include <iostream>

#include "formats/ensoniq/ensoniq_asrx.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "probe.h"

namespace {

using namespace velunor;
using namespace velunor::ensoniq;

// A folder, or "{IMAGE}\DIR" with the image path made absolute.
std::string Destination(const std::string& arg) {
  // For "{a.img}\DRUMS" the closing brace is at 6, so "a.img" is made absolute and "\DRUMS" is
  // appended unchanged. Without a closing brace the argument is taken as an ordinary folder.
  if (!arg.empty() && arg.front() == '{') {
    const size_t close = arg.find('}');
    if (close != std::string::npos)
      return "{" + probe::PcPath(arg.substr(1, close - 1)) + "}" + arg.substr(close + 1);
  }
  return probe::PcPath(arg);
}

// Goes to stderr so that stdout carries nothing but the JSON result.
void PrintAsked(const BatchPrompter& p) {
  for (const std::string& text : p.asked()) std::cerr << "velunor-probe: message: " << probe::OneLine(text) << '\n';
}

int WavToEnsoniq(const probe::Args& a) {
  if (a.size() < 2) return probe::Fail("usage: wav-to-ensoniq DEST FILE... [--keys LO HI]");
  std::vector<std::string> files;
  // Both stay -1 when --keys is not given and are passed on like that.
  int32_t lo = -1, hi = -1;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--keys") {
      // The order matters: first that two values follow, then that both parse, and only then the
      // comparisons on lo and hi. Equal keys pass, giving a range of one key.
      if (i + 2 >= a.size() || !probe::ParseCount(a[i + 1], lo) || !probe::ParseCount(a[i + 2], hi) || lo > 127 ||
          hi > 127 || lo > hi)
        return probe::Fail("--keys takes two keys 0 to 127, low first");
      // Skips the two values; the loop's own step then passes the second one. With --keys at 3, i
      // becomes 5 and the next argument looked at is 6.
      i += 2;
      continue;
    }
    files.push_back(probe::PcPath(a[i]));
  }
  BatchPrompter p;
  ByteBuffer instrument;
  PrompterAsker asker(p);
  const uint8_t r = WaveToEnsoniq(asker, Destination(a[0]), instrument, files, "", 0, lo, hi);
  PrintAsked(p);
  // Only 2 counts as success. Otherwise the last message shown serves as the reason, with a
  // general text when there was none.
  if (r != 2) return probe::Fail(p.asked().empty() ? "no instrument was written" : p.asked().back());
  std::cout << "{\"left\": " << files.size() << "}\n";
  return 0;
}

int Asrx(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: asrx FILE DIR");
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(a[0]), image) != 0 || image.empty()) return probe::Fail("cannot read " + a[0]);
  BatchPrompter p;
  std::string sou;
  PrompterAsker asker(p);
  // sou is handed over to be filled by the writer and is printed only after a result of 2.
  if (WriteASRXSound(asker, probe::PcPath(a[0]), image, false, probe::PcPath(a[1]), &sou) != 2)
    return probe::Fail(p.asked().empty() ? "the sound was not written" : p.asked().back());
  std::cout << "{\"sou\": " << probe::JsonString(sou) << "}\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("wav-to-ensoniq",
                      "DEST FILE... [--keys LO HI] -- Ensoniq instruments from sample files into a folder or "
                      "{IMAGE}\\DIR",
                      WavToEnsoniq);
VELUNOR_PROBE_COMMAND("asrx", "FILE DIR -- an ASR-X sound (sounds/*.sou, WAVES/*.aif) from an Ensoniq instrument",
                      Asrx);
