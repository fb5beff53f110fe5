// akai-export, akai-import, akai-bulk: Akai volumes into the other Akai file types and back, whole drives. Each prints one JSON object
// (result 2 done, anything else failed, and the questions asked); a failure also prints its reason as one
// line on stderr.
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "answers.h"
#include "dispatch/bulk.h"
#include "formats/akai/akai_bulk.h"
#include "formats/akai/akai_extract.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akai_wav.h"
#include "formats/akai/akp_convert.h"
#include "formats/akai/akp_volume.h"
#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "samples/extract.h"
#include "foundation/identify.h"
#include "devices/blocks.h"
#include "item_args.h"
#include "probe.h"
#include "translate/bulk_routes.h"

namespace probe {
velunor::ByteBuffer LoadAkaiSource(velunor::Asker& asker, const std::string& arg);  // cmd_akai_volume.cpp
}

namespace {

using namespace velunor;
using namespace velunor::akai;
namespace fs = std::filesystem;

// The JSON object is printed for success and failure alike; only the stderr line and the exit code
// differ. The extra text goes in right behind the result number, so it has to be empty or begin
// with a comma.
int Report(int32_t result, const probe::CommandPrompter& p, const std::string& extra, const std::string& why) {
  std::cout << "{\"result\":" << result << extra << ",\"asked\":" << p.AskedJson() << "}\n";
  const auto& asked = p.asked();
  // The search runs from the newest message backwards and stops at the first match, so of several
  // such messages only the last one is repeated.
  if (result == 2) {
    // Done, with parts left out: the message that names them goes to stderr too.
    for (auto a = asked.rbegin(); a != asked.rend(); ++a)
      if (a->find("left out") != std::string::npos) {
        std::cerr << "velunor-probe: " << probe::OneLine(*a) << "\n";
        break;
      }
    return 0;
  }
  // The reason is the exception's text if there is one, else the last question asked, which is
  // often the message that told of the failure, else a plain "failed".
  return probe::Fail(!why.empty() ? why : asked.empty() ? std::string("failed") : asked.back());
}

// Target and mode stay text here; each command's validity test decides whether they are usable
// before its body turns them into numbers.
struct Options {
  std::vector<std::string> positional;
  std::string target, dest, answers, mode = "0";
  bool longNames = false;
};

// A word that is no known option counts as positional. One word too many thus gives akai-export
// two positionals, and its validity test answers with the usage line.
Options Parse(const probe::Args& a) {
  Options o;
  for (size_t i = 0; i < a.size(); ++i) {
    // Captures i by reference and moves it on, so the value is not parsed again as an argument:
    // for --dest x y, i goes from 0 to 1 and the loop continues at y. The value is taken as it
    // stands, even if it begins with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= a.size()) throw std::invalid_argument(a[i] + " needs a value");
      return a[++i];
    };
    if (a[i] == "--target") o.target = value();
    else if (a[i] == "--dest") o.dest = value();
    else if (a[i] == "--answers") o.answers = value();
    else if (a[i] == "--mode") o.mode = value();
    else if (a[i] == "--long-names") o.longNames = true;
    else o.positional.push_back(a[i]);
  }
  return o;
}

// The frame of every command here: the arguments parsed and checked (valid false: the usage line), the
// answers file loaded, the body run under its prompter; its exceptions become the one-line reason.
using Body = std::function<int32_t(Prompter& prompter, const Options& o, std::ostringstream& extra)>;
// The validity test runs before the answers file is opened, so a body can rely on what the test
// checked. Failures up to that point give only a stderr line; once the body has started, the JSON
// object is printed as well.
int RunCommand(const probe::Args& a, const std::string& usage, const std::function<bool(const Options&)>& valid,
               const Body& body) {
  Options o;
  try {
    o = Parse(a);
  } catch (const std::exception& e) {
    return probe::Fail(e.what());
  }
  if (!valid(o)) return probe::Fail("usage: " + usage);
  probe::CommandPrompter p;
  if (!p.Load(o.answers)) return probe::Fail("cannot read " + o.answers);
  // Stays 1 unless the body returns, so an exception is reported as result 1 together with its
  // text.
  int32_t result = 1;
  std::string why;
  std::ostringstream extra;
  try {
    result = body(*p.chosen, o, extra);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    why = std::string("unexpected question: ") + e.what();
  } catch (const std::exception& e) {
    why = e.what();
  }
  // What the body put into extra is passed on only for result 2; a list half written when an
  // exception came never reaches the output.
  return Report(result, p, result == 2 ? extra.str() : std::string(), why);
}

// The parsed number is thrown away, as only its validity counts here; the bodies parse the same
// text again and can therefore ignore the return value.
bool ValidTarget(const Options& o) {
  int32_t target = 0;
  return o.positional.size() == 1 && !o.dest.empty() && probe::ParseCount(o.target, target);
}

// akai-export SOURCE --target CODE --dest DIR
int AkaiExport(const probe::Args& a) {
  return RunCommand(a, "akai-export SOURCE --target CODE --dest DIR [--answers FILE]", ValidTarget,
                    [](Prompter& prompter, const Options& o, std::ostringstream&) -> int32_t {
                      int32_t target = 0;
                      probe::ParseCount(o.target, target);
                      PrompterAsker asker(prompter);
                      ByteBuffer image = probe::LoadAkaiSource(asker, o.positional[0]);
                      const std::string dest = probe::PcPath(o.dest);
                      // With an error code the call does not throw when the system refuses the
                      // folder, and a folder that already exists is no error.
                      std::error_code ec;
                      fs::create_directories(dest, ec);
                      // The target picks the writer: single codes first, then the MESA set. What
                      // is left has to be a sample file type, or the command fails before
                      // extracting anything.
                      if (target == ft::kAkaiS5000Program) return AkaiToAKP(asker, dest, image, false);
                      if (target == ft::kPulsarProgram || target == ft::kStsProgram || target == ft::kAkaiS3000Image ||
                          target == ft::kAkaiS1000Image)
                        return WriteAkaiImageFile(asker, dest, image, target);
                      if (InSet(target, TypeSet::kMesa)) return AkaiResultNumber(WriteMESAFiles(asker, image, dest));
                      if (!IsSampleFile(target)) throw std::invalid_argument("akai-export has no target " + o.target);
                      SampleNameTable table(3000, 3);
                      std::string folder = WithSlash(dest);
                      return ExtractAkaiSamples(asker, image, 1, folder, table, target, ExtractOptions::Number(0));
                    });
}

// akai-import FILE OUT [--long-names] [--mode 0|202]
int AkaiImport(const probe::Args& a) {
  return RunCommand(
      a, "akai-import FILE OUT [--long-names] [--mode 0|202] [--answers FILE]",
      [](const Options& o) { return o.positional.size() == 2 && (o.mode == "0" || o.mode == "202"); },
      [](Prompter& prompter, const Options& o, std::ostringstream& extra) -> int32_t {
        const std::string source = probe::PcPath(o.positional[0]), out = probe::PcPath(o.positional[1]);
        ByteBuffer image;
        // Handed only to S5000ToAkai, so it stays empty for the Pulsar and MESA readers, and the
        // pool branch below is not taken for them.
        std::string sampleFile;
        std::vector<std::string> files{source};
        const std::string ext = GetExtension(source);
        // The extension picks the reader, and every one not named here goes to S5000ToAkai. The
        // mode has already been checked to be 0 or 202, so std::stoi cannot throw there.
        int32_t result = 0;
        PrompterAsker asker(prompter);
        if (ext == ".p" || ext == ".sts" || ext == ".s")
          result = AkaiResultNumber(ReadPulsar(asker, source, image, kPulsarPreference));
        else if (ext == ".s3p" || ext == ".prg")
          result = AkaiResultNumber(ReadMESAFile(asker, source, image, 223));
        else
          result = S5000ToAkai(asker, source, image, std::stoi(o.mode), sampleFile, files, !o.longNames);
        // Returns before OUT is written, so a cancelled or failed import creates no image file.
        if (result != 2) return result;
        if (!SaveWholeAkaiFile(asker, out, image)) throw std::runtime_error("cannot write " + out);
        // The wave pool of the Giga mode goes beside the image.
        if (!sampleFile.empty()) {
          // The pool is loaded whole and saved as OUT.pool; if either step fails, the exception
          // leaves the source pool file in place.
          ByteBuffer pool;
          if (LoadFile(probe::LoadsAsker(), sampleFile, pool) != 0 || !SaveWholeAkaiFile(asker, out + ".pool", pool))
            throw std::runtime_error("cannot write " + out + ".pool");
          // Done while the file still exists, ahead of its removal.
          DetachSampleTempFile(image);
          std::error_code ec;
          // Both outputs are written by now, so a file that cannot be deleted does not turn the
          // import into a failure.
          fs::remove(sampleFile, ec);
          extra << ",\"pool_bytes\":" << pool.size();
          return 2;
        }
        // The comma comes first because Report puts this text behind the result number:
        // {"result":2,"entries":[],"asked":[]}. An import with a pool reports pool_bytes in its
        // place.
        extra << ",\"entries\":[";
        const int32_t dirSize = GetAkaiDirSize(image);
        // GetAkaiDirSize gives 0 when it finds no object, and the listing still needs a directory
        // size; 12240 is used then.
        const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize > 0 ? dirSize : 12240);
        for (size_t i = 0; i < entries.size(); ++i)
          extra << (i ? "," : "") << "{\"name\":" << probe::JsonString(entries[i].name)
                << ",\"type\":" << int(entries[i].type) << ",\"length\":" << entries[i].length
                << ",\"first_cluster\":" << entries[i].firstCluster << "}";
        extra << "]";
        return 2;
      });
}

// akai-bulk SOURCE --target CODE --dest DIR: SOURCE is {IMAGE} or {IMAGE}\Partition L.
int AkaiBulkCommand(const probe::Args& a) {
  return RunCommand(a, "akai-bulk SOURCE --target CODE --dest DIR [--answers FILE]", ValidTarget,
                    [](Prompter& prompter, const Options& o, std::ostringstream&) -> int32_t {
                      int32_t target = 0;
                      probe::ParseCount(o.target, target);
                      // The disk or partition as list finds it; the rest of the walk starts there.
                      PrompterAsker asker(prompter);
                      // The path comes from the item found, not from the argument as typed, and is
                      // copied so that nothing below depends on that item staying alive.
                      const std::string source =
                          probe::ResolveFamilyItem(asker, o.positional[0], family::kAkai, "Akai").node->Path;
                      // Splits the device from the partition: {disk.img}\Partition B is cut at
                      // position 10, giving {disk.img} as the device and \Partition B as the rest.
                      // With no partition, find returns npos, substr keeps the whole path as the
                      // device, and the walk starts at the drive itself.
                      const size_t cut = source.find("\\Partition ");
                      const std::string device = source.substr(0, cut);
                      std::string dest = probe::PcPath(o.dest);
                      return BulkTranslateAkai(BuildBulkRoutes(dispatch::ProgramDriverServices(asker)).akai, asker,
                                               device, dest,
                                               device + (cut == std::string::npos ? "" : source.substr(cut)), target);
                    });
}

VELUNOR_PROBE_COMMAND("akai-bulk", "SOURCE --target CODE --dest DIR [--answers FILE]: every volume of an Akai "
                      "drive image ({IMAGE}) or one partition ({IMAGE}\\Partition L) into DIR; JSON result",
                      AkaiBulkCommand);
VELUNOR_PROBE_COMMAND("akai-export", "SOURCE --target CODE --dest DIR [--answers FILE]: an Akai volume (image file "
                      "or item path) as .akp (232), Pulsar (201, 259), MESA (223, 224, 274), image (207, 208) or "
                      "sample files; JSON result", AkaiExport);
VELUNOR_PROBE_COMMAND("akai-import", "FILE OUT [--long-names] [--mode 0|202] [--answers FILE]: an .akp, .p, .sts, .s, "
                      ".s3p or .prg file and its samples as an Akai volume image; JSON result and entries", AkaiImport);

}  // namespace
