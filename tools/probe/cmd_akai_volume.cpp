// akai-read, akai-write, akai-mkvol, akai-delete: Akai S1000/S3000 volumes on disk images, addressed by
// the item path IMAGE\Partition L\VOLUME[\OBJECT]. Each prints one JSON object with the result (2 done,
// 1 failed, 3 cancelled) and the questions asked; a failure also leaves its message on stderr.
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_programs.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akp.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "devices/blocks.h"
#include "item_args.h"
#include "probe.h"

namespace {

using namespace velunor;
using namespace velunor::akai;

// Records every question; answers them from the answers file (kind TAB fragment TAB answer; kinds message,
// input, vexa) or, without one, with the default.
struct ProbePrompter {
  BatchPrompter batch;
  ScriptedPrompter script;
  // Stays false until Load has opened an answers file; get() and asked() both follow it, so the
  // questions reported come from the prompter that was used.
  bool scripted = false;
  // Call this after Load. The reference is bound to the prompter chosen at that moment, and a
  // later Load would not redirect a caller that already holds it.
  Prompter& get() { return scripted ? static_cast<Prompter&>(script) : batch; }
  const std::vector<std::string>& asked() { return scripted ? script.asked() : batch.asked(); }
  // Returns false when the file cannot be opened. Blank lines, lines starting with #, lines with
  // fewer than three fields and unknown kinds are passed over, and fields after the third are
  // ignored.
  bool Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    // Set as soon as the file opens, so even an answers file with no usable line switches to the
    // scripted prompter.
    scripted = true;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream ss(line);
      // A tab at the very end adds no empty field: "input TAB Name TAB" splits into two parts and
      // is dropped by the size check below.
      for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
      if (f.size() < 3) continue;
      // For message and vexa the answer is a number, for input it is text kept as written.
      if (f[0] == "message") script.ExpectMessage(f[1], std::stoi(f[2]));
      else if (f[0] == "input") script.ExpectInput(f[1], f[2]);
      else if (f[0] == "vexa") script.ExpectVexaBox(f[1], std::stoi(f[2]));
    }
    return true;
  }
};

// The item path as list prints it, found through the resolver (a made-up path fails with its one line), in
// the form the Akai routines address it.
std::string ItemPath(Asker& asker, const std::string& arg, AkaiItemPath& item) {
  const std::string path = probe::AkaiObjectPath(probe::ResolveFamilyItem(asker, arg, family::kAkai, "Akai"));
  // The item is filled from the resolved path, not from the argument as typed, so device, volume
  // and object match what the resolver found.
  if (!ParseAkaiItemPath(path, item)) throw Error(err::kInvalidCall, "name an Akai partition, volume or object: " + arg);
  return path;
}

void PrintEntries(std::ostream& o, const ByteBuffer& image) {
  o << ",\"entries\":[";
  // With a directory size of zero or less the array stays empty, but the key is still printed, so
  // readers of the JSON can rely on it.
  const int32_t dirSize = GetAkaiDirSize(image);
  if (dirSize > 0) {
    const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
    for (size_t i = 0; i < entries.size(); ++i)
      o << (i ? "," : "") << "{\"name\":" << probe::JsonString(entries[i].name) << ",\"type\":" << int(entries[i].type)
        << ",\"length\":" << entries[i].length << ",\"first_cluster\":" << entries[i].firstCluster << "}";
  }
  o << "]";
}

// Common end of the Akai commands: prints the JSON line first, then turns the result into the exit
// code. The extra text must be empty or begin with a comma, because it is placed straight after
// the result number.
int Finish(int32_t result, ProbePrompter& p, const std::string& extra) {
  std::cout << "{\"result\":" << result << extra << ",\"asked\":[";
  const auto& asked = p.asked();
  for (size_t i = 0; i < asked.size(); ++i) std::cout << (i ? "," : "") << probe::JsonString(asked[i]);
  std::cout << "]}\n";
  // Anything but done gives exit code 1, so a cancelled run also counts as a failure to the shell;
  // the result number in the JSON tells the two apart.
  if (result != kAkaiDone) {
    // The commands pass the text of a caught exception to prompter.Message before they come here,
    // which makes it the last entry and therefore the line shown on stderr.
    probe::Fail(asked.empty() ? std::string("failed") : asked.back());
    return 1;
  }
  return 0;
}

}  // namespace

namespace probe {

// An Akai volume image from an image file (.ak1/.ak3) or an item path naming a volume or an object of it.
// Throws with the reason when it cannot be read.
velunor::ByteBuffer LoadAkaiSource(velunor::Asker& asker, const std::string& arg) {
  ByteBuffer image;
  AkaiItemPath item;
  // This first parse only decides between an item path and a plain file; ItemPath then fills the
  // item again from the resolved path.
  if (ParseAkaiItemPath(arg, item)) {
    const std::string path = ItemPath(asker, arg, item);
    if (item.volume.empty()) throw Error(err::kInvalidCall, "name an Akai volume or an object of it: " + arg);
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    // The location depends on the kind of item: the start of the partition for a whole volume, the
    // directory block for an object. AkaiRead makes the same choice, and the two must stay in
    // step.
    const int64_t location = place.fileType == ft::kAkaiVolume ? place.partition.start : place.directoryBlock;
    // The last argument is the programs-only switch that akai-read sets from its option; here it
    // is off. Any outcome except Done, a cancel included, becomes an exception.
    if (ReadAkai(asker, item.device, image, path, location, place.fileType, false) != Outcome::Done)
      throw std::runtime_error("cannot read the Akai volume " + arg);
    return image;
  }
  // An empty file is treated like an unreadable one, so a caller never gets an empty image from
  // this branch.
  if (LoadFile(probe::LoadsAsker(), PcPath(arg), image) != 0 || image.empty()) throw std::runtime_error("cannot read " + arg);
  return image;
}

}  // namespace probe

namespace {

int AkaiRead(const probe::Args& a) {
  // A third argument has to be exactly the option, which is why a.size() == 3 can stand for
  // programs-only further down.
  if (a.size() < 2 || a.size() > 3 || (a.size() == 3 && a[2] != "--programs-only"))
    return probe::Fail("usage: akai-read PATH OUT [--programs-only]");
  AkaiItemPath item;
  // Resolving the path has its own prompter, so its questions do not appear in the asked list. It
  // also runs outside the try block: a path that does not resolve leaves the command as an
  // exception, with no JSON.
  BatchPrompter batch;
  PrompterAsker resolveAsker(batch);
  const std::string path = ItemPath(resolveAsker, a[0], item);
  ProbePrompter p;
  Prompter& prompter = p.get();
  ByteBuffer image;
  // Starts as failed, so an exception at any step of the try block leaves the right result without
  // setting it again.
  int32_t result = kAkaiFailed;
  try {
    PrompterAsker asker(prompter);
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    // Thrown rather than returned, so that the refusal goes through the handler below and the JSON
    // line is still printed.
    if (place.fileType == ft::kAkaiPartition) throw std::invalid_argument("name a volume or an object");
    const int64_t location = place.fileType == ft::kAkaiVolume ? place.partition.start : place.directoryBlock;
    result = AkaiResultNumber(ReadAkai(asker, item.device, image, path, location, place.fileType, a.size() == 3));
  } catch (const std::exception& e) {
    prompter.Message(e.what(), kOKOnly, "Akai");
  }
  std::ostringstream extra;
  // OUT is touched only after a complete read; a failed or cancelled one leaves an existing file
  // as it was and prints no entries.
  if (result == kAkaiDone) {
    WriteFileReplacing(probe::PcPath(a[1]), [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "akai-read"); });
    PrintEntries(extra, image);
  }
  return Finish(result, p, extra.str());
}

int AkaiWrite(const probe::Args& a) {
  std::vector<std::string> files;
  std::string answers, target;
  // The option may stand anywhere; of the rest, the first is the target and the others are files.
  // For "VOL a.ak1 --answers q.txt b.ak1" the target is VOL, the files are a.ak1 and b.ak1, and
  // the answers come from q.txt.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--answers" && i + 1 < a.size()) answers = a[++i];
    else if (target.empty()) target = a[i];
    else files.push_back(probe::PcPath(a[i]));
  }
  if (target.empty() || files.empty()) return probe::Fail("usage: akai-write PATH FILE... [--answers FILE]");
  AkaiItemPath item;
  BatchPrompter batch;
  PrompterAsker resolveAsker(batch);
  const std::string path = ItemPath(resolveAsker, target, item);
  ProbePrompter p;
  // Has to come before p.get(), which picks the prompter by whether answers were loaded.
  if (!answers.empty() && !p.Load(answers)) return probe::Fail("cannot read " + answers);
  Prompter& prompter = p.get();
  int32_t result = kAkaiDone;
  AkaiWriteReport report;
  try {
    PrompterAsker asker(prompter);
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    if (place.fileType != ft::kAkaiPartition && place.fileType != ft::kAkaiVolume)
      throw std::invalid_argument("name a partition or a volume to write into");
    for (const std::string& f : files) {
      ByteBuffer image;
      // Writing into a volume uses its directory block, unlike reading a volume, which uses the
      // partition start. The variable is set anew for each file from the place found before the
      // loop.
      int64_t location = place.fileType == ft::kAkaiVolume ? place.directoryBlock : place.partition.start;
      // The same report goes into each call, and its counts and names are printed once after the
      // loop.
      result = AkaiResultNumber(
          WriteAkai(asker, item.device, f, image, path, location, place.fileType, {}, false, &report));
      // The first file that is not done ends the run: later files are not tried, and the result is
      // that file's number.
      if (result != kAkaiDone) break;
    }
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    // A question the answers file does not foresee ends the command here, with a line on stderr
    // and no JSON.
    return probe::Fail(std::string("unexpected question: ") + e.what());
  } catch (const std::exception& e) {
    prompter.Message(e.what(), kOKOnly, "Akai");
    // Needed because the result may still be done, either from its starting value or from a file
    // written before the exception.
    result = kAkaiFailed;
  }
  std::ostringstream extra;
  // Printed for failed runs too, so the caller sees what the report held when the run stopped.
  extra << ",\"written\":" << report.written << ",\"skipped\":" << report.skipped << ",\"left_out\":" << report.leftOut
        << ",\"names\":[";
  for (size_t i = 0; i < report.names.size(); ++i) extra << (i ? "," : "") << probe::JsonString(report.names[i]);
  extra << "]";
  return Finish(result, p, extra.str());
}

int AkaiMkvol(const probe::Args& a) {
  if (a.empty() || a.size() > 2) return probe::Fail("usage: akai-mkvol PATH [NAME]");
  AkaiItemPath item;
  BatchPrompter batch;
  PrompterAsker resolveAsker(batch);
  const std::string path = ItemPath(resolveAsker, a[0], item);
  ProbePrompter p;
  Prompter& prompter = p.get();
  std::string name = a.size() == 2 ? a[1] : std::string();
  int32_t result = kAkaiFailed;
  int64_t block = 0;
  try {
    ByteBuffer header;
    PrompterAsker asker(prompter);
    result = CreateAkaiVolume(asker, path, -1, header, name, block);
  } catch (const std::exception& e) {
    prompter.Message(e.what(), kOKOnly, "Akai");
  }
  // Name and block are printed whatever the result; the block is 0 if creation ended before
  // setting it.
  return Finish(result, p, ",\"name\":" + probe::JsonString(name) + ",\"directory_block\":" + std::to_string(block));
}

int AkaiDelete(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: akai-delete PATH");
  AkaiItemPath item;
  BatchPrompter batch;
  PrompterAsker resolveAsker(batch);
  // Called for the item it fills and for its check of the path; the returned text is not needed,
  // since deletion works from the item and its place.
  ItemPath(resolveAsker, a[0], item);
  ProbePrompter p;
  Prompter& prompter = p.get();
  int32_t result = kAkaiFailed;
  try {
    PrompterAsker asker(prompter);
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    if (place.fileType == ft::kAkaiPartition) throw std::invalid_argument("name a volume or an object");
    if (place.fileType == ft::kAkaiVolume) {
      // Both delete routines return 0 for success, and any other value becomes failed, so this
      // command does not report result 3.
      result = DeleteAkaiVolume(asker, item.device, place.partition, place.directoryBlock) == 0 ? kAkaiDone : kAkaiFailed;
    } else {
      result = DeleteAkaiItem(asker, item.device, place, item.object) == 0 ? kAkaiDone : kAkaiFailed;
    }
  } catch (const std::exception& e) {
    prompter.Message(e.what(), kOKOnly, "Akai");
  }
  return Finish(result, p, "");
}

// akai-clean and akai-expand: a volume image file changed and saved as OUT.
int ImageTool(const probe::Args& a, bool clean) {
  // The option counts only for cleaning; akai-expand with a third argument gets its usage line.
  const bool nameRule = clean && a.size() == 3 && a[2] == "--name-rule";
  if (a.size() != 2 && !nameRule)
    return probe::Fail(clean ? "usage: akai-clean FILE OUT [--name-rule]" : "usage: akai-expand FILE OUT");
  ProbePrompter p;
  Prompter& prompter = p.get();
  ByteBuffer image;
  int32_t result = kAkaiFailed;
  std::string extra;
  try {
    if (LoadFile(probe::LoadsAsker(), probe::PcPath(a[0]), image) != 0 || image.empty())
      throw std::invalid_argument("cannot read " + a[0]);
    PrompterAsker asker(prompter);
    if (clean) {
      // The returned flag is reported as split and does not mean success: cleaning counts as done
      // whenever the call returns without throwing.
      extra = std::string(",\"split\":") + (CleanUpAkaiProgram(asker, image, nameRule) ? "true" : "false");
      result = kAkaiDone;
    } else {
      result = ExpandAkaiKeygroups(asker, image) ? kAkaiDone : kAkaiFailed;
    }
  } catch (const std::exception& e) {
    prompter.Message(e.what(), kOKOnly, "Akai");
    result = kAkaiFailed;
  }
  std::ostringstream o;
  o << extra;
  if (result == kAkaiDone) {
    WriteFileReplacing(probe::PcPath(a[1]), [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "akai"); });
    // An .akp holds chunks and not a volume directory, so entries are listed only for the other
    // images.
    if (!IsAkpData(image)) PrintEntries(o, image);
  }
  return Finish(result, p, o.str());
}
int AkaiClean(const probe::Args& a) { return ImageTool(a, true); }
int AkaiExpand(const probe::Args& a) { return ImageTool(a, false); }

}  // namespace

VELUNOR_PROBE_COMMAND("akai-clean", "FILE OUT [--name-rule] -- cleans up the programs of an .ak1/.ak3 image "
                      "(stereo order, missing samples, merging, sorting, splitting) or sorts the keygroups of an "
                      ".akp; JSON result", AkaiClean);
VELUNOR_PROBE_COMMAND("akai-expand", "FILE OUT -- one zone per keygroup in the programs of an .ak1/.ak3 image; "
                      "JSON result", AkaiExpand);
VELUNOR_PROBE_COMMAND("akai-read", "PATH OUT [--programs-only] -- reads an Akai volume, program or sample into a "
                      "volume image; JSON result and entries", AkaiRead);
VELUNOR_PROBE_COMMAND("akai-write", "PATH FILE... [--answers FILE] -- writes .ak1/.ak3 images or samples into an "
                      "Akai volume (or a new volume of a partition); JSON result", AkaiWrite);
VELUNOR_PROBE_COMMAND("akai-mkvol", "PATH [NAME] -- a new volume in an Akai partition; JSON result", AkaiMkvol);
VELUNOR_PROBE_COMMAND("akai-delete", "PATH -- deletes an Akai volume or object; JSON result", AkaiDelete);
