// Media subcommands: the properties report of a device or disk image, as the explorer's Properties window
// shows it.
#include <iostream>
#include <string>

#include "devices/blocks.h"
#include "dispatch/device_report.h"
#include "foundation/question.h"
#include "probe.h"

namespace {

// Nothing is printed until the report proves valid, so a refused path leaves standard output
// without half a JSON object.
int Properties(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: properties IMAGE-OR-DEVICE");
  std::string path = a[0];
  // A plain PC file is put into the {IMAGE} form, with PcPath applied inside the braces; other
  // kinds of path go on exactly as typed.
  if (velunor::KindOfBlockPath(path) == velunor::BlockPathKind::PcFile) path = "{" + probe::PcPath(path) + "}";
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  const velunor::DeviceReport r = velunor::BuildDeviceReport(asker, path);
  if (!r.valid) return probe::Fail("no properties report for " + path);
  // A label that is not shown still prints, as an empty string, so the key is present in every
  // report.
  std::cout << "{\"family\":" << r.family << ",\"title\":" << probe::JsonString(r.title)
            << ",\"label\":" << probe::JsonString(r.labelShown ? r.label : std::string()) << ",\"counts\":["
            << r.counts[0] << "," << r.counts[1] << "," << r.counts[2] << "],\"texts\":[";
  // Six texts share one array: 0 to 2 are the count texts, 3 to 5 the size texts, so i = 4 prints
  // sizeTexts[1].
  for (int i = 0; i < 6; ++i)
    std::cout << (i ? "," : "") << probe::JsonString(i < 3 ? r.countTexts[i] : r.sizeTexts[i - 3]);
  std::cout << "],\"fragmentation\":[";
  // With no fragmentation lines the loop prints nothing and the array reads [].
  for (size_t i = 0; i < r.fragmentation.size(); ++i) std::cout << (i ? "," : "") << probe::JsonString(r.fragmentation[i]);
  std::cout << "]}\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("properties",
                      "IMAGE-OR-DEVICE -- the properties report of a sampler disk: JSON {family, title, label, "
                      "counts [used, free, capacity], texts, fragmentation}",
                      Properties);
