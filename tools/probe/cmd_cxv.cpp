// velunor-probe cxv SCRIPT.json DEST: drives the Roland output object with zones and sample files that a
// JSON script describes, into the folder DEST, and prints what was written as JSON.
//
//   {"target": 305,               305 Fantom (or 318-325), 237 XV-5080, 211 S-700 (DEST: a disk image)
//    "layout": "card",            Fantom: "card" (DEST set up as a card) or "archive" (DEST the archive root)
//    "slot": -1,                  the drop location (-1 free slots)
//    "settings": {"FantomVelAverage": "0"},
//    "samples": [{"channels": 1, "rate": 44100, "frames": 4000, "amplitude": 0.5, "root": 60, "name": "Pno"}],
//    "objects": [{"name": "PNO:Grand", "zones": [{"sample": 0, "loKey": 48, "hiKey": 60, "loVel": 1,
//                 "hiVel": 127, "volume": 0, "pan": 0, "coarse": 0, "fine": 0, "rootKey": 60}]}],
//    "batch": false}              true: every object with WriteFile false and one WriteFiles at the end
// Samples are written as smplNNNN.wav (Fantom, numbered after those in the sample folder) or
// Sample/NNNN.wav (XV-5080), then handed over with AddWaves.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/settings.h"
#include "json.h"
#include "probe.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/fantom/fantom_card.h"
#include "samples/extract.h"
#include "samples/writer.h"

using namespace velunor;
using namespace velunor::roland;
namespace fs = std::filesystem;

namespace {

std::string Four(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

void WriteSample(Asker& asker, const fs::path& path, const probe::Json& s, int flavour, int channels) {
  SampleInfo r;
  r.SampleRate = static_cast<int32_t>(s.Num("rate", 44100));
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = 16;
  r.RootKey = static_cast<uint8_t>(s.Num("root", 60));
  const int frames = static_cast<int>(s.Num("frames", 4000));
  if (frames < 1 || frames > 10000000 || r.SampleRate < 1000 || r.SampleRate > 192000)
    throw Error(err::kBadFormat, "sample frames or rate out of range", "cxv");
  r.SE = frames;
  r.LE = frames - 1;
  r.Name = s.Str("name", path.stem().string());
  const double amp = s.Num("amplitude", 0.5);
  ByteBuffer data(static_cast<size_t>(frames) * 2 * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      PutIntLE(data, (static_cast<int64_t>(f) * channels + c) * 2,
               static_cast<int64_t>(std::lround(std::sin(f * 0.07 + c) * amp * 32767)));
  ByteBuffer header, chunk;
  r.DataSize = static_cast<int32_t>(data.size());
  WriteSampleHeader(header, chunk, 1, r, ft::kWav, flavour);
  const int file = GetFreeFileNumber();
  OpenFileNumber(file, path.string(), FileMode::ReadWrite);
  int fn = file;
  int32_t target = 0;
  WriteSampleData(asker, path.string(), fn, r, header, data, chunk, ft::kWav, target, 0);
  CloseFileNumber(fn);
}

int Run(const probe::Args& args) {
  if (args.size() != 2) return probe::Fail("usage: cxv SCRIPT.json DEST");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  try {
    const probe::Json script = probe::ParseJson(ReadTextFile(probe::LoadsAsker(), probe::PcPath(args[0])));
    const fs::path dest = fs::absolute(args[1]);
    const bool s700 = static_cast<int32_t>(script.Num("target", ft::kFantom)) == kCxvS700;
    if (!s700) fs::create_directories(dest);
    for (const auto& [k, v] : script["settings"].members) SaveOption(k, v.kind == probe::Json::kString ? v.text : script["settings"].Str(k, ""));
    int32_t type = static_cast<int32_t>(script.Num("target", ft::kFantom));
    const bool fantom = IsFantomCode(type);
    fs::path destDir, sampleFolder;
    if (fantom) {
      if (script.Str("layout", "card") == "archive") {
        EnsureArchiveRoot(dest);
        destDir = dest / "Snd";
        sampleFolder = dest / ArchiveSampleFolderName(NextArchiveNumber(destDir));
      } else {
        FormatFantomCard(asker, dest);
        destDir = dest / "Roland" / "Snd";
        sampleFolder = SampleFolderOfDestination(destDir, 0);
      }
    } else if (s700) {
      // The samples wait in a private folder until the object image takes them onto the disk.
      destDir = "{" + dest.string() + "}";
      std::string tmpl = (fs::temp_directory_path() / "velunor-cxv-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) throw Error(err::kDeviceIO, "cannot make a sample folder", "cxv");
      sampleFolder = tmpl;
    } else {
      destDir = dest;
      sampleFolder = dest / "Sample";
    }
    fs::create_directories(sampleFolder);
    struct RemoveAfter {
      fs::path p;
      ~RemoveAfter() {
        std::error_code ec;
        if (!p.empty()) fs::remove_all(p, ec);
      }
    } removeAfter{s700 ? sampleFolder : fs::path()};
    // The sample files and the wave map.
    WaveMap map;
    std::vector<int> rowOfSample;
    int32_t last = 0;
    if (fantom) GetNextFantomSampleNumber(sampleFolder.string(), last, 10, FantomNumbering());
    int next = last + 1;
    for (const probe::Json& s : script["samples"].items) {
      const int ch = static_cast<int>(s.Num("channels", 1)) == 2 ? 2 : 1;
      rowOfSample.push_back(static_cast<int>(map.size()));
      if (fantom) {
        const fs::path p = sampleFolder / ("smpl" + Four(next) + ".wav");
        WriteSample(asker, p, s, ft::kFantom, ch);
        map.push_back({p.string(), s.Str("name", p.stem().string()), p.filename().string(), ch == 2 ? "2" : ""});
        next += ch;
      } else {
        // The XV-5080 keeps mono files: a stereo sample is two files, left then right.
        const fs::path p = sampleFolder / (Four(next) + ".wav");
        WriteSample(asker, p, s, 0, 1);
        if (ch == 2) WriteSample(asker, sampleFolder / (Four(next + 1) + ".wav"), s, 0, 1);
        map.push_back({p.string(), s.Str("name", p.stem().string()), p.filename().string(), ch == 2 ? "2" : ""});
        next += ch;
      }
    }
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    std::string d = destDir.string();
    const bool ok = x.SetType(type, d, static_cast<int32_t>(script.Num("slot", -1)), ByteBuffer{});
    std::ostringstream o;
    o << "{\"setType\":" << (ok ? "true" : "false") << ",\"target\":" << type
      << ",\"archive\":" << probe::JsonString(x.ArchiveNumber()) << ",\"results\":[";
    if (ok) {
      std::vector<int32_t> mods(map.size(), 0);
      x.AddWaves(map, &mods);
      // Rows of the wave table: a stereo XV-5080 sample takes two.
      std::vector<int> tableRow;
      int row = 0;
      for (const probe::Json& s : script["samples"].items) {
        tableRow.push_back(row);
        row += (!fantom && static_cast<int>(s.Num("channels", 1)) == 2) ? 2 : 1;
      }
      const bool batch = script.Bool("batch", false);
      bool first = true;
      for (const probe::Json& obj : script["objects"].items) {
        for (const probe::Json& zj : obj["zones"].items) {
          CKontaktStruct z;
          const int si = static_cast<int>(zj.Num("sample", 0));
          if (si < 0 || static_cast<size_t>(si) >= tableRow.size()) throw Error(err::kBadFormat, "zone names no sample", "cxv");
          const probe::Json& s = script["samples"].items[static_cast<size_t>(si)];
          z.wInfo.SampleNum = tableRow[static_cast<size_t>(si)];
          z.wInfo.Channels = static_cast<int>(s.Num("channels", 1)) == 2 ? 2 : 1;
          z.SampleFileName = x.WaveTable()[static_cast<size_t>(z.wInfo.SampleNum)][0];
          z.wInfo.LoKey = static_cast<int32_t>(zj.Num("loKey", 0));
          z.wInfo.HiKey = static_cast<int32_t>(zj.Num("hiKey", 127));
          z.wInfo.LoVel = static_cast<int32_t>(zj.Num("loVel", 1));
          z.wInfo.HiVel = static_cast<int32_t>(zj.Num("hiVel", 127));
          z.wInfo.RootKey = static_cast<int32_t>(zj.Num("rootKey", s.Num("root", 60)));
          z.wInfo.CoarseTune = static_cast<int32_t>(zj.Num("coarse", 0));
          z.wInfo.FineTune = static_cast<int32_t>(zj.Num("fine", 0));
          z.Volume = static_cast<int32_t>(zj.Num("volume", 0));
          z.Pan = static_cast<int32_t>(zj.Num("pan", 0));
          x.AddSample(z);
        }
        const int32_t r = x.ReturnObject(destDir.string(), obj.Str("name", "Object"), !batch);
        o << (first ? "" : ",") << r;
        first = false;
      }
      if (batch) x.WriteFiles(destDir.string(), script["objects"].items.empty() ? "Object" : script["objects"].items[0].Str("name", "Object"));
    }
    o << "],\"dropped\":" << x.DroppedZones() << ",\"written\":[";
    for (size_t i = 0; i < x.WrittenFiles().size(); ++i) o << (i ? "," : "") << probe::JsonString(x.WrittenFiles()[i]);
    o << "]}";
    std::cout << o.str() << "\n";
    return ok ? 0 : 1;
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("cxv", "SCRIPT.json DEST -- drives the Roland output object from a JSON script of samples and zones",
                      Run);
