// Disk-tool subcommands: the drive format of a sampler family onto an image or device, and the table of
// contents of an audio CD (a drive or a BIN/CUE, NRG or TOC image).
#include <iostream>
#include <optional>
#include <string>

#include "devices/blocks.h"
#include "devices/cdaudio.h"
#include "devices/format.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

namespace {

// Batch answers, with the drive label given on the command line.
class LabelPrompter : public velunor::BatchPrompter {
 public:
  explicit LabelPrompter(std::string label) : label_(std::move(label)) {}
  // Ignores what is asked: each text question gets the label, while the other kinds of question
  // keep their batch answers.
  std::optional<std::string> Input(std::string_view, std::string_view, std::string_view) override { return label_; }

 private:
  std::string label_;
};

// Takes a family by name or directly by its numeric code; -1 stands for neither, which Format
// answers with the usage text.
int32_t FamilyCode(const std::string& name) {
  if (name == "akai") return velunor::family::kAkai;
  if (name == "emu") return velunor::family::kEmu;
  if (name == "emax2") return velunor::family::kEmuEmaxII;
  if (name == "ensoniq") return velunor::family::kEnsoniq;
  if (name == "roland") return velunor::family::kRoland;
  int32_t v = 0;
  return probe::ParseCount(name, v) ? v : -1;
}

int Format(const probe::Args& a) {
  const char* usage = "usage: format IMAGE-OR-DEVICE akai|emu|emax2|ensoniq|roland [--size MB] [--partition MB] [--label TEXT]";
  if (a.size() < 2) return probe::Fail(usage);
  int32_t size = 0, partition = 60;
  std::string label = "VELUNOR";
  for (size_t i = 2; i < a.size(); ++i) {
    // Each option needs a value, so one at the very end of the line is refused here, and a[i + 1]
    // below is in range.
    if (i + 1 >= a.size()) return probe::Fail(usage);
    // The number is parsed as part of the condition: "--size abc" fails here, matches no later
    // branch and ends in the usage message. With "--size 100" at i = 2, the value at 3 is consumed
    // and the loop goes on at 4.
    if (a[i] == "--size" && probe::ParseCount(a[i + 1], size)) ++i;
    else if (a[i] == "--partition" && probe::ParseCount(a[i + 1], partition)) ++i;
    else if (a[i] == "--label") label = a[++i];
    else return probe::Fail(usage);
  }
  const int32_t fam = FamilyCode(a[1]);
  // Must stay ahead of the format call, so that a mistyped family ends the command before anything
  // is written.
  if (fam < 0) return probe::Fail(usage);
  std::string path = a[0];
  // Braces mark a file as a disk image: "disk.img" becomes "{", its absolute path, "}". Paths of
  // the other kinds go on as typed.
  if (velunor::KindOfBlockPath(path) == velunor::BlockPathKind::PcFile) path = "{" + probe::PcPath(path) + "}";
  LabelPrompter prompter(label);
  velunor::PrompterAsker asker(prompter);
  const uint8_t r = velunor::FormatDriveForFamily(asker, path, fam, size, partition, 0,
                                                  velunor::ensoniq::EnsoniqFormatRoutes());
  // The cast matters: a uint8_t would be streamed as a character, not as a number.
  std::cout << "{\"result\":" << int{r} << ",\"blocks\":" << size << ",\"path\":" << probe::JsonString(path)
            << "}\n";
  // Only result 1 counts as success for the exit code; the JSON is printed either way.
  return r == 1 ? 0 : 1;
}

int CdToc(const probe::Args& a) {
  if (a.size() > 1) return probe::Fail("usage: cd-toc [CUE-NRG-TOC-IMAGE-OR-DRIVE]");
  try {
    velunor::cCDRip rip;
    rip.Create(a.empty() ? std::string() : a[0]);
    auto drive = rip.CDDrive(1);
    if (!drive->IsUnitReady()) return probe::Fail("no disc in the drive");
    auto toc = drive->TOC();
    // std::hex stays in force on the stream, so std::dec has to follow the disc id; without it,
    // track 10 below would print as "a". The id is quoted because JSON has no hexadecimal numbers.
    std::cout << "{\"tracks\":" << toc->Count() << ",\"totalSectors\":" << toc->TotalLengthSectors()
              << ",\"totalSeconds\":" << toc->TotalLengthSeconds() << ",\"cddbId\":\"" << std::hex
              << toc->CDDBId() << std::dec << "\",\"query\":" << probe::JsonString(toc->CDDBQuery())
              << ",\"entries\":[";
    // Entries are numbered from 1 up to and including Count(); a count of 0 leaves an empty array.
    for (int32_t i = 1; i <= toc->Count(); ++i) {
      const auto e = toc->Entry(i);
      std::cout << (i > 1 ? "," : "") << "{\"track\":" << e.TrackNumber() << ",\"start\":" << e.StartSector()
                << ",\"end\":" << e.EndSector() << ",\"bytes\":" << e.SizeBytes()
                << ",\"startTime\":" << probe::JsonString(e.FormattedStartTime())
                << ",\"length\":" << probe::JsonString(e.FormattedLength()) << "}";
    }
    std::cout << "]}\n";
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(std::to_string(e.number()) + " " + e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("format",
                      "IMAGE-OR-DEVICE FAMILY [--size MB] [--partition MB] [--label TEXT] -- lays down an empty "
                      "file system of the family (akai, emu, emax2, ensoniq, roland); JSON {result, blocks, path}",
                      Format);
VELUNOR_PROBE_COMMAND("cd-toc",
                      "[CUE-NRG-IMAGE-OR-DRIVE] -- table of contents of an audio CD as JSON (tracks, disc id, "
                      "entries); without an argument the first CD drive",
                      CdToc);
