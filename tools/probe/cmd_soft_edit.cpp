// halion-dump, halion-edit, kontakt-xml, kontakt-path and kontakt-tool: HALion chunk trees and Kontakt texts.
#include <iostream>
#include <sstream>

#include "formats/soft/halion_chunks.h"
#include "formats/soft/halion_tree.h"
#include "formats/soft/kontakt_tools.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "probe.h"

using namespace velunor;

namespace {

// Inspects and edits HALion chunk files and runs the Kontakt text, path and batch tools. The
// HALion commands load the whole file through Load and address chunks by byte offset: halion-dump
// prints the offsets that halion-edit takes as CHUNK and PROGRAM. Edits are made on the image in
// memory and written to OUT at the end, so a refused edit writes nothing. The Kontakt commands
// pass their arguments to the library calls and report what comes back.
bool Load(const std::string& arg, ByteBuffer& image) {
  // An empty file counts as unreadable, so the callers always hold at least one byte.
  return LoadFile(probe::LoadsAsker(), probe::PcPath(arg), image) == 0 && !image.empty();
}

std::string Id(const ByteBuffer& image, int64_t pos) {
  // Takes exactly four bytes, so callers first make sure with Contains that pos has them.
  return std::string(reinterpret_cast<const char*>(image.View(pos, 4).data()), 4);
}

int HalionDump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: halion-dump FILE");
  ByteBuffer image;
  if (!Load(args[0], image)) return probe::Fail("cannot read " + args[0]);
  try {
    std::ostringstream o;
    o << "{\"length\":" << image.size() << ",\"chunks\":[";
    int n = 0;
    // The stored size leaves out the 8 bytes of id and size: a chunk at 100 with size 40 is
    // followed by one at 148. Reading the size as unsigned makes pos grow by at least 8 each
    // round, so the walk cannot go backwards or stand still, and the count caps the output.
    for (int64_t pos = kHalionFirstChunk; image.Contains(pos, 12) && n < 100000;
         pos += static_cast<uint32_t>(GetBE(image, pos + 4)) + int64_t{8}, ++n) {
      const std::string id = Id(image, pos);
      // An unknown id ends the walk without an error; the chunks listed so far are still printed.
      if (id != "HaPa" && id != "HaSm") break;
      o << (n ? "," : "") << "{\"offset\":" << pos << ",\"id\":" << probe::JsonString(id)
        << ",\"size\":" << GetBE(image, pos + 4) << ",\"version\":" << GetHALionVersion(image, pos)
        << ",\"parent\":" << soft::FindHALionParent(image, pos);
      // The counts at 16 and 20 end at byte 24, hence the length asked for. A chunk cut short by
      // the end of the file is listed without them.
      if (id == "HaPa" && image.Contains(pos, 24)) {
        o << ",\"samples\":" << GetBE(image, pos + 16) << ",\"programs\":" << GetBE(image, pos + 20);
      } else if (id == "HaSm" && image.Contains(pos, 17)) {
        std::string path, name;
        ReadHALionSampleStrings(image, pos, path, name);
        o << ",\"path\":" << probe::JsonString(path) << ",\"name\":" << probe::JsonString(name);
      }
      o << "}";
    }
    o << "]}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": damaged HALion file (" + e.description() + ")");
  }
}

int HalionEdit(const probe::Args& args) {
  int32_t chunk = 0, program = 0;
  // The last argument is parsed as a number only for --move; for --path it is free text. The
  // ParseCount calls also fill chunk and program, so both are set once this test is passed.
  if (args.size() != 5 || (args[2] != "--path" && args[2] != "--move") || !probe::ParseCount(args[3], chunk) ||
      (args[2] == "--move" && !probe::ParseCount(args[4], program)))
    return probe::Fail("usage: halion-edit FILE OUT --path CHUNK TEXT | --move CHUNK PROGRAM");
  ByteBuffer image;
  if (!Load(args[0], image)) return probe::Fail("cannot read " + args[0]);
  try {
    if (args[2] == "--path") {
      // Contains must come first, as Id reads the bytes it vouches for.
      if (!image.Contains(chunk, 17) || Id(image, chunk) != "HaSm")
        return probe::Fail("no sample chunk at " + args[3]);
      if (!SetHALionSamplePath(image, chunk, args[4]))
        return probe::Fail("the sample chunk at " + args[3] + " is damaged: its path has no end");
    } else {
      // The program is checked before the cut, while its offset still refers to the file as the
      // user sees it.
      if (!image.Contains(program, 24) || Id(image, program) != "HaPa")
        return probe::Fail("no program chunk at " + args[4]);
      const ByteBuffer before = image;
      ByteBuffer cut;
      soft::CutHALionChunk(image, cut, chunk, true);
      if (cut.empty()) return probe::Fail("no chunk to move at " + args[3]);
      // A program behind the cut chunk has moved down by its length; one inside it went with it.
      if (program >= chunk && program < chunk + static_cast<int64_t>(cut.size()))
        return probe::Fail("a chunk cannot move under itself");
      // With a chunk of 200 bytes cut at 100, a program at 500 is now at 300, while one at 50 has
      // not moved.
      const int64_t target = program > chunk ? program - static_cast<int64_t>(cut.size()) : program;
      soft::PasteHALionChunk(image, cut, target);
      // The length at offset 4 is stored after both the cut and the paste, when image.size() is
      // final.
      PutBE(image, 4, static_cast<int64_t>(image.size()));
    }
    const std::string out = probe::PcPath(args[1]);
    // OUT receives the whole edited image, not just the changed bytes.
    WriteFileReplacing(out, [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "halion-edit"); });
    std::cout << "{\"written\":" << probe::JsonString(out) << ",\"length\":" << image.size() << "}\n";
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": " + e.description());
  }
}

int KontaktXml(const probe::Args& args) {
  // One argument prints the XML; the --save form takes the text from args[2] and packs it into
  // args[0], the file that is changed.
  if (args.size() == 1) {
    const std::string text = LoadKontaktXML(probe::PcPath(args[0]));
    if (text.empty()) return probe::Fail(args[0] + " did not load");
    std::cout << text;
    return 0;
  }
  if (args.size() != 3 || args[1] != "--save") return probe::Fail("usage: kontakt-xml FILE [--save TEXTFILE]");
  ByteBuffer text;
  if (!Load(args[2], text)) return probe::Fail("cannot read " + args[2]);
  const int32_t rc = SaveKontaktXML(probe::PcPath(args[0]), text.ToString());
  // Result 2 gets its own message because the fault lies in the text given; other nonzero results
  // are reported by number.
  if (rc == 2) return probe::Fail(args[0] + " was not written: the text has no end tag");
  if (rc != 0) return probe::Fail(args[0] + " was not written (error " + std::to_string(rc) + ")");
  std::cout << "{\"written\":" << probe::JsonString(probe::PcPath(args[0])) << "}\n";
  return 0;
}

int KontaktPath(const probe::Args& args) {
  if (args.empty() || args.size() > 2) return probe::Fail("usage: kontakt-path TEXT [KIT]");
  // The texts go in as typed, without PcPath, since they are references stored in Kontakt files
  // and not paths to open here.
  std::cout << (args.size() == 2 ? ResolveNISamplePath(args[0], args[1]) : DecodeKontaktPath(args[0])) << "\n";
  return 0;
}

int KontaktTool(const probe::Args& args) {
  if (args.size() < 2 || (args[0] != "template" && args[0] != "modwheel"))
    return probe::Fail("usage: kontakt-tool template|modwheel FILE...");
  std::vector<std::string> files;
  // Starts at 1 because args[0] is the tool's name.
  for (size_t i = 1; i < args.size(); ++i) files.push_back(probe::PcPath(args[i]));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const int rc = args[0] == "template" ? ApplyKontaktTemplate(asker, files) : ConvertKontaktModWheels(asker, files);
  // The tool's result appears only in the JSON: the exit status is 0 whatever rc is, so a script
  // has to read the result field.
  std::cout << "{\"result\":" << rc << "}\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("halion-dump", "FILE -- a HALion file's chunk tree, versions and sample paths as JSON",
                      HalionDump);
VELUNOR_PROBE_COMMAND("halion-edit",
                      "FILE OUT --path CHUNK TEXT | --move CHUNK PROGRAM -- rewrites a sample path or moves a chunk",
                      HalionEdit);
VELUNOR_PROBE_COMMAND("kontakt-xml", "FILE [--save TEXTFILE] -- prints a Kontakt file's XML, or packs a text into it",
                      KontaktXml);
VELUNOR_PROBE_COMMAND("kontakt-path", "TEXT [KIT] -- a coded Kontakt path decoded, or a map/kit reference resolved",
                      KontaktPath);
VELUNOR_PROBE_COMMAND("kontakt-tool", "template|modwheel FILE... -- the Kontakt template or mod-wheel tool",
                      KontaktTool);
