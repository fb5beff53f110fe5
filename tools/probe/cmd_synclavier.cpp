// synclavier-bulk: the sound files of a Synclavier disk or image as sample files.
#include <iostream>

#include "formats/akai/synclavier.h"
#include "foundation/folders.h"
#include "probe.h"

namespace {

using namespace velunor;

// synclavier-bulk IMAGE[\CATEGORY] --target CODE --dest DIR: prints "file PATH" per file written and
// "aborted NAME" per sound file without data; failures go to stderr (exit 2).
int SynclavierBulk(const probe::Args& a) {
  const char* usage = "usage: synclavier-bulk IMAGE[\\CATEGORY] --target CODE --dest DIR";
  if (a.size() != 5 || a[1] != "--target" || a[3] != "--dest") return probe::Fail(usage);
  int32_t target = 0;
  if (!probe::ParseCount(a[2], target)) return probe::Fail(usage);
  const size_t cut = a[0].find('\\');
  const std::string device = probe::PcPath(a[0].substr(0, cut));
  const std::string item = cut == std::string::npos ? device + "\\" : device + a[0].substr(cut);
  std::string dest = probe::PcPath(a[4]);
  MakeFolder(dest, true);
  const akai::SynclavierResult r = akai::TranslateSynclavierDisk(device, dest, item, target);
  for (const std::string& f : r.files) std::cout << "file\t" << f << '\n';
  for (const std::string& n : r.aborted) std::cout << "aborted\t" << n << '\n';
  for (const std::string& f : r.failures) std::cerr << "velunor-probe: " << probe::OneLine(f) << '\n';
  return r.code == 2 ? 0 : 2;
}

VELUNOR_PROBE_COMMAND("synclavier-bulk", "IMAGE[\\CATEGORY] --target CODE --dest DIR: Synclavier sounds as files",
                      SynclavierBulk);

}  // namespace
