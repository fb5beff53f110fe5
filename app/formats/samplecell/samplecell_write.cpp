// WriteSampleCellFiles: the instruments of a SampleCell image as .ins files with their samples as .aif files.
#include "devices/detect.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/single.h"

namespace velunor {

namespace {

// Makes no bounds test of its own; the callers first establish that the four bytes exist.
std::string Tag(const ByteBuffer& b, int64_t at) { return b.Slice(at, 4).ToString(); }

// A sample object as AIFF bytes; empty when it holds no sample (a skipped one).
ByteBuffer AsAiff(Asker& asker, const ByteBuffer& object) {
  // A FORM or RIFF head alone takes 12 bytes, so an object of 12 or fewer has nothing to convert
  // and the caller skips it.
  if (object.size() <= 12) return {};
  if (Tag(object, 0) == "FORM" && (Tag(object, 8) == "AIFF" || Tag(object, 8) == "AIFC")) return object;
  std::string source = Tag(object, 0) == "RIFF" ? "WAVE" : "AIFF";
  int32_t target = ft::kAif;
  // b goes in holding the source object and comes back holding the AIFF; anything but an in-buffer
  // result throws, so b is never returned half converted.
  ByteBuffer b = object, none;
  if (SingleSampleConvertOrThrow(asker, source, "", 2, target, b, none).kind != SingleResultKind::kInBuffers)
    ThrowFormat("a sample could not be converted to AIFF", "WriteSampleCellFiles");
  return b;
}

// at is the offset of the instrument's chunk in the image. name may be empty, and the writer then
// uses "SampleCell".
struct Instrument {
  int64_t at;  // the instrument chunk
  std::string name;
};

// The instruments of the image: those the bank's dfID entries name ("SCin", "SCsi", "SCsd", "SCss").
std::vector<Instrument> InstrumentsOf(const ByteBuffer& image) {
  std::vector<Instrument> out;
  if (!image.Contains(512, 12) || Tag(image, 512) != "FORM") return out;
  // Without a "MixD" bank the form at 512 is itself the only instrument, named by the text before
  // the first NUL in the 512 bytes ahead of it.
  if (Tag(image, 520) != "MixD") {
    out.push_back({512, xutil::CutNul(image.Slice(0, 512).ToString())});
    return out;
  }
  // The entries start right after the bank: with a size of 100 at 516 the first is expected at 512
  // + 100 + 8 = 620.
  int64_t at = 512 + int64_t(GetDWordBE(image, 516)) + 8;
  while (image.Contains(at, 8) && Tag(image, at) == "dfID") {
    const SampleCellFileID id = ReadSampleCellFileID(image, at);
    const int64_t object = at + 8 + int64_t(GetDWordBE(image, at + 4));
    if (!image.Contains(object, 12)) break;
    // Both the entry's type and the object's own form type must start with "SC"; an object that
    // fails the test is stepped over and the walk goes on.
    if (id.type.size() == 4 && id.type.starts_with("SC") && Tag(image, object + 8).starts_with("SC"))
      out.push_back({object, id.name});
    at = object + 8 + int64_t(GetDWordBE(image, object + 4));
  }
  return out;
}

}  // namespace

// Returns 2 once at least one .ins was written, else 1. An exception part way leaves the files
// already written in the folder.
int32_t WriteSampleCellFiles(Asker& asker, const std::string& destFolder, ByteBuffer& image) {
  const std::vector<Instrument> instruments = InstrumentsOf(image);
  if (instruments.empty()) {
    asker.Message("There is no SampleCell instrument to write.", kOKOnly | kExclamation);
    return 1;
  }
  ShowStatus(asker, 1, "Getting samples...");
  const StatusCloser close{asker};
  int32_t answer = 0, written = 0;
  for (const Instrument& in : instruments) {
    const int64_t size = int64_t(GetDWordBE(image, in.at + 4)) + 8;
    if (!image.Contains(in.at, size)) ThrowFormat("the SampleCell instrument runs past its image", "WriteSampleCellFiles");
    ByteBuffer ins = image.Slice(in.at, size);
    std::string insPath = SafeChildPath(destFolder, MakeLegalName(in.name.empty() ? "SampleCell" : in.name) + ".ins");
    // The .ins is claimed before its samples are touched, so refusing it skips them too; a cancel
    // ends the whole run.
    if (ClaimTargetFile(asker, insPath, ".ins", 8, answer) != tfc::kWrite) {
      if (answer == tfc::kCancel) break;
      continue;
    }
    // The instrument's file list names its samples; each becomes name.aif beside the .ins.
    const int64_t filp = FindChunk(ins, "FILP", 12, true);
    // An instrument without "FILP" gets a count of 0 and is written unchanged.
    const int64_t count = filp > 0 ? GetBE(ins, filp + 8, 4) : 0;
    const int64_t entrySize = filp > 0 ? GetBE(ins, filp + 12, 4) : 68;
    // The zero-length test sits at the entry's end, so entry i must fit whole: entry 0 spans filp
    // + 16 to filp + 84.
    for (int64_t i = 0; i < count && entrySize == 68 && ins.Contains(filp + 16 + 68 * (i + 1), 0); ++i) {
      const int64_t e = filp + 16 + 68 * i;
      const std::string name = GetSampleCellFILPName(ins, e, 68);
      const int64_t data = FindSampleCellSampleData(image, Tag(ins, e + 64), GetBE(ins, e + 28, 4), name);
      if (data < 0 || !image.Contains(data, 8)) continue;
      // A sample whose stated size runs past the image is cut at the image's end, whereas an
      // instrument in that state throws.
      const ByteBuffer aif = AsAiff(asker, image.Slice(data, std::min<int64_t>(int64_t(GetDWordBE(image, data + 4)) + 8,
                                                                        int64_t(image.size()) - data)));
      if (aif.empty()) continue;
      // 27 characters plus ".aif" make 31, the most the entry can name.
      std::string path = SafeChildPath(destFolder, MakeLegalName(name).substr(0, 27) + ".aif");
      SetStatusText(asker, "Writing \"" + name + "\" to " + path);
      const int32_t a = ClaimTargetFile(asker, path, ".aif", 8, answer);
      if (a == tfc::kCancel) break;
      if (a != tfc::kWrite) continue;
      sfio::ReplaceFile(path, aif.span());
      // The entry names the file as written (at most 31 characters fit the entry).
      std::string file = StripPath(path).substr(0, 31);
      // The name field is a length byte followed by the characters: "kick.aif" is stored as 8 and
      // then its 8 characters.
      ByteBuffer field(32);
      field[0] = uint8_t(file.size());
      field.Write(1, ByteBuffer::FromString(file).span());
      ins.Write(e + 32, field.span());
      // The tag at e + 64 helped to find the sample above, so it may change only after that
      // lookup.
      ins.Write(e + 64, ByteBuffer::FromString("AIFF").span());
    }
    // Written last because the loop above edits the entries in ins.
    sfio::ReplaceFile(insPath, ins.span());
    ++written;
  }
  return written > 0 ? 2 : 1;
}

}  // namespace velunor
