/*
 * Copies the samples of an EOS bank into a Kurzweil image. Object records grow in one buffer while
 * byte-swapped sample data gather in a second, and the two are joined at the end. Each object
 * stores word positions in the data buffer, so a sample's channels are appended before its object
 * is written. Presets only change the status text. An Error on the way is logged, shown and turned
 * into the result 1.
 */
#include "converters/krz_eos.h"

#include <filesystem>
#include <vector>

#include "converters/converter_options.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/eos_bank.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "samples/writer.h"

namespace velunor::kurzweil {

namespace {
constexpr int32_t kMaxSamples = 800;  // IDs 200..999
}  // namespace

void WriteKurzweilSampleObject(ByteBuffer& image, const KurzweilSampleRecord& s, int64_t& writePosition) {
  // Room for the name and at least one NUL: 5 characters take 6 bytes, 6 take 8, 16 take 18.
  const int64_t nameField = (static_cast<int64_t>(s.name.size()) + 2) & ~int64_t{1};  // with its NUL, even
  // The ID has the low ten bits, enough for 999, the highest that EOStoKurzweil hands out.
  writePosition += PutKurzweilSampleBlock(
      image, writePosition, (kSample << 8) | (s.id & 0x3FF), s.name, nameField, s.channels,
      [&](ByteBuffer& b, int64_t h, int32_t i) {
        b[h] = static_cast<uint8_t>(s.rootKey);
        b[h + 1] = s.loop ? 0 : 0x80;
        PutBE(b, h + 8, s.start[i]);
        PutBE(b, h + 12, s.start[i]);
        // Loop start and end are positions in the whole data area, not in the sample: start 1002,
        // loopStart 200 and 1000 frames give 1202 and 2002.
        PutBE(b, h + 16, s.start[i] + s.loopStart);
        PutBE(b, h + 20, s.start[i] + s.frames);
        // Truncated to whole nanoseconds, 44100 Hz giving 22675; a rate of 0 or less stores 0
        // instead of dividing by it.
        PutBE(b, h + 28, s.rate > 0 ? 1'000'000'000LL / s.rate : 0);
      });
}

int32_t EOStoKurzweil(Asker& asker, const std::string& sourcePath, const ByteBuffer& bank, const std::string& outPath, bool quiet) {
  const RunConverterOptions runOptions;
  std::string name;
  ShowStatus(asker, 1);
  // Declared ahead of the try, so every return below passes its destructor.
  const StatusCloser close{asker};
  try {
    if (outPath.empty()) return 1;
    const int64_t form = emu::FindEOSForm(bank);
    if (form < 0) ThrowFormat("not an EOS bank", "EOStoKurzweil");
    std::vector<emu::EOSTocEntry> toc;
    if (std::string why = emu::ReadEOSToc(bank, form, toc); !why.empty()) ThrowFormat(why, "EOStoKurzweil");
    // Behind a prefix block the bank's name leads the image; a bank as saved is named by its file.
    name = form == 512 ? BytesToText(bank, 0, 16) : std::filesystem::path(sourcePath).stem().string();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    SetStatusText(asker, "Converting " + name);
    ByteBuffer image(kFirstObject);
    image.Write(0, ByteBuffer::FromString("PRAM").span());
    ByteBuffer data;
    int64_t write = kFirstObject;
    int32_t count = 0, done = 0;
    // Counted ahead of the conversion, because the limit is checked before any sample is read and
    // the progress display needs the total.
    for (const emu::EOSTocEntry& t : toc) count += t.tag == "E3S1";
    if (count > kMaxSamples) ThrowFormat("the bank holds more than 800 samples", "EOStoKurzweil");
    for (const emu::EOSTocEntry& t : toc) {
      if (t.tag != "E3S1") continue;
      const int64_t chunk = form + t.offset;
      const emu::EmuSampleInfo info = emu::GetEmuSampleInfo(bank, chunk, true);
      KurzweilSampleRecord s;
      s.name = BytesToText(bank, chunk + 10, 16);
      SetStatusText(asker, "Translating " + name + "\nSample: \"" + s.name + "\"");
      ShowProgressPercent(asker, done, count);
      s.id = 200 + done++;
      s.channels = info.channelClass == 3 ? 2 : 1;
      s.rootKey = emu::GetEmuSampleRootKey(bank, chunk, 210);
      s.loop = info.loop;
      s.rate = info.rate;
      s.frames = info.frames;
      s.loopStart = info.loopStart;
      // The data fields at 30 (left) and 34 (right) count bytes from the chunk; a right-only sample has its
      // one channel at 34.
      for (int32_t c = 0; c < s.channels; ++c) {
        const int64_t field = (s.channels == 2 ? (c == 0 ? 30 : 34) : info.channelClass == 2 ? 34 : 30);
        const int64_t from = chunk + GetDWordLE(bank, chunk + field);
        ByteBuffer channel = bank.Slice(from, 2 * s.frames);
        SwapSampleBytes(channel, 16);
        // Taken before the append. The zero word added after each channel counts too: a first
        // channel of 1000 frames puts the next one at 1001.
        s.start[c] = static_cast<int64_t>(data.size()) / 2;
        data.append(channel);
        data.push_back(0);
        data.push_back(0);
      }
      WriteKurzweilSampleObject(image, s, write);
    }
    for (const emu::EOSTocEntry& t : toc)
      if (t.tag == "E4P1")
        SetStatusText(asker, "Checking Preset \"" + BytesToText(bank, form + t.offset + 10, 16) +
                      "\" for validity, please wait...");
    // The sample data start where the objects end, so this size has to be taken after the last
    // object and before the data are appended.
    PutBE(image, 4, static_cast<int64_t>(image.size()));
    image.append(data);
    if (WriteBufferWithSampleTempFile(outPath, image) != 2)
      throw Error(err::kPathFileAccess, "cannot write " + outPath, "EOStoKurzweil");
  } catch (const Error& e) {
    WriteLog("EOStoKurzweil Error; Last Error: " + std::to_string(e.systemError()) + "  Description: " +
             e.description());
    NoteReportedError(e.description());
    asker.Message("There was an error converting " + sourcePath + " to " + outPath + ".\r\n\r\n" + GetErrorReportText(name) +
            "\r\n\r\nError: " + std::to_string(e.number()),
        kOKOnly | kCritical, "Translation Error");
    return 1;
  }
  if (!quiet) asker.Message("Finished converting \"" + name + "\" to Kurzweil file.");
  return 2;
}

}  // namespace velunor::kurzweil
