// krz-read, krz-dump, krz-join, mac-dump, krz-bulk: Kurzweil disks and files.
#include <filesystem>
#include <iostream>
#include <sstream>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_bulk.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "answers.h"
#include "extract_media.h"
#include "item_args.h"
#include "probe.h"
#include "translate/bulk_routes.h"

namespace {

using namespace velunor;
using namespace velunor::kurzweil;
namespace fs = std::filesystem;

// Reads Kurzweil files and disks, and prints their contents as JSON or writes them out. For a
// dump, PlainFile delivers a checked image, Dump walks its objects once, and GridJson adds the
// assembled zones of one program. The disk commands resolve their path first and then fetch a
// single item or start the bulk walk. Most questions go to a batch prompter; only the bulk walk
// can take scripted answers, and its folder argument is split here to see whether it names more
// than the device.
std::vector<std::string> Split(const std::string& inner) {
  std::vector<std::string> parts;
  std::stringstream in(inner);
  for (std::string p; std::getline(in, p, '\\');)
    if (!p.empty()) parts.push_back(p);
  return parts;
}

// The file without a name block.
ByteBuffer PlainFile(const std::string& path) {
  ByteBuffer b;
  if (LoadFile(probe::LoadsAsker(), path, b) != 0 || b.empty()) ThrowFormat("cannot read " + path);
  // A name block puts the real header at 512. The size test keeps that slice inside the buffer,
  // and a file that already starts with PRAM is never cut, even if those letters also occur at
  // 512.
  if (b.size() > 516 && b.Slice(512, 4).ToString() == "PRAM" && b.Slice(0, 4).ToString() != "PRAM") RemoveNameBlock(b);
  // Checked after the name block is gone, so the 32 bytes are those of the file itself.
  if (b.size() < 32 || b.Slice(0, 4).ToString() != "PRAM") ThrowFormat(path + " is not a Kurzweil file");
  return b;
}

int KrzRead(const probe::Args& args) {
  if (args.size() != 2) return probe::Fail("usage: krz-read PATH OUT");
  ByteBuffer image;
  int32_t dir = 0;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  try {
    // The file or program as list finds it (a Kurzweil disk may pass for a plain FAT disk).
    const std::string path = probe::ResolveKurzweilPath(asker, args[0]);
    if (!probe::ReadKurzweilItem(asker, path, image, dir)) return probe::Fail("no Kurzweil file in " + path);
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  // A result of 2 is success; every other value is reported as a failure to write.
  if (WriteBufferWithSampleTempFile(probe::PcPath(args[1]), image) != 2) return probe::Fail("cannot write " + args[1]);
  std::cout << "{\"size\": " << image.size() << ", \"name\": " << probe::JsonString(GetKurzweilEntryName(image, 0))
            << ", \"dirLocation\": " << dir << "}\n";
  return 0;
}

// A cell in terms that do not depend on where the objects lie: the layer from the body, the entry from its
// keymap object.
struct PlainCell {
  int32_t sample, layer, keymapId, entry, method, slot;
  bool operator==(const PlainCell&) const = default;
};

PlainCell Plain(const ByteBuffer& file, const ZoneCell& c) {
  // Until a keymap is found, the id is -1 and the entry stays a file offset; a cell outside every
  // keymap object is printed that way.
  PlainCell p{c.sample, c.layer - c.body, -1, c.entry, c.method, c.keymap};
  ForEachKurzweilObject(file, [&](int64_t at) {
    // The object's end is exclusive. A keymap at 1000 with length 300 holds an entry at 1040,
    // which becomes 40. Returning false then ends the walk.
    if (ObjectType(file, at) == kKeymap && at <= c.entry && c.entry < at + ObjectLength(file, at)) {
      p.keymapId = ObjectId(file, at);
      p.entry = static_cast<int32_t>(c.entry - at);
      return false;
    }
    return true;
  });
  return p;
}

std::string GridJson(const ByteBuffer& file, const ZoneGrid& grid) {
  std::ostringstream o;
  o << "[";
  int n = 0;
  for (int32_t s = 0; s < grid.slots(); ++s) {
    std::string previous;
    int32_t from = 0;
    // Describes one velocity as text, joining neighbouring keys with equal cells. A velocity with
    // no cells gives an empty string, which flush relies on.
    auto row = [&](int32_t v) {
      std::ostringstream r;
      int runs = 0;
      for (int32_t k = 0; k < 128;) {
        const ZoneCell& c = grid.at(v, k, s);
        // e is the last key of the run, so the printed range is inclusive.
        int32_t e = k;
        while (e + 1 < 128 && grid.at(v, e + 1, s) == c) ++e;
        if (!c.empty()) {
          const PlainCell p = Plain(file, c);
          r << (runs++ ? ", " : "") << "{\"keys\": [" << k << ", " << e << "], \"sample\": " << p.sample
            << ", \"layer\": " << p.layer << ", \"keymap\": " << p.keymapId << ", \"entry\": " << p.entry
            << ", \"method\": " << p.method << ", \"keymapSlot\": " << p.slot << "}";
        }
        k = e + 1;
      }
      return r.str();
    };
    auto flush = [&](int32_t to) {
      // Velocities without any cells are passed over, so a slot's bands can have gaps.
      if (!previous.empty())
        o << (n++ ? ",\n  " : "\n  ") << "{\"slot\": " << s << ", \"velocities\": [" << from << ", " << to
          << "], \"runs\": [" << previous << "]}";
    };
    for (int32_t v = 0; v < 128; ++v) {
      std::string r = row(v);
      // Equal rows merge into one band. If velocities 0 to 63 match and 64 to 127 match, the
      // change at 64 prints 0 to 63, and the flush after the loop prints the rest.
      if (v == 0 || r != previous) {
        if (v > 0) flush(v - 1);
        previous = r;
        from = v;
      }
    }
    // The last band sees no change after it, so it has to be written here.
    flush(127);
  }
  o << "]";
  return o.str();
}

std::string Dump(const ByteBuffer& f) {
  // One walk fills four streams, since objects of different types can be mixed in the file while
  // the JSON lists them by type.
  std::ostringstream o, programs, keymaps, samples;
  o << "{\"objectEnd\": " << ObjectEnd(f) << ", \"more\": " << GetBE(f, 8) << ", \"part\": " << GetBE(f, 12)
    << ", \"objects\": [";
  int n = 0, np = 0, nk = 0, ns = 0;
  ForEachKurzweilObject(f, [&](int64_t at) {
    const int32_t type = ObjectType(f, at), id = ObjectId(f, at);
    o << (n++ ? ", " : "") << "{\"offset\": " << at << ", \"type\": " << type << ", \"id\": " << id
      << ", \"name\": " << probe::JsonString(ObjectName(f, at)) << ", \"length\": " << ObjectLength(f, at) << "}";
    const int64_t body = ObjectBody(f, at);
    if (type == kProgram) {
      programs << (np++ ? ",\n  " : "\n  ") << "{\"id\": " << id << ", \"name\": "
               << probe::JsonString(ObjectName(f, at)) << ", \"layers\": [";
      // The word at at + 8 is a distance to the program's data, which starts on an even step: 21
      // is rounded up to 22, so the layers are read from at + 30.
      const int64_t d = GetIntBE(f, at + 8);
      int nl = 0;
      for (const KurzweilLayer& l : ReadKurzweilLayers(f, at + 8 + d + (d & 1))) {
        programs << (nl++ ? ", " : "") << "{\"keys\": [" << l.keyLow << ", " << l.keyHigh << "], \"velocities\": ["
                 << l.velLow << ", " << l.velHigh << "], \"transpose\": " << l.transpose
                 << ", \"assembled\": " << (l.assembled ? "true" : "false") << ", \"keymaps\": [";
        for (size_t k = 0; k < l.keymaps.size(); ++k)
          programs << (k ? ", " : "") << "{\"id\": " << l.keymaps[k].id << ", \"slot\": " << l.keymaps[k].slot
                   << "}";
        programs << "]}";
      }
      programs << "]}";
    } else if (type == kKeymap) {
      KurzweilKeymap m;
      ReadKurzweilKeymap(f, id, m);
      keymaps << (nk++ ? ",\n  " : "\n  ") << "{\"id\": " << id << ", \"base\": " << m.base
              << ", \"method\": " << m.method << ", \"entrySize\": " << m.entrySize
              << ", \"singleLevel\": " << (IsKurzweilSingleLevelKeymap(f, m.entries - 16) ? "true" : "false") << "}";
    } else if (type == kSample) {
      samples << (ns++ ? ",\n  " : "\n  ") << "{\"id\": " << id << ", \"name\": "
              << probe::JsonString(ObjectName(f, at)) << ", \"rate\": " << GetKurzweilSampleRate(f, body)
              << ", \"stereo\": " << ((f[body + 6] & 1) ? "true" : "false") << ", \"channels\": [";
      for (int32_t c = 0; c < KurzweilChannelCount(f, at); ++c) {
        // Channel headers follow each other every 32 bytes from body + 12, so a second channel
        // starts at body + 44.
        const int64_t h = body + 12 + 32 * c;
        const int64_t start = GetDWordBE(f, h + 8), end = GetDWordBE(f, h + 20);
        // The top bit of the second byte means "no loop", hence the reversed output.
        samples << (c ? ", " : "") << "{\"root\": " << int(f[h]) << ", \"loop\": "
                << ((f[h + 1] & 0x80) ? "false" : "true") << ", \"start\": " << start
                << ", \"alt\": " << GetDWordBE(f, h + 12) << ", \"loopStart\": " << GetDWordBE(f, h + 16)
                << ", \"end\": " << end << ", \"frames\": " << end - start
                << ", \"blockStart\": " << GetKurzweilSampleStart(f, std::min<int64_t>(start, GetDWordBE(f, h + 12)))
                << "}";
      }
      samples << "]}";
    }
    return true;
  });
  // The outer brace stays open on purpose so that KrzDump can add the grid before closing it.
  o << "],\n \"programs\": [" << programs.str() << "],\n \"keymaps\": [" << keymaps.str() << "],\n \"samples\": ["
    << samples.str() << "]";
  return o.str();
}

int KrzDump(const probe::Args& args) {
  std::string file, program;
  bool grid = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--grid" && i + 1 < args.size()) {
      grid = true;
      program = args[++i];
    } else {
      file = args[i];
    }
  }
  if (file.empty()) return probe::Fail("usage: krz-dump FILE [--grid PROGRAM]");
  const ByteBuffer f = PlainFile(probe::PcPath(file));
  std::string out = Dump(f);
  if (grid) {
    const int64_t p = probe::FindKurzweilProgram(f, program);
    // 0 means not found; it cannot be a program's place because the file header lies there.
    if (p == 0) return probe::Fail("no program " + program);
    ZoneGrid g(16);
    // The same even step past the name as in Dump, so the assembly starts at the first layer.
    const int64_t d = GetIntBE(f, p + 8);
    int64_t body = p + 8 + d + (d & 1);
    bool assigned = false, visited = false;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    AssembleKurzweilProgram(asker, f, p, body, g, AssemblyInputs{}, assigned, visited);
    out += ",\n \"grid\": " + GridJson(f, g);
  }
  // Closes the object that Dump left open, with or without a grid in between.
  std::cout << out << "}\n";
  return 0;
}

int KrzJoin(const probe::Args& args) {
  if (args.size() != 2) return probe::Fail("usage: krz-join FILE OUT");
  const std::string path = probe::PcPath(args[0]);
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), path, image) != 0 || image.empty()) return probe::Fail("cannot read " + args[0]);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const bool joined = JoinKurzweilSplitFiles(asker, path, image);
  // Emptying the target first clears old contents and makes sure a file exists even when the image
  // is empty. This happens before the join result is looked at, so OUT is written even if the join
  // failed.
  if (!SaveTextFile(asker, probe::PcPath(args[1]), "") ||
      (!image.empty() && WriteBufferWithSampleTempFile(probe::PcPath(args[1]), image) != 2))
    return probe::Fail("cannot write " + args[1]);
  // The last message asked usually tells more than a fixed text, so it is used when there is one.
  if (!joined) return probe::Fail(batch.asked().empty() ? "not joined" : batch.asked().back());
  std::cout << "{\"size\": " << image.size() << "}\n";
  return 0;
}

int MacDump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: mac-dump FILE");
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(args[0]), image) != 0 || image.size() < 4) return probe::Fail("cannot read " + args[0]);
  // A file starting directly with PRAM has no name block, so one is made from the path before the
  // dump reads the image.
  if (image.Slice(0, 4).ToString() == "PRAM") InsertNameBlock(image, StripPath(args[0], 100000));
  BatchPrompter batch;
  std::string listing;
  PrompterAsker asker(batch);
  DumpKurzweilDisk(asker, "", image, listing);
  std::ostringstream o;
  o << "{\"records\": " << batch.asked().size() - 1 << ", \"messages\": [";
  for (size_t i = 0; i < batch.asked().size(); ++i) o << (i ? ", " : "") << probe::JsonString(batch.asked()[i]);
  o << "], \"listing\": " << probe::JsonString(listing) << "}\n";
  std::cout << o.str();
  return 0;
}

int KrzBulk(const probe::Args& args) {
  std::string path, dest, answers;
  int32_t target = ft::kKurzweilKrz;
  for (size_t i = 0; i < args.size(); ++i) {
    // Gives an empty string when the option is the last argument; for --dest, the check below then
    // reports the usage.
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (args[i] == "--target") target = std::stoi(next());
    else if (args[i] == "--dest") dest = next();
    else if (args[i] == "--answers") answers = next();
    else path = args[i];
  }
  if (path.empty() || dest.empty()) return probe::Fail("usage: krz-bulk PATH --target CODE --dest DIR [--answers FILE]");
  try {
    // Resolving the path uses its own batch prompter, so it cannot use up scripted answers meant
    // for the walk.
    BatchPrompter batch;
    PrompterAsker resolveAsker(batch);
    path = probe::ResolveKurzweilPath(resolveAsker, path);
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  const std::string device = GetDevicePart(path);
  if (device.empty()) return probe::Fail("not a disk path: " + path);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  // True when nothing but separators follows the device part, so a trailing backslash still means
  // the whole disk.
  const bool whole = Split(path.substr(device.size())).empty();
  int32_t block = 0;
  // A folder walk starts at the folder's block, found here. For a whole disk it stays 0, and only
  // the device part is passed on.
  if (!whole) {
    int64_t size = 0;
    PrompterAsker asker(*prompts.chosen);
    if (!FindKurzweilPath(asker, path, size, block)) return probe::Fail("folder not found: " + path);
  }
  KurzweilBulkState state;
  int32_t result = 1;
  try {
    PrompterAsker asker(*prompts.chosen);
    result = BulkTranslateKurzweil(BuildBulkRoutes(dispatch::ProgramDriverServices(asker)).kurzweil, asker, device,
                                   whole ? device : path, "", probe::PcPath(dest), block, target, state,
                                   whole ? kSourceDisk : kSourceFolder);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"result\": " << result << ", \"asked\": " << prompts.AskedJson() << "}\n";
  // Only 2 counts as a completed walk. For any other result the JSON line is still printed, and
  // the command then fails.
  if (result != 2) {
    // Flushed so that the JSON comes out ahead of the failure line.
    std::cout.flush();
    // The last question is the best clue to why the walk stopped; the bare result number is used
    // only when nothing was asked.
    return probe::Fail(prompts.asked().empty() ? "the walk stopped (result " + std::to_string(result) + ")"
                                               : probe::OneLine(prompts.asked().back()));
  }
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("krz-read", "PATH OUT -- reads {img}\\FOLDER\\FILE.krz (or ...\\FILE.krz\\PROGRAM for one "
                                  "program) off a Kurzweil disk into OUT, with its name block",
                      KrzRead);
VELUNOR_PROBE_COMMAND("krz-dump", "FILE [--grid PROGRAM] -- the objects, layers, keymaps and samples of a Kurzweil "
                                  "file as JSON; with --grid the program's assembled zone grid as runs",
                      KrzDump);
VELUNOR_PROBE_COMMAND("krz-join", "FILE OUT -- joins a split Kurzweil file set from its first part into OUT",
                      KrzJoin);
VELUNOR_PROBE_COMMAND("mac-dump", "FILE -- lists the references of a Kurzweil .mac file as JSON", MacDump);
VELUNOR_PROBE_COMMAND("krz-bulk", "PATH --target CODE --dest DIR [--answers FILE] -- translates a Kurzweil disk "
                                  "({img}) or folder ({img}\\FOLDER) file by file",
                      KrzBulk);
