// extract: runs the extractor of a source file and prints one row per sample file written.
// sf2zones: the playable zones of a SoundFont with their resolved generators.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "devices/blocks.h"
#include "directory/cdirectory.h"
#include "directory/item_paths.h"
#include "directory/walk_media.h"
#include "extract_media.h"
#include "formats/akai/synclavier.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/samplecell/samplecell.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"
#include "roland/fantom/fantom_card.h"
#include "roland/s700/s700_source.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "samples/samplecell.h"

namespace {

// An Ensoniq wavesample (one WAV file, as the window's drop writes it) or a sound file of a Macintosh disk
// (as the Macintosh routes read it): the exit status, or -1 when the item takes the common road.

int MediaSampleRoad(velunor::Asker& asker, const velunor::ResolvedItem& item, std::string dest, int32_t target) {
  using namespace velunor;
  const CDirectory& node = *item.node;
  const int32_t family = FamilyOfTreePath(asker, node.Path);
  const std::string device = walk::BlockDevice(DevicePartOfPath(node.Path));
  if (family == family::kEnsoniq && node.FileType == walk::kEnsoniqWavesample) {
    MakeFolder(dest, true);
    // The instrument is read by its entry (a name on the medium may hold a "\\"), then its wavesample taken.
    ByteBuffer instrument;
    const ResolvedItem parent{item.parent, nullptr, item.printed};
    if (!item.parent || item.parent->FileType != walk::kEnsoniqInstrument)
      throw Error(err::kInvalidCall, item.printed + " lies in no instrument", "extract");
    probe::ReadEnsoniqNode(asker, parent, instrument);
    if (instrument.size() <= 512) throw Error(err::kBadFormat, "cannot read the instrument of " + item.printed, "extract");
    const ByteBuffer wavesample =
        ensoniq::EnsoniqWavesampleOfInstrument(asker, instrument.Slice(512, int64_t(instrument.size()) - 512),
                                               node.Name);
    // Unattended, a WAV file of the same name in the destination is kept; the failure then says so.
    BatchPrompter prompts;
    int32_t written = 0;
    {
      PrompterAsker wavAsker(prompts);
      written = ensoniq::ConvertEnsoniqWavesampleToWAV(wavAsker, dest, wavesample);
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
  if (family == family::kSynclavier && node.FileType == ft::kSynclavierSample) {
    // A sound file of a Synclavier disk, found by its name and first block as the listing placed it.
    MakeFolder(dest, true);
    const akai::SynclavierResult r = akai::ExtractSynclavierSound(asker, DevicePartOfPath(node.Path), dest,
                                                                  node.Name, node.FileLoc, target);
    if (!r.failures.empty()) return probe::Fail(r.failures.front());
    if (r.files.empty()) return probe::Fail("the sound file " + item.printed + " holds no sample data");
    std::cout << 0 << '\t' << r.files.front() << '\t' << node.Name << '\t' << 0 << '\n';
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
  if (ReadSampleCell(asker, s, image, name) != 2 || image.empty()) {
    const std::string error = LastReportedError();
    return probe::Fail(error.empty() ? "cannot read " + item.printed : error);
  }
  image = SampleCellImageOfLoneSample(image, name);
  MakeFolder(dest, true);
  SampleNameTable table;
  int32_t t = target;
  const int32_t r = ConvertSampleCellSamples(asker, image, 1, dest, table, t);
  for (size_t row : table.FilledRows()) {
    const SampleEntry& e = table.Entry(row);
    std::cout << row << '\t' << e.path << '\t' << e.name << '\t' << e.numberText << '\n';
  }
  if (r != 2) {
    const std::string error = LastReportedError();
    return probe::Fail(error.empty() ? "nothing was extracted from " + item.printed : error);
  }
  return 0;
}

// The printed path of the node a printed path was listed under: the text before its last separator (a
// doubled "\\" is part of a name); "" when there is none.
std::string PrintedParent(const std::string& printed) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] != '\\') continue;
    if (i + 1 < printed.size() && printed[i + 1] == '\\') {
      ++i;
      continue;
    }
    last = i;
  }
  return last == std::string::npos ? std::string() : printed.substr(0, last);
}

// One sample of an E-mu bank or of a Kurzweil file, picked off a disk: its container (the bank, through a
// preset it is listed under, or the file) is read as its reader assembles it and extracted into a private
// folder in the destination; the files of the one sample are then moved into the destination (a file of
// the same name there is the user's and is kept, and the extraction fails saying so). The exit status, or
// -1 when the item is no such sample.
int LoneSampleRoad(velunor::Asker& asker, const velunor::ResolvedItem& item, std::string dest, int32_t target) {
  using namespace velunor;
  namespace fs = std::filesystem;
  const CDirectory& node = *item.node;
  const int32_t family = FamilyOfTreePath(asker, node.Path);
  const bool emu = node.FileType == walk::kEmuSample && family == family::kEmu;
  if (!emu && node.FileType != ft::kKurzweilSample) return -1;
  // The container: the nearest node up the printed path that is a bank or a Kurzweil file.
  ResolvedItem container;
  for (std::string up = PrintedParent(item.printed); !up.empty(); up = PrintedParent(up)) {
    container = ResolveItemPath(asker, up);
    const int32_t t = container.node->FileType;
    if (emu ? t == walk::kEmuEosBank || t == walk::kEmuE3Bank : t == ft::kKurzweilKrz) break;
    container = ResolvedItem{};
  }
  if (!container.node) throw Error(err::kInvalidCall, item.printed + " lies in no bank or file", "extract");
  ByteBuffer image;
  int32_t type = 0;
  if (emu) {
    int32_t kind = 0;
    if (const std::string why = probe::ReadEmuNode(asker, container, image, kind); !why.empty())
      throw Error(err::kBadFormat, why, "extract");
    type = FileTypeForExtension(kind == walk::kEmuEosBank ? ".eos" : ".esi");
  } else {
    int32_t dir = 0;
    if (!probe::ReadKurzweilItem(asker, container.printed, image, dir))
      throw Error(err::kInvalidCall, container.printed + " is no Kurzweil file", "extract");
    type = FileTypeForExtension(".krz");
  }
  const ExtractorEntry* e = FindExtractor(type);
  if (!e) return probe::Fail("no extractor for " + container.printed);
  MakeFolder(dest, true);
  std::string scratch = (fs::path(dest) / ".velunor-sample-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return probe::Fail("cannot make a folder in " + dest);
  struct Remove {
    std::string folder;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } remove{scratch};
  SampleNameTable table(1, 4);
  ExtractOptions opts = ExtractOptions::Number(3);
  if (IsBankSampleTarget(target)) {
    table.Set(0, 0, "Bank");
    opts = ExtractOptions::Bank("Bank");
  }
  std::string folder = scratch;
  int32_t t = target;
  const ExtractSource src{container.printed, &image};
  const int32_t result = e->run(asker, src, 1, folder, table, t, opts);
  // The sample's rows: the one of its name, and the right half of a stereo sample written as two files.
  std::vector<size_t> rows;
  for (size_t r = 0; r < table.rows(); ++r)
    if (!table.Get(r, 0).empty() && table.Get(r, 1) == node.Name && rows.empty()) {
      rows.push_back(r);
      if (r + 1000 < table.rows() && !table.Get(r + 1000, 0).empty()) rows.push_back(r + 1000);
    }
  if (rows.empty()) {
    const std::string error = LastReportedError();
    return probe::Fail(error.empty() || result == kExtractWritten ? "the sample " + item.printed + " was not extracted"
                                                                  : error);
  }
  std::vector<std::pair<std::string, std::string>> moves;
  for (size_t r : rows) {
    const fs::path from = table.Get(r, 0);
    const fs::path to = fs::path(dest) / from.filename();
    if (fs::exists(to)) return probe::Fail("the sample " + item.printed + " was not written: " + to.string() + " exists and is kept");
    moves.emplace_back(from.string(), to.string());
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // Put in place without replacing: a file that appeared since the look above is kept as well.
    try {
      PutNewFileInPlace(moves[i].first, moves[i].second, "extract");
    } catch (const Error& e) {
      if (e.number() == err::kFileExists)
        return probe::Fail("the sample " + item.printed + " was not written: " + moves[i].second + " exists and is kept");
      return probe::Fail("cannot write " + moves[i].second + ": " + e.description());
    }
    std::cout << rows[i] << '\t' << moves[i].second << '\t' << table.Get(rows[i], 1) << '\t' << i << '\n';
  }
  return 0;
}

int Extract(const probe::Args& args) {
  std::string source, dest, bank;
  int32_t target = velunor::ft::kWav, option = 3, kind = -1;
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
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  velunor::ByteBuffer image;
  velunor::ExtractSource src{source, nullptr};
  int32_t type = 0;
  // Objects on media that take their own road into sample files: an Ensoniq wavesample, a Macintosh file.
  if (probe::IsMediaPath(source) && !probe::NamesKurzweilFile(source)) {
    try {
      velunor::ResolvedItem item;
      probe::ResolveMediaPath(asker, source, item);
      if (const int32_t r = MediaSampleRoad(asker, item, probe::PcPath(dest), target); r >= 0) return r;
      if (const int32_t r = LoneSampleRoad(asker, item, probe::PcPath(dest), target); r >= 0) return r;
    } catch (const velunor::Error& err) {
      return probe::Fail(err.description());
    }
  }
  // A sample of a Kurzweil file on a disk the detection recognises, as list prints it.
  if (probe::IsMediaPath(source) && probe::NamesKurzweilFile(source)) {
    velunor::ResolvedItem item;
    bool found = false;
    try {
      found = probe::ResolveMediaPath(asker, source, item);
    } catch (const velunor::Error&) {
      // Not a path the tree shows: the Kurzweil reader takes it by its names below.
    }
    try {
      if (const int32_t r = found ? LoneSampleRoad(asker, item, probe::PcPath(dest), target) : -1; r >= 0) return r;
    } catch (const velunor::Error& err) {
      return probe::Fail(err.description());
    }
  }
  // Items on sampler media ("{IMAGE}\Partition A\VOLUME") are read into the image their reader assembles.
  try {
    if (probe::ReadMediaSource(asker, source, image, type)) src.image = &image;
  } catch (const velunor::Error& err) {
    return probe::Fail(err.description());
  }
  if (!src.image) source = probe::PcPath(source), src.path = source;
  // A missing destination folder is made, as a translation makes its own.
  velunor::MakeFolder(dest, true);
  if (!src.image) type = velunor::GetFileType(source);
  // S-700 disks (one object, the first patch unless --kind and --loc name one), S-50/S-550 images and
  // stored object images go through the object image.
  if (!src.image && velunor::roland::IsRolandObjectSource(asker, source)) {
    try {
      velunor::roland::LoadRolandObjectImage(asker, source, kind, location, image);
    } catch (const velunor::Error& err) {
      return probe::Fail(err.description());
    }
    src.image = &image;
    type = velunor::ft::kRolandImage;
  }
  const velunor::ExtractorEntry* e = velunor::FindExtractor(type);
  if (!e) return probe::Fail("no extractor for " + source + " (file type " + std::to_string(type) + ")");
  velunor::SampleNameTable table(1, 4);
  // A Fantom option numbers new files above those the card's .svd names, as a translation does.
  velunor::ExtractOptions opts = velunor::ExtractOptions::Number(option, velunor::roland::FantomNumbering());
  if (!bank.empty() || (velunor::IsBankSampleTarget(target) && !haveOption)) {
    table.Set(0, 0, bank.empty() ? "Bank" : bank);
    opts = velunor::ExtractOptions::Bank(bank.empty() ? "Bank" : bank, velunor::roland::FantomNumbering());
  }
  int32_t result = 0;
  try {
    result = e->run(asker, src, 1, dest, table, target, opts);
  } catch (const velunor::Error& err) {
    return probe::Fail(err.description());
  }
  for (size_t r : table.FilledRows()) {
    const velunor::SampleEntry& e = table.Entry(r);
    std::cout << r << '\t' << e.path << '\t' << e.name << '\t' << e.numberText << '\n';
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
