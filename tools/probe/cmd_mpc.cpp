// mpc-read, mpc-bulk: MPC programs from disks, images and PC files.
#include <iostream>

#include "formats/akai/mpc_extract.h"
#include "formats/akai/mpc_read.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "devices/blocks.h"
#include "item_args.h"
#include "probe.h"
#include "samples/extract.h"

namespace {

using namespace velunor;
using namespace velunor::akai;

// mpc-read SOURCE OUT: writes the program image to OUT and prints one row per record:
// TAG NAME DATA-OFFSET DATA-SIZE.
int MpcRead(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: mpc-read PGM|{IMAGE}\\Partition X\\NAME.PGM OUT");
  ByteBuffer image;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // A program on a disk as list finds it.
  if (!a[0].empty() && a[0][0] == '{')
    ReadMPCProgramAtPath(asker, probe::ResolveFamilyItem(asker, a[0], family::kMPC, "MPC").node->Path, image);
  else ReadMPCProgram(asker, probe::PcPath(a[0]), image);
  const std::vector<MPCRecord> records = ListMPCRecords(image);
  SampleFileOutput o(probe::PcPath(a[1]));
  if (!SaveFile(asker, o.file(), image, 0, true)) return probe::Fail("cannot write " + a[1]);
  o.Commit();
  for (const MPCRecord& r : records)
    std::cout << r.tag << '\t' << r.name << '\t' << r.dataOffset << '\t' << r.dataSize << '\n';
  return 0;
}

// mpc-bulk {IMAGE}[\Partition X] --target CODE --dest DIR: the samples of every program as sample files of
// the target type; prints "dest FOLDER", one "program FOLDER NAME" row per program and "file PATH" per file.
int MpcBulk(const probe::Args& a) {
  const char* usage = "usage: mpc-bulk {IMAGE}[\\Partition X] --target CODE --dest DIR";
  if (a.size() != 5 || a[1] != "--target" || a[3] != "--dest") return probe::Fail(usage);
  int32_t target = 0;
  if (!probe::ParseCount(a[2], target)) return probe::Fail(usage);
  if (IsInstrumentTargetType(target))
    return probe::Fail("MPC programs translate here to sample files only; target " + a[2] + " is an instrument");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The disk or partition as list finds it.
  const std::string source = probe::ResolveFamilyItem(asker, a[0], family::kMPC, "MPC").node->Path;
  std::string dest = probe::PcPath(a[4]);
  MakeFolder(dest, true);
  const std::string item = source.substr(source.rfind('\\') == std::string::npos ? 0 : source.rfind('\\') + 1);
  std::vector<std::string> rows;
  const MPCTranslateResult r = TranslateMPCDisk(asker, source, dest, item, [&](const ByteBuffer& image,
                                                                             const std::string& folder,
                                                                             const std::string& name) {
    SampleNameTable table(64, 3);
    table.Set(0, 0, name);
    std::string d = folder;
    int32_t t = target;
    ExtractMPCSamples(asker, image, 1, d, table, t, ExtractOptions::Number(3));
    rows.push_back("program\t" + folder + "\t" + name);
    for (size_t i = 0; i < table.rows(); ++i)
      if (!table.Get(i, 0).empty()) rows.push_back("file\t" + table.Get(i, 0));
    return true;
  });
  if (r.cancelled) return probe::Fail("operation cancelled");
  std::cout << "dest\t" << dest << '\n';
  for (const std::string& row : rows) std::cout << row << '\n';
  for (const std::string& f : r.failures) std::cerr << "velunor-probe: " << probe::OneLine(f) << '\n';
  return r.failures.empty() ? 0 : 2;
}

VELUNOR_PROBE_COMMAND("mpc-read", "PGM|{IMAGE}\\Partition X\\NAME.PGM OUT: MPC program image, records as TSV", MpcRead);
VELUNOR_PROBE_COMMAND("mpc-bulk", "{IMAGE}[\\Partition X] --target CODE --dest DIR: MPC disk samples as files",
                      MpcBulk);

}  // namespace
