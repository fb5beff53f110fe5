// synclavier-bulk: the sound files of a Synclavier disk or image as sample files.
#include <iostream>

#include "formats/akai/synclavier.h"
#include "devices/blocks.h"
#include "directory/cdirectory.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "answers.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "item_args.h"
#include "probe.h"

namespace {

using namespace velunor;


// synclavier-bulk IMAGE[\CATEGORY] --target CODE --dest DIR: prints "file PATH" per file written and
// "aborted NAME" per sound file without data; failures go to stderr (exit 2).
int SynclavierBulk(const probe::Args& a) {
  const char* usage = "usage: synclavier-bulk IMAGE[\\CATEGORY] --target CODE --dest DIR [--answers FILE]";
  if ((a.size() != 5 && a.size() != 7) || a[1] != "--target" || a[3] != "--dest" || (a.size() == 7 && a[5] != "--answers"))
    return probe::Fail(usage);
  probe::CommandPrompter prompts;
  if (!prompts.Load(a.size() == 7 ? a[6] : std::string())) return probe::Fail("cannot read " + a[6]);
  int32_t target = 0;
  if (!probe::ParseCount(a[2], target)) return probe::Fail(usage);
  PrompterAsker asker(*prompts.chosen);
  // The disk or category as list finds it (a disk image given bare, braced, or followed by a category).
  const ResolvedItem found = probe::ResolveFamilyItem(asker, a[0], family::kSynclavier, "Synclavier");
  const CDirectory& node = *found.node;
  if (found.parent && node.FileType != ft::kSynclavierCategory)
    return probe::Fail(found.printed + " is no Synclavier disk or category");
  const std::string device = DevicePartOfPath(node.Path);
  const std::string item = found.parent ? device + "\\" + node.Name : device + "\\";
  std::string dest = probe::PcPath(a[4]);
  MakeFolder(dest, true);
  akai::SynclavierResult r;
  try {
    r = akai::TranslateSynclavierDisk(asker, device, dest, item, target);
  } catch (const Cancelled&) {
    return probe::Fail("the translation was cancelled");  // Cancel at a sample writer's error box
  }
  if (r.cancelled) return probe::Fail("the translation was cancelled");
  for (const std::string& f : r.files) std::cout << "file\t" << f << '\n';
  for (const std::string& n : r.aborted) std::cout << "aborted\t" << n << '\n';
  for (const std::string& f : r.kept) std::cout << "kept\t" << f << '\n';
  for (const std::string& f : r.failures) std::cerr << "velunor-probe: " << probe::OneLine(f) << '\n';
  // Every file there already and kept: nothing was written, which is no success.
  if (r.code == 2 && r.written == 0 && !r.kept.empty())
    return probe::Fail("nothing was written: " + r.kept.back() + " exists and is kept");
  return r.code == 2 ? 0 : 2;
}

VELUNOR_PROBE_COMMAND("synclavier-bulk",
                      "IMAGE[\\CATEGORY] --target CODE --dest DIR [--answers FILE]: Synclavier sounds as files; a file "
                      "already in DIR is kept (printed as kept) unless the answers say Yes to its Overwrite? question",
                      SynclavierBulk);

}  // namespace
