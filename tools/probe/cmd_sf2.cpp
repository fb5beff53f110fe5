// sf2-assemble: a SoundFont bank built from an Ensoniq instrument, the programs of an Akai volume image or
// the presets of an EOS or E3/ESi bank.
#include <iostream>

#include "converters/sf2_assemble.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "probe.h"

namespace {

using namespace velunor;

int Sf2Assemble(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: sf2-assemble SOURCE OUT.sf2");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  try {
    const int32_t presets = giga::AssembleSoundFont(asker, probe::PcPath(a[0]), probe::PcPath(a[1]));
    std::cout << "{\"presets\":" << presets << "}\n";
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("sf2-assemble",
                      "SOURCE OUT.sf2 -- a SoundFont bank of one preset per Ensoniq instrument (.efe/.efa) or per "
                      "program of an Akai volume image (.ak1/.ak3/.img) or preset of an EOS or E3/ESi bank (.e4b/.eos/.e3b/.e3x/.esi)",
                      Sf2Assemble);
