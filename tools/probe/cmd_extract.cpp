// extract: runs the extractor of a source file and prints one row per sample file written.
// sf2zones: the playable zones of a SoundFont with their resolved generators.
#include <iostream>
#include <sstream>

#include "devices/blocks.h"
#include "directory/cdirectory.h"
#include "directory/item_paths.h"
#include "directory/walk_media.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/giga/soundfont.h"
#include "formats/samplecell/samplecell.h"
#include "samples/samplecell.h"
#include "foundation/paths.h"
#include "foundation/fileedit.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "extract_media.h"
#include "probe.h"
#include "roland/s700/s700_source.h"
#include "samples/extract.h"
#include "samples/fileio.h"

namespace {

// An Ensoniq wavesample (one WAV file, as the window's drop writes it) or a sound file of a Macintosh disk
// (as the Macintosh routes read it): the exit status, or -1 when the item takes the common road.
int MediaSampleRoad(const velunor::ResolvedItem& item, std::string dest, int32_t target) {
  using namespace velunor;
  const CDirectory& node = *item.node;
  const int32_t family = FamilyOfTreePath(node.Path);
  const std::string device = walk::BlockDevice(DevicePartOfPath(node.Path));
  if (family == family::kEnsoniq && node.FileType == walk::kEnsoniqWavesample) {
    MakeFolder(dest, true);
    // The instrument is read by its entry (a name on the medium may hold a "\\"), then its wavesample taken.
    ByteBuffer instrument;
    const ResolvedItem parent{item.parent, nullptr, item.printed};
    if (!item.parent || item.parent->FileType != walk::kEnsoniqInstrument)
      throw Error(err::kInvalidCall, item.printed + " lies in no instrument", "extract");
    probe::ReadEnsoniqNode(parent, instrument);
    if (instrument.size() <= 512) throw Error(err::kBadFormat, "cannot read the instrument of " + item.printed, "extract");
    const ByteBuffer wavesample =
        ensoniq::EnsoniqWavesampleOfInstrument(instrument.Slice(512, int64_t(instrument.size()) - 512), node.Name);
    // Unattended, a WAV file of the same name in the destination is kept; the failure then says so.
    BatchPrompter prompts;
    int32_t written = 0;
    {
      ScopedPrompter scope(prompts);
      written = ensoniq::ConvertEnsoniqWavesampleToWAV(dest, wavesample);
    }
    if (written != 2) {
      for (const std::string& asked : prompts.asked())
        if (IsOverwriteQuestion(asked))
          return probe::Fail("the wavesample " + item.printed + " was not written: " +
                             asked.substr(asked.find(": ") + 2, asked.rfind(" exists") - asked.find(": ") - 2) +
                             " exists and is kept");
      const std::string error = LastReportedError();
      return probe::Fail(error.empty() ? "the wavesample " + item.printed + " was not written" : error);
    }
    std::cout << 0 << '\t' << dest << '\t' << node.Name << '\t' << 0 << '\n';
    return 0;
  }
  if (family != family::kMacHFS) return -1;
  // A sound file of a Macintosh disk, read as the Macintosh routes read it, then written as sample files.
  if (node.FileType == walk::kObjectFolder) throw Error(err::kInvalidCall, item.printed + " is a folder", "extract");
  SampleCellSource s;
  s.device = device;
  s.treePath = node.Name;
  s.startBlock = node.FileLoc;
  std::string name = node.Name;
  ByteBuffer image;
  if (ReadSampleCell(s, image, name) != 2 || image.empty()) {
    const std::string error = LastReportedError();
    return probe::Fail(error.empty() ? "cannot read " + item.printed : error);
  }
  image = SampleCellImageOfLoneSample(image, name);
  MakeFolder(dest, true);
  SampleNameTable table;
  int32_t t = target;
  const int32_t r = ConvertSampleCellSamples(image, 1, dest, table, t);
  for (size_t row = 0; row < table.rows(); ++row)
    if (!table.Get(row, 0).empty())
      std::cout << row << '\t' << table.Get(row, 0) << '\t' << table.Get(row, 1) << '\t' << table.Get(row, 2) << '\n';
  if (r != 2) {
    const std::string error = LastReportedError();
    return probe::Fail(error.empty() ? "nothing was extracted from " + item.printed : error);
  }
  return 0;
}

int Extract(const probe::Args& args) {
  std::string source, dest, bank;
  int32_t target = 198, option = 3, kind = -1;
  int64_t location = 0;
  bool haveOption = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--target") target = std::atoi(next().c_str());
    else if (a == "--dest") dest = next();
    else if (a == "--option") option = std::atoi(next().c_str()), haveOption = true;
    else if (a == "--bank") bank = next();
    else if (a == "--kind") kind = std::atoi(next().c_str());
    else if (a == "--loc") location = std::atoll(next().c_str());
    else if (source.empty()) source = a;
    else return probe::Fail("unexpected argument " + a);
  }
  if (source.empty() || dest.empty())
    return probe::Fail(
        "usage: extract SOURCE --target CODE --dest DIR [--option N] [--bank NAME] [--kind CODE --loc BYTES]");
  dest = probe::PcPath(dest);
  velunor::ByteBuffer image;
  velunor::ExtractSource src{source, nullptr};
  int32_t type = 0;
  // Objects on media that take their own road into sample files: an Ensoniq wavesample, a Macintosh file.
  if (probe::IsMediaPath(source) && !probe::NamesKurzweilFile(source)) {
    try {
      velunor::ResolvedItem item;
      probe::ResolveMediaPath(source, item);
      if (const int32_t r = MediaSampleRoad(item, probe::PcPath(dest), target); r >= 0) return r;
    } catch (const velunor::Error& err) {
      return probe::Fail(err.description());
    }
  }
  // Items on sampler media ("{IMAGE}\Partition A\VOLUME") are read into the image their reader assembles.
  try {
    if (probe::ReadMediaSource(source, image, type)) src.image = &image;
  } catch (const velunor::Error& err) {
    return probe::Fail(err.description());
  }
  if (!src.image) source = probe::PcPath(source), src.path = source;
  // A missing destination folder is made, as a translation makes its own.
  velunor::MakeFolder(dest, true);
  if (!src.image) type = velunor::GetFileType(source);
  // S-700 disks (one object, the first patch unless --kind and --loc name one), S-50/S-550 images and
  // stored object images go through the object image.
  if (!src.image && velunor::roland::IsRolandObjectSource(source)) {
    try {
      velunor::roland::LoadRolandObjectImage(source, kind, location, image);
    } catch (const velunor::Error& err) {
      return probe::Fail(err.description());
    }
    src.image = &image;
    type = 211;
  }
  const velunor::ExtractorEntry* e = velunor::FindExtractor(type);
  if (!e) return probe::Fail("no extractor for " + source + " (file type " + std::to_string(type) + ")");
  velunor::SampleNameTable table(1, 4);
  velunor::ExtractOptions opts = velunor::ExtractOptions::Number(option);
  if (!bank.empty() || (velunor::IsBankSampleTarget(target) && !haveOption)) {
    table.Set(0, 0, bank.empty() ? "Bank" : bank);
    opts = velunor::ExtractOptions::Bank(bank.empty() ? "Bank" : bank);
  }
  int32_t result = 0;
  try {
    result = e->run(src, 1, dest, table, target, opts);
  } catch (const velunor::Error& err) {
    return probe::Fail(err.description());
  }
  for (size_t r = 0; r < table.rows(); ++r) {
    if (table.Get(r, 0).empty()) continue;
    std::cout << r << '\t' << table.Get(r, 0) << '\t' << table.Get(r, 1) << '\t' << table.Get(r, 2) << '\n';
  }
  if (result == velunor::kExtractNothing) {
    const std::string error = velunor::LastReportedError();
    return probe::Fail((error.empty() ? "nothing was extracted from " + source : error) + " (result " +
                       std::to_string(result) + ")");
  }
  std::cerr << "result " << result << '\n';
  return 0;
}

int Sf2Zones(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: sf2zones FILE");
  velunor::ByteBuffer image;
  int64_t data = 0, pdta = 0;
  try {
    velunor::LoadSoundFontHeaders(probe::PcPath(args[0]), image, data, pdta);
    for (const auto& z : velunor::giga::ListSoundFontZones(image)) {
      velunor::giga::SoundFontGenerators g{};
      velunor::giga::ResolveSoundFontZone(image, z.cell, g);
      std::ostringstream o;
      o << "{\"preset\":" << z.preset << ",\"presetName\":" << probe::JsonString(z.presetName)
        << ",\"bank\":" << z.bank << ",\"program\":" << z.program << ",\"instrument\":"
        << probe::JsonString(z.instrumentName) << ",\"sample\":" << z.sampleId << ",\"keys\":[" << z.loKey << ","
        << z.hiKey << "],\"velocities\":[" << z.loVel << "," << z.hiVel << "],\"gens\":[";
      for (size_t i = 0; i < g.size(); ++i) o << (i ? "," : "") << g[i];
      o << "]}\n";
      std::cout << o.str();
    }
  } catch (const velunor::Error& e) {
    return probe::Fail(e.description());
  }
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("extract", "SOURCE --target CODE --dest DIR [--option N] [--bank NAME] [--kind CODE --loc BYTES] "
                                 "-- extracts the samples of a source file (an S-700 disk: the object of kind 60..64 "
                                 "whose record lies at --loc, by default the first patch); one row per file: row, "
                                 "path, name, number", Extract);
VELUNOR_PROBE_COMMAND("sf2zones", "FILE -- the playable zones of a SoundFont with their 59 resolved generators, "
                                  "one JSON object per line", Sf2Zones);
