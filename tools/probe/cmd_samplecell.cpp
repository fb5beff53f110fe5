// mac-index, mac-find, samplecell-read, samplecell-write: the Macintosh disk index, the lookup of a referenced
// sample, and SampleCell images read from disks or PC files and written back out as .ins and .aif files.
#include <filesystem>
#include <iostream>
#include <sstream>

#include "answers.h"
#include "formats/samplecell/mac_index.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "probe.h"
#include "roland/fantom/fantom_card.h"
#include "samples/fileio.h"

using namespace velunor;

namespace {

// Takes "--name VALUE" out of args; "" when absent.
std::string TakeOption(probe::Args& args, const std::string& name) {
  // The loop stops one short of the end, so a name in last place has no value, is not taken and
  // stays among the arguments, where the caller's count check sees it. Only the first match is
  // removed; callers take their options out first, so that the remaining arguments can be read by
  // position.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      std::string v = args[i + 1];
      args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
      return v;
    }
  }
  return {};
}
// Removes the first match only; a second copy of the flag stays behind and counts as a positional
// argument.
bool TakeFlag(probe::Args& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + std::ptrdiff_t(i));
      return true;
    }
  }
  return false;
}

int Index(const probe::Args& in) {
  probe::Args args = in;
  const bool folders = TakeFlag(args, "--folders");
  if (args.size() != 1) return probe::Fail("usage: mac-index IMAGE [--folders]");
  const std::string image = probe::PcPath(args[0]);
  try {
    MacDisk disk;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    // The two index functions report failure differently, one with false and the other with an
    // empty result, so the second is turned into the same yes or no.
    const bool ok = folders ? IndexSampleCellDisk2(asker, image, disk) : !IndexSampleCellDisk(asker, image, disk).empty();
    if (!ok) return probe::Fail(args[0] + ": no HFS volume");
    std::cout << "#key\t" << disk.indexKey << "\n";
    // The rows are read back from the settings section named by disk.indexKey, so the indexing
    // above has to run first.
    for (const auto& [name, value] : ReadSettingsSection(SettingsRoot(), disk.indexKey))
      std::cout << name << "\t" << value << "\n";
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

int Find(const probe::Args& in) {
  probe::Args args = in;
  const std::string answers = TakeOption(args, "--answers");
  const std::string id = TakeOption(args, "--id");
  const std::string folderB = TakeOption(args, "--folder-b");
  // The count is checked after the three options are gone, so they may stand anywhere on the
  // command line.
  if (args.size() != 4) return probe::Fail("usage: mac-find IMAGE TYPE FOLDER NAME [--id N] [--folder-b F] [--answers FILE]");
  probe::CommandPrompter prompter;
  if (!prompter.Load(answers)) return probe::Fail("cannot read " + answers);
  const std::string image = probe::PcPath(args[0]);
  try {
    MacDisk disk;
    PrompterAsker asker(*prompter.chosen);
    if (IndexSampleCellDisk(asker, image, disk).empty()) {
      return probe::Fail(args[0] + ": no HFS volume");
    }
    MacSampleQuery q;
    q.type = args[1];
    q.folderA = args[2];
    q.folderB = folderB;
    q.sample = args[3];
    q.instrument = args[3];
    // Text that is no number, or one too large, makes stoll throw a standard exception, which the
    // handler at the end reports.
    q.identifier = id.empty() ? 0 : std::stoll(id);
    int32_t choice = InitialMacSampleChoice();
    // Both q and choice are printed after the search, so the output shows their state once it has
    // run and not only what was passed in.
    const int64_t result = FindIndexedMacSample(asker, disk, q, choice);
    std::ostringstream o;
    o << "{\"result\":" << result << ",\"type\":" << probe::JsonString(q.type) << ",\"choice\":" << choice;
    // The positions of the data and resource forks are printed only for results above 1. Lower
    // results still print JSON and exit with 0, so a caller has to look at result.
    if (result > 1)
      o << ",\"dataBlock\":" << q.found.data.FirstBlock(disk.volume) << ",\"dataLength\":" << q.found.data.length
        << ",\"resourceBlock\":" << q.found.resource.FirstBlock(disk.volume)
        << ",\"resourceLength\":" << q.found.resource.length;
    o << ",\"asked\":" << prompter.AskedJson() << "}\n";
    std::cout << o.str();
    return 0;
  } catch (const std::exception& e) {
    return probe::Fail(args[0] + ": " + e.what());
  }
}

// The objects of an image: its head's name, then each dfID with the size of the object behind it.
std::string ImageJson(const ByteBuffer& image) {
  std::ostringstream o;
  o << "\"size\":" << image.size() << ",\"objects\":[";
  // The first chunk starts at byte 512 with a 4-byte type and a 4-byte size, and the walk begins
  // right behind its body: a size of 100 gives 512 + 100 + 8 = 620. An image too short to hold
  // that size starts at 0, where an empty one ends the loop at once.
  int64_t at = image.Contains(516, 4) ? 512 + int64_t(GetDWordBE(image, 516)) + 8 : 0;
  bool first = true;
  while (image.Contains(at, 8) && image.Slice(at, 4).ToString() == "dfID") {
    const SampleCellFileID id = ReadSampleCellFileID(image, at);
    // Both the dfID and its object have an 8-byte header ahead of a body whose size the header
    // gives. A dfID at 620 with size 60 puts the object at 688; if that has size 200, the next
    // dfID is expected at 896.
    const int64_t object = at + 8 + int64_t(GetDWordBE(image, at + 4));
    // A dfID with no complete object header behind it ends the list and is not printed itself.
    if (!image.Contains(object, 8)) break;
    const int64_t size = int64_t(GetDWordBE(image, object + 4));
    o << (first ? "" : ",") << "{\"type\":" << probe::JsonString(id.type) << ",\"id\":" << id.identifier
      << ",\"name\":" << probe::JsonString(id.name) << ",\"at\":" << object << ",\"size\":" << size << "}";
    first = false;
    at = object + 8 + size;
  }
  o << "]";
  // The result is a run of members without outer braces, which Read sets between its own.
  return o.str();
}

int Read(const probe::Args& in) {
  probe::Args args = in;
  const std::string out = TakeOption(args, "--out");
  const std::string answers = TakeOption(args, "--answers");
  if (out.empty() || args.empty() || args.size() > 2)
    return probe::Fail("usage: samplecell-read FILE | IMAGE BLOCK --out IMG [--answers FILE]");
  probe::CommandPrompter prompter;
  if (!prompter.Load(answers)) return probe::Fail("cannot read " + answers);
  SampleCellSource s;
  std::string name;
  // One argument names a file on the PC, whose stem serves as the first name. Two name a disk
  // image and a start block; the name then starts out empty, and treePath keeps the image argument
  // as typed while device gets the converted path.
  if (args.size() == 1) {
    s.pcPath = probe::PcPath(args[0]);
    name = std::filesystem::path(s.pcPath).stem().string();
  } else {
    int32_t block = 0;
    if (!probe::ParseCount(args[1], block)) return probe::Fail("bad block " + args[1]);
    s.device = probe::PcPath(args[0]);
    s.startBlock = block;
    s.treePath = args[0];
  }
  ByteBuffer image;
  PrompterAsker asker(*prompter.chosen);
  const int32_t status = ReadSampleCell(asker, s, image, name);
  // Status 2 is the only success, and only then is the output file replaced. The JSON is printed
  // for any status, so the questions asked can be seen even when the command then fails.
  if (status == 2) sfio::ReplaceFile(probe::PcPath(out), image.span());
  std::cout << "{\"status\":" << status << ",\"name\":" << probe::JsonString(name) << "," << ImageJson(image)
            << ",\"asked\":" << prompter.AskedJson() << "}\n";
  return status == 2 ? 0 : probe::Fail("the SampleCell object was not read");
}

int Write(const probe::Args& args) {
  if (args.size() != 2) return probe::Fail("usage: samplecell-write IMG DEST");
  try {
    ByteBuffer image = sfio::LoadWhole(probe::PcPath(args[0]));
    BatchPrompter batch;
    PrompterAsker asker(batch);
    const int32_t status = WriteSampleCellFiles(asker, probe::PcPath(args[1]), image);
    std::cout << "{\"status\":" << status << "}\n";
    // As in Read, 2 is the only status that counts as success; the status line is printed before
    // the exit code is decided.
    return status == 2 ? 0 : probe::Fail("nothing was written");
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

// The samples of an instrument image written by its file list; prints a row per table entry (row, file,
// name, number).
int FileList(const probe::Args& in) {
  probe::Args args = in;
  const std::string target = TakeOption(args, "--target"), options = TakeOption(args, "--options");
  const std::string beside = TakeOption(args, "--beside");
  if (args.size() != 2) return probe::Fail("usage: samplecell-filelist IMG DEST [--target T] [--options N] [--beside FOLDER]");
  // These defaults hold when the options are absent; ParseCount runs only on text that was given,
  // so an empty option is not an error.
  int32_t t = ft::kWav, o = 0;
  if (!target.empty() && !probe::ParseCount(target, t)) return probe::Fail("bad target " + target);
  if (!options.empty() && !probe::ParseCount(options, o)) return probe::Fail("bad options " + options);
  try {
    const ByteBuffer image = sfio::LoadWhole(probe::PcPath(args[0]));
    SampleNameTable table;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    const int32_t r = SampleCellToWAV(asker, image, 1, probe::PcPath(args[1]), table, t,
                                      ExtractOptions::Number(o, roland::FantomNumbering()),
                                      beside.empty() ? std::string() : probe::PcPath(beside));
    // The table is printed before the result is tested, so rows filled before a failure still
    // appear.
    for (size_t row : table.FilledRows()) {
      const SampleEntry& e = table.Entry(row);
      std::cout << row << '\t' << e.path << '\t' << e.name << '\t' << e.numberText << '\n';
    }
    if (r != 2) {
      // The last error reported is preferred to the general message because it can name the cause.
      const std::string error = LastReportedError();
      return probe::Fail(error.empty() ? "nothing was written from " + args[0] : error);
    }
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("samplecell-filelist", "IMG DEST [--target T] [--options N] [--beside FOLDER] -- write an "
                      "instrument image's samples by its file list (TSV: row, file, name, number)", FileList);
VELUNOR_PROBE_COMMAND("mac-index", "IMAGE [--folders] -- index a Macintosh volume, print its index as TSV", Index);
VELUNOR_PROBE_COMMAND("mac-find", "IMAGE TYPE FOLDER NAME [--id N] [--folder-b F] [--answers FILE] -- look up a sample "
                      "through the disk index (JSON)", Find);
VELUNOR_PROBE_COMMAND("samplecell-read", "FILE | IMAGE BLOCK --out IMG [--answers FILE] -- read a SampleCell object "
                      "into an image (JSON)", Read);
VELUNOR_PROBE_COMMAND("samplecell-write", "IMG DEST -- write an image's instruments as .ins and .aif files", Write);
