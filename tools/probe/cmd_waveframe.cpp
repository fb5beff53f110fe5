// waveframe-record: a WaveFrame file's whole text; waveframe-find: the record of a file by its UFN (JSON).
#include <iostream>

#include "directory/waveframe_records.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "probe.h"

using namespace velunor;

namespace {

int Record(const probe::Args& args) {
  int32_t block = 0;
  // The word count is tested first, so args[1] is only read when it exists. BLOCK must parse as a
  // count before the image is opened.
  if (args.size() != 2 || !probe::ParseCount(args[1], block)) return probe::Fail("usage: waveframe-record IMAGE BLOCK");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  try {
    // The record goes out as it was read, with no JSON quoting and no line end added.
    std::cout << ReadWaveFrameRecord(asker, probe::PcPath(args[0]), block);
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

int Find(const probe::Args& args) {
  // An empty UFN is refused here, before the search starts.
  if (args.size() != 2 || args[1].empty()) return probe::Fail("usage: waveframe-find IMAGE UFN");
  WaveFrameUfnCache cache;
  std::string name;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The search gives the block as its result and fills name by reference. The cache starts empty
  // on each run, so nothing carries over from an earlier search.
  const int64_t block = FindWaveFrameFileByUFN(asker, probe::PcPath(args[0]), args[1], name, cache);
  std::cout << "{\"block\":" << block << ",\"name\":" << probe::JsonString(name) << "}\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("waveframe-record", "IMAGE BLOCK -- the whole text of the WaveFrame file whose record is at BLOCK",
                      Record);
VELUNOR_PROBE_COMMAND("waveframe-find", "IMAGE UFN -- the first block and name of the WaveFrame file with that UFN (JSON)",
                      Find);
