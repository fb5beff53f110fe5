// velunor-probe translate SOURCE... --target CODE --dest DIR [--answers FILE] [--trace FILE] [--location N]
// Runs the source's translation driver headless (several sources form the drop's selection; the first is
// the item dropped; --location picks the instrument at that file position): the batch prompter by default,
// or a scripted prompter
// filled from the answers file (answers.h). With
// --trace every call that reaches the output object is written to FILE as JSON lines. Prints one JSON line
// with the driver's result and the questions asked. Exits 0 when something was written and nothing failed
// (a message that names parts left out is repeated on stderr), else non-zero with one line on stderr.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "converters/sf2_ensoniq.h"
#include "answers.h"
#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/ensoniq_esi.h"
#include "converters/krz_eos.h"
#include "devices/blocks.h"
#include "devices/detect.h"
#include "directory/item_paths.h"
#include "directory/walk_media.h"
#include "dispatch/bulk.h"
#include "dispatch/hwroutes.h"
#include "dispatch/pcroutes.h"
#include "extract_media.h"
#include "formats/akai/mpc_read.h"
#include "formats/emu/eos_bank.h"
#include "formats/emu/esi_make.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"
#include "roland/s700/s700_layout.h"
#include "roland/s700/s700_listing.h"
#include "roland/s700/s700_source.h"
#include "translate/driver_frame.h"
#include "samples/layer_options.h"
#include "translate/drivers.h"
#include "translate/fileload.h"
#include "zones/driver_output.h"

using namespace velunor;

namespace {

// An EOS bank into a samples-only Kurzweil file in the destination folder, named after the bank.
int32_t EosToKurzweilFile(Asker& asker, const std::string& source, const std::string& destFolder) {
  ByteBuffer bank;
  if (LoadFile(probe::LoadsAsker(), source, bank) != 0 || bank.empty()) return 1;
  std::string folder = destFolder, extension = ".krz";
  int32_t type = ft::kEosFile;
  const std::string out =
      FileArrayProcess(asker, folder, bank, type, extension, std::filesystem::path(source).stem().string());
  if (out.empty()) return 1;
  return kurzweil::EOStoKurzweil(asker, source, bank, out, true);
}

// An Ensoniq instrument: an .efe/.efa file, or "{IMAGE}\\path" of an instrument on an Ensoniq medium.
void LoadEnsoniqInstrument(Asker& asker, const std::string& source, ByteBuffer& image) {
  const size_t close = source.find("}\\");
  if (source.starts_with("{") && close != std::string::npos) {
    const std::string device = "{" + probe::PcPath(source.substr(1, close - 1)) + "}\\";
    const std::string item = source.substr(close + 2);
    ensoniq::EnsoniqVolume volume(asker, device);
    const ensoniq::EnsoniqEntry e = volume.Resolve(item);
    int32_t block = 0, size = 0, contiguous = 0;
    if (ensoniq::ReadEnsoniq(asker, device, "", image, item, block, e.type, ensoniq::kLoopsKeep, size, contiguous,
                             e.name) != 2 ||
        image.empty())
      throw Error(err::kFileNotFound, "cannot read the instrument " + source, "translate");
    return;
  }
  if (LoadFile(probe::LoadsAsker(), source, image) != 0 || image.empty())
    throw Error(err::kFileNotFound, "cannot read " + source, "translate");
}

// What the destination holds, to tell afterwards whether the run wrote anything: every file below a
// folder (path, size, modification time), the files beside a file destination, or the image of a medium
// path. A device path or a missing destination gives an empty picture.
using DestFiles = std::map<std::string, std::pair<uintmax_t, int64_t>>;

// Walks the destination's files; visit(path) returns false to stop the walk.
void ForDestinationFiles(const std::string& dest, const std::function<bool(const std::filesystem::path&)>& visit) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (dest.starts_with("{")) {
    const size_t close = dest.find('}');
    if (close != std::string::npos) visit(dest.substr(1, close - 1));
  } else if (IsDevicePath(dest)) {
    return;
  } else if (fs::is_directory(dest, ec)) {
    for (fs::recursive_directory_iterator it(dest, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && !visit(it->path())) return;
  } else if (fs::exists(dest, ec)) {
    for (fs::directory_iterator it(fs::path(dest).parent_path(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && !visit(it->path())) return;
  }
}

bool FileFacts(const std::filesystem::path& p, std::pair<uintmax_t, int64_t>& facts) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return false;
  const auto time = std::filesystem::last_write_time(p, ec);
  if (ec) return false;
  facts = {size, static_cast<int64_t>(time.time_since_epoch().count())};
  return true;
}

DestFiles DestinationPicture(const std::string& dest) {
  DestFiles picture;
  ForDestinationFiles(dest, [&](const std::filesystem::path& p) {
    if (std::pair<uintmax_t, int64_t> f; FileFacts(p, f)) picture[p.string()] = f;
    return true;
  });
  return picture;
}

// True when a file was made, changed or removed since the picture; stops at the first new file, so a run
// that wrote many looks at one of them.
bool DestinationChanged(const std::string& dest, const DestFiles& before) {
  bool changed = false;
  size_t seen = 0;
  ForDestinationFiles(dest, [&](const std::filesystem::path& p) {
    const auto it = before.find(p.string());
    std::pair<uintmax_t, int64_t> f;
    if (it == before.end() || !FileFacts(p, f) || f != it->second) changed = true;
    ++seen;
    return !changed;
  });
  return changed || seen != before.size();
}

bool ContainsNoCase(std::string text, std::string part) {
  for (auto* s : {&text, &part})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find(part) != std::string::npos;
}

// The disk or a category of a Synclavier disk through the dispatcher's route (sample targets only), with the
// prompter of the answers file (the batch one, which keeps files already there, by default).
int SynclavierTranslate(const ResolvedItem& item, int32_t target, std::string dest, const std::string& answers) {
  const CDirectory& node = *item.node;
  if (item.parent && node.FileType != ft::kSynclavierCategory)
    return probe::Fail("no translation driver for " + item.printed + " (an object of type " +
                       std::to_string(node.FileType) + ")");
  if (IsDevicePath(dest)) return probe::Fail("a Synclavier disk translates only into a folder of this machine");
  dest = probe::PcPath(dest);
  MakeFolder(dest, true);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  const auto destBefore = DestinationPicture(dest);
  PrompterAsker asker(*prompts.chosen);
  dispatch::HardwareRoute r(asker);
  const std::string device = DevicePartOfPath(node.Path);
  r.sourceFamily = family::kSynclavier;
  r.destFamily = 1;
  r.sourceDir = node;
  r.itemKind = item.parent ? ft::kSynclavierCategory : 0;
  r.itemText = item.parent ? node.Name : std::string();
  r.sourcePath = device + "\\" + r.itemText;
  r.deviceText = device;
  r.destPath = dest;
  r.singleItem = true;
  uint8_t code = 0;
  try {
    code = dispatch::SmallSourceRoute(r, {target});
  } catch (const dispatch::RouteNotSupported&) {
    return probe::Fail("a Synclavier disk translates only into sample files, not type " + std::to_string(target));
  } catch (const Cancelled&) {
    code = 1;
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  std::cout << "{\"result\":" << int(code) << ",\"asked\":" << prompts.AskedJson() << "}\n";
  std::cout.flush();
  if (code != 2) {
    const std::string error = LastReportedError();
    return probe::Fail(!error.empty()                ? error
                       : !prompts.asked().empty()    ? probe::OneLine(prompts.asked().back())
                                                     : "some sound files were not written (the log names them)");
  }
  // Every file was there already and kept: say so, as the last question asked.
  if (!DestinationChanged(dest, destBefore))
    return probe::Fail(prompts.asked().empty() ? "nothing was written to " + dest
                                               : "nothing was written: " + probe::OneLine(prompts.asked().back()) + " No");
  return 0;
}

// One translate run: what its arguments ask for, and what resolving and reading the source found.
struct TranslateRun {
  std::string source, dest, answers, trace;
  int32_t target = ft::kFantom;
  int64_t instrumentLocation = 0;     // --location: the file position of one instrument (list --detail)
  std::vector<std::string> sources;  // several SOURCEs form one selection
  bool onMedium = false;
  // An item on media, found as the tree finds it, and the family that picks its route.
  ResolvedItem mediaItem;
  int32_t mediaFamily = 0;
  ByteBuffer akaiVolume;  // an Akai volume read from a disk or image
  ByteBuffer media;       // a Kurzweil file or program read from a disk image
  bool onMedia = false;
};

// What the driver left behind: its output object (kept until the run ends), its result, and the exit
// status when it stopped with a failure of its own.
struct DriverCall {
  DriverServices services;  // the program's, with the trace's wrap when --trace is given
  std::unique_ptr<OutputObject> out;
  std::string destPath;
  int32_t result = 0;
  std::optional<int> exit;
};

// Ends the driver road with an exit status; true, as the source was handled.
bool StopWith(DriverCall& call, int exit) {
  call.exit = exit;
  return true;
}

void ParseTranslateArgs(const probe::Args& args, TranslateRun& run) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--target") run.target = std::stoi(next());
    else if (a == "--dest") run.dest = next();
    else if (a == "--answers") run.answers = next();
    else if (a == "--trace") run.trace = next();
    else if (a == "--location") run.instrumentLocation = std::stoll(next());
    else run.sources.push_back(a);
  }
  if (!run.sources.empty()) run.source = run.sources.front();
}

// Finds an item on media (a path that names nothing ends here, and the item's family alone picks its
// route) and a Synclavier disk or category, which takes the dispatcher's Synclavier route. A value is the
// exit status of a run that ends here.
std::optional<int> ResolveTranslateSource(Asker& asker, TranslateRun& run) {
  if (run.onMedium) {
    if (probe::NamesKurzweilFile(run.source)) {
      // Kurzweil files on FAT disks are found by their names (the Kurzweil reader below).
      run.mediaFamily = family::kKurzweil;
    } else {
      try {
        probe::ResolveMediaPath(asker, run.source, run.mediaItem);
      } catch (const Error& e) {
        return probe::Fail(e.description());
      }
      run.mediaFamily = FamilyOfTreePath(asker, run.mediaItem.node->Path);
    }
    run.source = probe::BracedPath(run.source);
  }
  // A Synclavier disk (bare or braced) or one of its categories: the dispatcher's Synclavier route.
  if (!run.onMedium) {
    // "IMAGE" or "IMAGE\\CATEGORY" with the image given bare.
    const std::string file = run.source.substr(0, run.source.find('\\'));
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
      if (const DirectoryPtr root = ItemRootNode(asker, file); root && root->FileType == family::kSynclavier) {
        try {
          run.mediaItem = ResolveItemPath(asker, run.source);
        } catch (const Error& e) {
          return probe::Fail(e.description());
        }
        run.mediaFamily = family::kSynclavier;
      }
    }
  }
  if (run.mediaFamily == family::kSynclavier) return SynclavierTranslate(run.mediaItem, run.target, run.dest, run.answers);
  return std::nullopt;
}

// An Akai volume on a disk or image ("{IMAGE}\\Partition A\\VOLUME"): read first, as the dispatcher does;
// into an ESi bank or Ensoniq instruments it is converted here. A value is the exit status of a run that
// ends here.
std::optional<int> ReadAkaiVolumeSource(Asker& asker, TranslateRun& run) {
  const bool akaiMedium = run.onMedium && run.mediaFamily == family::kAkai;
  if (akaiMedium && run.target != ft::kEsiBank && run.target != ft::kEnsoniqEfe) {
    int32_t type = 0;
    try {
      if (!probe::ReadMediaSource(asker, run.source, run.akaiVolume, type) ||
          (type != ft::kAkaiS1000Image && type != ft::kAkaiS3000Image))
        run.akaiVolume.clear();
    } catch (const Error& e) {
      // The Akai reader's own reason (a damaged disk, a partition named): no other family's road.
      return probe::Fail(e.description());
    }
  }
  // An Akai volume on a disk or image into an ESi bank or Ensoniq instruments.
  if (akaiMedium && (run.target == ft::kEsiBank || run.target == ft::kEnsoniqEfe)) {
    ByteBuffer volume;
    int32_t type = 0;
    bool akai = false;
    try {
      akai = probe::ReadMediaSource(asker, run.source, volume, type) &&
             (type == ft::kAkaiS1000Image || type == ft::kAkaiS3000Image);
    } catch (const Error& e) {
      return probe::Fail(e.description());
    }
    if (akai) {
      if (!IsDevicePath(run.dest)) run.dest = probe::PcPath(run.dest);
      probe::CommandPrompter prompts;
      if (!prompts.Load(run.answers)) return probe::Fail("cannot read " + run.answers);
      std::string error;
      int32_t folderBlock = 0;
      const std::string name = run.source.substr(run.source.find_last_of('\\') + 1);
      PrompterAsker routeAsker(*prompts.chosen);
      const int32_t r = run.target == ft::kEsiBank ? emu::AkaiToESi(routeAsker, run.dest, volume, name, &error)
                                          : ensoniq::AkaiToEnsoniq(routeAsker, run.dest, volume, folderBlock, false);
      std::cout << "{\"result\":" << r << ",\"asked\":" << prompts.AskedJson() << "}\n";
      return r == 2 ? 0 : probe::Fail(error.empty() ? "the volume was not translated" : error);
    }
  }
  return std::nullopt;
}

// The SOURCEs given, as paths of this machine: the selection of the drivers that take several files.
std::vector<std::string> PcSelection(const std::vector<std::string>& sources) {
  std::vector<std::string> selection;
  for (const std::string& s : sources) selection.push_back(probe::PcPath(s));
  return selection;
}

// The drivers of E-mu media, Akai volumes and the hardware banks converted directly, and of the software
// instruments. False when the source is none of theirs.
bool RunBankAndSoftwareDrivers(Asker& asker, TranslateRun& run, const std::string& ext, DriverCall& call) {
  const DriverServices& services = call.services;
  const std::string& source = run.source;
  int32_t& target = run.target;
  std::string& destPath = call.destPath;
  std::unique_ptr<OutputObject>& out = call.out;
  int32_t& result = call.result;
  if (run.onMedium && run.mediaFamily == family::kEmu) {
    // An E-mu bank or preset, read by its node's locators as the window's drop reads it.
    ByteBuffer bank;
    int32_t read = 0;
    if (std::string why = probe::ReadEmuNode(asker, run.mediaItem, bank, read); !why.empty())
      return StopWith(call, probe::Fail(why));
    const bool eos = read == walk::kEmuEosBank || read == walk::kEmuEosPreset;
    const std::string folder = RemoveBackslash(destPath);
    result = eos ? EOStoEXS(services, folder, destPath, bank, 0, target, out, true)
                 : ESitoEXS(services, folder, destPath, bank, 0, target, out, true);
  } else if (!run.akaiVolume.empty()) {
    result = AkaiToEXS(services, source, destPath, run.akaiVolume, -1, target, out,
                       source.substr(source.find_last_of('\\') + 1));
  } else if ((ext == ".ak1" || ext == ".ak3") && target != ft::kEsiBank && target != ft::kEnsoniqEfe) {
    ByteBuffer volume;
    if (LoadFile(probe::LoadsAsker(), source, volume) != 0) return StopWith(call, probe::Fail("cannot read " + source));
    result =
        AkaiToEXS(services, source, destPath, volume, -1, target, out, std::filesystem::path(source).stem().string());
  } else if ((ext == ".eos" || ext == ".e4b") && target == ft::kEsiBank) {
    result = emu::EOSFileToESi(asker, source, destPath);
  } else if ((ext == ".ak1" || ext == ".ak3") && target == ft::kEsiBank) {
    ByteBuffer volume;
    if (LoadFile(probe::LoadsAsker(), source, volume) != 0) return StopWith(call, probe::Fail("cannot read " + source));
    std::string error;
    result = emu::AkaiToESi(asker, destPath, volume, std::filesystem::path(source).stem().string(), &error);
    if (result != 2) return StopWith(call, probe::Fail(error));
  } else if ((ext == ".ak1" || ext == ".ak3") && target == ft::kEnsoniqEfe) {
    ByteBuffer volume;
    if (LoadFile(probe::LoadsAsker(), source, volume) != 0) return StopWith(call, probe::Fail("cannot read " + source));
    int32_t folderBlock = 0;
    result = ensoniq::AkaiToEnsoniq(asker, destPath, volume, folderBlock, false);
  } else if ((ext == ".efe" || ext == ".efa") && target == ft::kEsiBank) {
    ByteBuffer efe;
    if (LoadFile(probe::LoadsAsker(), source, efe) != 0) return StopWith(call, probe::Fail("cannot read " + source));
    std::string error;
    result = ensoniq::EnsoniqtoESi(asker, destPath, efe, false, &error);
    if (result != 2) return StopWith(call, probe::Fail(error));
  } else if ((ext == ".esi" || ext == ".e3b" || ext == ".e3x") && target == ft::kEnsoniqEfe) {
    ByteBuffer bytes;
    if (LoadFile(probe::LoadsAsker(), source, bytes) != 0) return StopWith(call, probe::Fail("cannot read " + source));
    int32_t folderBlock = 0;
    const ByteBuffer bank = emu::WithESiPrefix(bytes, std::filesystem::path(source).stem().string());
    result = ensoniq::ESiToEnsoniq(asker, destPath, bank, folderBlock);
    if (result != 2)
      return StopWith(call, probe::Fail("the bank was not translated (result " + std::to_string(result) + ")"));
  } else if (ext == ".fxp" || ext == ".m5p" || ext == ".m5m" || ext == ".scg") {
    std::vector<std::string> selection = PcSelection(run.sources);
    int32_t location = -1;
    bool show = true;
    const auto driver = ext == ".fxp" ? HALionToEXS : ext == ".scg" ? ShortCircuitToEXS : MachFiveToEXS;
    result = driver(services, source, destPath, selection, location, target, nullptr, out, show);
  } else if (ext == ".map" || ext == ".sxt") {
    // Several maps or patches given form one selection (one output object with SingleToBankByFolder).
    std::vector<std::string> selection = PcSelection(run.sources);
    int32_t location = -1;
    bool show = true;
    result = (ext == ".map" ? ReaktorToEXS : ReasonToEXS)(services, source, destPath, selection, location, target,
                                                          nullptr, out, show);
  } else if (ext == ".ins") {
    ByteBuffer image;
    int32_t location = -1;
    bool show = true;
    result = SampleCellToEXS(services, source, image, destPath, location, target, out, show);
  } else if (ext == ".uds" || ext == ".uty") {
    std::vector<std::string> selection{source};
    int32_t location = -1;
    bool show = true;
    result = UnityToEXS(services, source, destPath, selection, location, target, nullptr, out, show);
  } else if (ext == ".nki" || ext == ".kit" || ext == ".txt") {
    std::vector<std::string> selection = PcSelection(run.sources);
    int32_t location = -1;
    bool show = true;
    const auto driver = ext == ".nki" ? KontaktToEXS : ext == ".kit" ? BatteryToEXS : LM4ToEXS;
    result = driver(services, source, destPath, selection, location, target, nullptr, out, show);
  } else {
    return false;
  }
  return true;
}

// A Roland object source; a disk image is asked its family through the asker it is handed.
bool IsRolandSource(Asker& asker, const std::string& source) {
  return roland::IsRolandObjectSource(asker, source);
}

// The drivers of the remaining instrument files and of the objects on Roland, Ensoniq and Kurzweil media,
// and the loose samples. Every source ends here: one that no driver takes fails.
void RunInstrumentDrivers(Asker& asker, TranslateRun& run, const std::string& ext, DriverCall& call) {
  const DriverServices& services = call.services;
  const std::string& source = run.source;
  int32_t& target = run.target;
  const bool onMedium = run.onMedium;
  const ResolvedItem& mediaItem = run.mediaItem;
  std::string& destPath = call.destPath;
  std::unique_ptr<OutputObject>& out = call.out;
  int32_t& result = call.result;
  int32_t kind = 0;
  int64_t location = 0;
  if (ext == ".gig" || ext == ".art") {
    ByteBuffer lins;
    result = GigaToEXS(services, source, destPath, lins, -1, run.instrumentLocation, target, out, true);
  } else if (ext == ".exs") {
    std::vector<std::string> selection;
    for (const std::string& s : run.sources) selection.push_back(s.starts_with("{") ? s : probe::PcPath(s));
    int32_t location = -1;
    bool show = true;
    result = EXStoEXS(services, source, destPath, selection, location, target, nullptr, out, show);
  } else if (ext == ".akp" || ext == ".akm") {
    std::vector<std::string> selection{source};
    result = S5000ToEXS(services, source, destPath, selection, -1, target, out, true);
  } else if (ext == ".pgm" && onMedium) {
    // An MPC program on a disk or image ("{IMAGE}\\Partition A\\NAME.PGM"), gathered as the dispatcher does.
    ByteBuffer image;
    akai::ReadMPCProgramAtPath(asker, source, image);
    result = MPCToEXS(services, "", image, destPath, -1, target, out, true);
  } else if (ext == ".pgm") {
    ByteBuffer image;
    result = MPCToEXS(services, source, image, destPath, -1, target, out, true);
  } else if (ext == ".sfz") {
    std::vector<std::string> selection{source};
    int32_t location = -1;
    bool show = true;
    result = SFZToEXS(services, source, destPath, selection, location, target, nullptr, out, show);
  } else if ((ext == ".eos" || ext == ".e4b") && target != ft::kEsiBank &&
             (target < ft::kKurzweilKrz || target > ft::kKurzweilK26)) {
    ByteBuffer bank;
    result = EOStoEXS(services, source, destPath, bank, -1, target, out, true);
  } else if ((ext == ".esi" || ext == ".e3b" || ext == ".e3x") && target != ft::kEsiBank) {
    ByteBuffer bank;
    result = ESitoEXS(services, source, destPath, bank, -1, target, out, true);
  } else if (run.onMedia || ext == ".krz" || ext == ".k25" || ext == ".k26") {
    result = KurzweilToEXS(services, source, destPath, run.media, 0, -1, target, out, true);
  } else if (ext == ".sf2" && target == ft::kEnsoniqEfe) {
    int32_t folderBlock = 0;
    result = giga::SoundFontToEnsoniq(asker, IsOnCdRom, destPath, source, folderBlock, false);
  } else if (ext == ".sf2") {
    result = SoundFontToEXS(services, source, destPath, -1, 0, target, out, true);
  } else if (std::string image; onMedium && probe::FindRolandObject(asker, source, image, kind, location)) {
    ByteBuffer object;
    roland::LoadRolandObjectImage(asker, image, kind, location, object);
    roland::RolandExtractRun extractRun;
    result = RolandToEXS(services, source, object, destPath, -1, target, extractRun, out, true);
  } else if (onMedium && run.mediaFamily == family::kRolandS50) {
    ByteBuffer object;
    probe::ReadS50Node(asker, mediaItem, object);
    roland::RolandExtractRun extractRun;
    result = RolandToEXS(services, source, object, destPath, -1, target, extractRun, out, true);
  } else if (onMedium && run.mediaFamily != family::kEnsoniq) {
    if (!mediaItem.node) {
      StopWith(call, probe::Fail("no translation driver for " + source));
      return;
    }
    StopWith(call, probe::Fail("no translation driver for " + mediaItem.printed + " (an object of type " +
                               std::to_string(mediaItem.node->FileType) + ")"));
  } else if (ext == ".efe" || ext == ".efa" || onMedium) {
    ByteBuffer image;
    if (onMedium && mediaItem.node && mediaItem.node->FileType == walk::kEnsoniqInstrument)
      probe::ReadEnsoniqNode(asker, mediaItem, image);
    else
      LoadEnsoniqInstrument(asker, source, image);
    std::string src = source;
    int32_t location = -1;
    result = EnsoniqToEXS(services, src, destPath, image, location, target, out, true);
  } else if (ext == ".rol" || ext == ".out" || ext == ".sdk" || IsRolandSource(asker, source)) {
    ByteBuffer image;
    roland::LoadRolandObjectImage(asker, source, -1, -1, image);
    roland::RolandExtractRun extractRun;
    result = RolandToEXS(services, source, image, destPath, -1, target, extractRun, out, true);
  } else if ((ext == ".eos" || ext == ".e4b") && target >= ft::kKurzweilKrz && target <= ft::kKurzweilK26) {
    result = EosToKurzweilFile(asker, source, destPath);
  } else if (!onMedium && (ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".aifc")) {
    // Loose samples (all the SOURCEs given) mapped by their root keys into one object: the road a bulk
    // translation takes for each sample file.
    std::vector<std::string> files = PcSelection(run.sources);
    std::vector<std::string> catalogue;
    std::string machFive;
    bool single = true;
    result = dispatch::TranslatePCFile(asker, services, files, source, destPath, target, "", 1, 0, catalogue,
                                       std::filesystem::path(source).parent_path().string() + "/", out, machFive, false,
                                       single);
  } else {
    StopWith(call, probe::Fail("no translation driver for " + source));
  }
}

// The run's exit status after its driver returned, with the JSON line of its result and questions: a
// translation that stopped (result 1), met an error, wrote nothing or says that nothing was converted
// fails with one line: the error's description, else the message that says why.
int ReportTranslateResult(const TranslateRun& run, const probe::CommandPrompter& prompts, int32_t result,
                          const DestFiles& destBefore) {
  const std::string& dest = run.dest;
  const auto& asked = prompts.asked();
  std::cout << "{\"result\":" << result << ",\"asked\":" << prompts.AskedJson() << "}\n";
  const std::string error = LastReportedError();
  const bool watched = dest.starts_with("{") || !IsDevicePath(dest);  // an image file or a PC path
  const bool nothingWritten = watched && !DestinationChanged(dest, destBefore);
  std::string nothingSaid;
  for (const std::string& a : asked)
    if (ContainsNoCase(a, "Nothing was converted")) nothingSaid = a;
  std::cout.flush();
  if (!error.empty()) return probe::Fail(error);
  if (!nothingSaid.empty()) return probe::Fail(nothingSaid);
  if (result == kDriverStop)
    return probe::Fail(asked.empty() ? "the translation stopped (result " + std::to_string(result) + ")"
                                     : probe::OneLine(asked.back()));
  if (nothingWritten)
    return probe::Fail(asked.empty() || ContainsNoCase(asked.back(), "Finished converting")
                           ? "nothing was written to " + dest
                           : probe::OneLine(asked.back()));
  // Written, with parts left out: the run's own line, else the last message that names them, on stderr too.
  if (!LastLeftOut().empty()) {
    std::cerr << "velunor-probe: " << probe::OneLine(LastLeftOut()) << "\n";
    return 0;
  }
  for (auto a = asked.rbegin(); a != asked.rend(); ++a)
    if (ContainsNoCase(*a, "left out")) {
      std::cerr << "velunor-probe: " << probe::OneLine(*a) << "\n";
      break;
    }
  return 0;
}

int Translate(const probe::Args& args) {
  TranslateRun run;
  ParseTranslateArgs(args, run);
  if (run.source.empty() || run.dest.empty()) return probe::Fail("usage: translate SOURCE --target CODE --dest DIR");
  run.onMedium = probe::IsMediaPath(run.source);
  BatchPrompter batch;
  PrompterAsker sourceAsker(batch);
  if (const std::optional<int> exit = ResolveTranslateSource(sourceAsker, run)) return *exit;
  if (const std::optional<int> exit = ReadAkaiVolumeSource(sourceAsker, run)) return *exit;
  // A Kurzweil file or program on a disk image is read with the family's reader first.
  try {
    int32_t dir = 0;
    run.onMedia = probe::ReadKurzweilItem(sourceAsker, run.source, run.media, dir);
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  if (!run.onMedium) run.source = probe::PcPath(run.source);
  if (!IsDevicePath(run.dest)) run.dest = probe::PcPath(run.dest);
  probe::CommandPrompter prompts;
  if (!prompts.Load(run.answers)) return probe::Fail("cannot read " + run.answers);
  PrompterAsker asker(*prompts.chosen);
  DriverCall call;
  call.services = dispatch::ProgramDriverServices(asker);
  std::ofstream traceOut;
  if (!run.trace.empty()) {
    traceOut.open(run.trace, std::ios::trunc);
    if (!traceOut) return probe::Fail("cannot write " + run.trace);
    call.services.writer.wrap = [&traceOut](std::unique_ptr<OutputObject> inner) -> std::unique_ptr<OutputObject> {
      return std::make_unique<TraceOutput>(std::move(inner), traceOut);
    };
  }
  const RunLayerOptions options;  // after --set: the run reads the settings as they are now
  const auto destBefore = DestinationPicture(run.dest);
  call.destPath = run.dest;
  const std::string ext = GetExtension(run.source);
  try {
    if (!RunBankAndSoftwareDrivers(asker, run, ext, call)) RunInstrumentDrivers(asker, run, ext, call);
    // The Cancel button in a driver over a drop's objects: the result of a cancel from below it.
    if (call.result == kDriverCancelPressed) call.result = 1;
    if (call.exit) return *call.exit;
  } catch (const Cancelled&) {
    call.result = 1;
  } catch (const Error& e) {
    return probe::Fail(e.description());
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  return ReportTranslateResult(run, prompts, call.result, destBefore);
}

}  // namespace

VELUNOR_PROBE_COMMAND("translate",
                      "SOURCE... --target CODE --dest DIR [--answers FILE] [--trace FILE] [--location N] -- runs the "
                      "source's translation driver (several SOURCEs: one selection; --location: the instrument at "
                      "that file position); prints the result and the questions asked as JSON",
                      Translate);
