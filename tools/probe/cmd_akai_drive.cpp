// akai-scan, akai-rebuild: the Akai drive log, strip and rebuild.
#include <iostream>

#include "formats/akai/drivelog.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/extract.h"
#include "probe.h"

namespace {

using namespace velunor;
using namespace velunor::akai;

// Damage that the scan or rebuild stepped over: one stderr line each, and the exit 2.
int Finish(const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::cerr << "velunor-probe: " << probe::OneLine(p) << '\n';
  return problems.empty() ? 0 : 2;
}

// akai-scan IMAGE --log DIR [--samples none|headers|whole]: writes DIR/Akai Drive.txt and a fresh record
// folder in DIR; prints "records FOLDER", "text FILE" and "record NAME" rows.
// akai-scan IMAGE --strip: strips the drive in place; prints "stripped BYTES".
int AkaiScan(const probe::Args& a) {
  const char* usage = "usage: akai-scan IMAGE --log DIR [--samples none|headers|whole] | --strip";
  if (a.size() < 2) return probe::Fail(usage);
  AkaiScanRequest req;
  std::string dir;
  bool haveMode = false;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--log" && i + 1 < a.size()) {
      req.mode = AkaiScanMode::kLog;
      dir = probe::PcPath(a[++i]);
      haveMode = true;
    } else if (a[i] == "--strip") {
      req.mode = AkaiScanMode::kStrip;
      req.stripConfirmed = true;  // the command line is the confirmation
      haveMode = true;
    } else if (a[i] == "--samples" && i + 1 < a.size()) {
      const std::string s = a[++i];
      if (s == "none") req.samples = AkaiSampleRecords::kNone;
      else if (s == "headers") req.samples = AkaiSampleRecords::kHeaders;
      else if (s == "whole") req.samples = AkaiSampleRecords::kWhole;
      else return probe::Fail(usage);
    } else {
      return probe::Fail(usage);
    }
  }
  if (!haveMode) return probe::Fail(usage);
  req.recordParent = dir;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const AkaiScanResult r = ScanAkaiDrive(asker, probe::PcPath(a[0]), req);
  if (r.cancelled) return probe::Fail("operation cancelled");
  if (req.mode == AkaiScanMode::kLog) {
    const std::string text = SafeChildPath(dir, "Akai Drive.txt");
    if (!SaveTextFile(asker, text, r.logText)) return probe::Fail("cannot write " + text);
    std::cout << "records\t" << r.recordFolder << "\ntext\t" << text << '\n';
    for (const std::string& n : r.records) std::cout << "record\t" << n << '\n';
  } else {
    std::cout << "stripped\t" << r.bytesStripped << '\n';
  }
  return Finish(r.problems);
}

// akai-rebuild RECORDS OUT.img [--samples DIR]: prints "image PATH", "discrepancies N", and "log LINE" /
// "warning TEXT" rows.
int AkaiRebuild(const probe::Args& a) {
  const char* usage = "usage: akai-rebuild RECORDS OUT.img [--samples DIR]";
  if (a.size() != 2 && !(a.size() == 4 && a[2] == "--samples")) return probe::Fail(usage);
  AkaiRebuildRequest req;
  req.recordFolder = probe::PcPath(a[0]);
  req.imagePath = probe::PcPath(a[1]);
  if (a.size() == 4) req.samplesFolder = probe::PcPath(a[3]);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const AkaiRebuildResult r = RebuildAkaiDrive(asker, req);
  if (r.cancelled) return probe::Fail("operation cancelled");
  std::cout << "image\t" << r.imagePath << "\ndiscrepancies\t" << r.discrepancies << '\n';
  for (const std::string& l : r.logLines) std::cout << "log\t" << l << '\n';
  for (const std::string& w : r.warnings) std::cout << "warning\t" << w << '\n';
  return Finish(r.problems);
}

VELUNOR_PROBE_COMMAND("akai-scan", "IMAGE --log DIR [--samples none|headers|whole] | --strip: Akai drive log or strip",
                      AkaiScan);
VELUNOR_PROBE_COMMAND("akai-rebuild", "RECORDS OUT.img [--samples DIR]: Akai drive image from record files",
                      AkaiRebuild);

}  // namespace
