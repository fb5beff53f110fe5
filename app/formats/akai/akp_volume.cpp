#include "formats/akai/akp_volume.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_wav.h"
#include "formats/akai/akp.h"
#include "formats/akai/akp_import.h"
#include "samples/sample_options.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/gigawavehead.h"

namespace velunor::akai {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kProgramAt = 0x4000;
constexpr int kBlock = 192;
constexpr int64_t kS3000Entries = 12240 / kEntrySize;
constexpr int32_t kPanLeft = -50, kPanRight = 50;

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsBuiltInWave(const std::string& name) {
  const std::string u = UpperAscii(name);
  return u == "SAWTOOTH" || u == "PULSE" || u == "SINE";
}

// The zone's sample file, only as a plain name inside the program's folder; "" when the name could leave it.
std::string SamplePath(const fs::path& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return {};
  return (folder / (name + ".wav")).string();
}

using MadeSample = AkaiVolumeSamples::Made;

// The fields of zone slot s of the block at k: the record's name and fields, and the per-zone bytes.
void CopyZone(const ByteBuffer& src, int64_t sk, int sz, ByteBuffer& dst, int64_t dk, int dz) {
  const int64_t from = sk + kKeygroupZone + kZoneSize * sz, to = dk + kKeygroupZone + kZoneSize * dz;
  for (int i = 12; i < kZoneSize; ++i) dst[to + i] = src[from + i];
  dst[dk + 132 + dz] = src[sk + 132 + sz];
  dst[dk + 136 + dz] = src[sk + 136 + sz];
  dst[dk + 140 + 2 * dz] = src[sk + 140 + 2 * sz];
  dst[dk + 141 + 2 * dz] = src[sk + 141 + 2 * sz];
}

void ClearZoneNames(ByteBuffer& block) {
  for (int z = 0; z < 4; ++z) PutAkaiName(block, kKeygroupZone + kZoneSize * z, "");
}

struct Import : AkaiVolumeSamples {
  explicit Import(Asker& a) : asker(a) {}
  Asker& asker;  // the missing samples are reported here
  fs::path folder;
  int32_t mode = 0;
  std::vector<std::string>* fileList = nullptr;
  std::map<std::string, MadeSample> made;  // by .wav path
  std::set<std::string> reported;          // missing names already reported
  int poolFd = -1;      // mode 202
  int64_t poolLength = 0;

  // One wave-pool entry: head, data, and the sampler record ("smpl" 60, "3gix" 4).
  MadeSample ConvertForPool(const std::string& path, const std::string& stem) {
    ByteBuffer wav;
    if (LoadFile(asker, path, wav) != 0 || wav.size() < 12 || wav.Slice(0, 4).ToString() != "RIFF")
      ThrowFormat("not a WAV file", path);
    const int64_t fmt = FindChunk(wav, "fmt ", 12), data = FindChunk(wav, "data", 12);
    if (fmt == 0 || data == 0 || !wav.Contains(fmt + 8, 16)) ThrowFormat("no \"fmt \" or \"data\" chunk", path);
    const int64_t size = std::min<int64_t>(GetDWordLE(wav, data + 4), static_cast<int64_t>(wav.size()) - data - 8);
    const int32_t channels = std::max(1, GetWordLE(wav, fmt + 10));
    const int32_t rate = std::max<int32_t>(1, static_cast<int32_t>(GetDWordLE(wav, fmt + 12)));
    ByteBuffer head = BuildGigaWaveHeader(size);
    head.Write(20, wav.View(fmt + 8, 16));
    const std::string poolName = stem.substr(0, static_cast<size_t>(kGigaWaveNameBytes - 1));
    head.Write(kGigaWaveNameAt, ByteBuffer::FromString(poolName).span());
    ByteBuffer tail(80);
    tail.Write(0, ByteBuffer::FromString("smpl").span());
    PutLE(tail, 4, 60);
    tail.Write(68, ByteBuffer::FromString("3gix").span());
    PutLE(tail, 72, 4);
    const int64_t smpl = FindChunk(wav, "smpl", 12);
    if (smpl != 0 && wav.Contains(smpl + 8, 60)) {
      tail.Write(16, wav.View(smpl + 16, 52));
      // Sampler bytes past the standard 60: unity note, its offset and fine tune, and the loop mode.
      const int64_t d = smpl + 8;
      if (GetDWordLE(wav, smpl + 4) > 60 && wav.Contains(d + 62, 5)) {
        const int64_t cents = 100 * (wav[d + 62] - ToSignedByte(wav[d + 63])) + ToSignedByte(wav[d + 64]);
        const int64_t unity = std::clamp<int64_t>((cents >= 0 ? cents : cents - 99) / 100, 0, 127);
        const double fraction = std::clamp<double>(static_cast<double>(cents - 100 * unity), 0, 99.999) * 42949672.96;
        PutLE(tail, 20, unity);
        PutLE(tail, 24, static_cast<int64_t>(static_cast<uint32_t>(fraction)));
        PutLE(tail, 36, wav[d + 66] < 2 || wav[d + 66] == 5 ? 0 : 1);
        PutLE(tail, 40, 0);
        PutLE(tail, 44, 0);
      }
    } else {
      PutLE(tail, 16, 1000000000 / rate);
      PutLE(tail, 20, 60);
      PutLE(tail, 56, std::max<int64_t>(0, size / 2 / channels - 1));
    }
    WriteAt(poolFd, head.data(), head.size(), poolLength, "S5000ToAkai");
    WriteAt(poolFd, wav.data() + data + 8, static_cast<size_t>(size), poolLength + kGigaWaveHeadBytes, "S5000ToAkai");
    WriteAt(poolFd, tail.data(), tail.size(), poolLength + kGigaWaveHeadBytes + size, "S5000ToAkai");
    MadeSample m;
    m.left = MakeAkaiTempName(stem, ft::kAkaiS5000Program, 0, used);
    objects.push_back({m.left, 25, poolLength});
    poolLength += kGigaWaveHeadBytes + size + static_cast<int64_t>(tail.size());
    return m;
  }

  // The sample of a zone, converted on first use; nullptr when missing (reported once).
  const MadeSample* Sample(const std::string& zoneName) {
    const std::string path = SamplePath(folder, zoneName);
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
      if (!IsBuiltInWave(zoneName) && reported.insert(zoneName).second)
        asker.Message("A sample called \"" + zoneName + "\" is not found in this directory \"" + folder.string() +
                "\". This sample will be skipped.",
            kOKOnly | kExclamation);
      return nullptr;
    }
    auto it = made.find(path);
    if (it != made.end()) return &it->second;
    const MadeSample m = mode == kS5000ImportGiga ? ConvertForPool(path, zoneName) : Convert(asker, path, zoneName);
    if (fileList) RemoveFromList(*fileList, -1, path);
    return &made.emplace(path, m).first->second;
  }
};

// The keygroup blocks of one .akp keygroup (built at k of program): zones that name no sample are left out,
// a stereo sample takes two slots, and zones past the fourth slot continue in a copy of the block.
void LayOutKeygroup(Import& im, const ByteBuffer& akp, const AkpKeygroupLayout& g, const ByteBuffer& program,
                    int64_t k, std::vector<ByteBuffer>& blocks) {
  const ByteBuffer source = program.Slice(k, kBlock);
  ByteBuffer blank = source;
  ClearZoneNames(blank);
  ByteBuffer cur = blank;
  int slot = 0;
  for (int z = 0; z < 4; ++z) {
    const std::string name = GetAkpZoneName(akp, g.zone[z]);
    if (name.empty()) continue;
    const MadeSample* s = im.Sample(name);
    if (!s) continue;
    const int need = s->stereo() ? 2 : 1;
    if (slot + need > 4) {
      blocks.push_back(cur);
      cur = blank;
      slot = 0;
    }
    const int64_t d = g.zone[z];
    auto place = [&](int at, const std::string& zoneName) {
      CopyZone(source, 0, z, cur, 0, at);
      PutAkaiName(cur, kKeygroupZone + kZoneSize * at, zoneName);
      const int64_t zr = kKeygroupZone + kZoneSize * at;
      if (im.mode == kS5000ImportGiga) {
        cur[zr + 18] = static_cast<uint8_t>(ToUnsigned(ToSignedByte(akp[d + kZonePan]) / 2) & 0xFF);
        cur[132 + at] = akp[d + kZoneKeyTrack] == 1 ? 0 : 1;
      }
    };
    place(slot, s->left);
    if (s->stereo()) {
      place(slot + 1, s->right);
      cur[kKeygroupZone + kZoneSize * slot + 18] = static_cast<uint8_t>(ToUnsigned(kPanLeft));
      cur[kKeygroupZone + kZoneSize * (slot + 1) + 18] = static_cast<uint8_t>(kPanRight);
    }
    slot += need;
  }
  blocks.push_back(cur);
}

ByteBuffer BuildImage(Import& im, const ByteBuffer& akp, const AkpLayout& layout, const std::string& programName) {
  ByteBuffer program = BuildS3000ProgramFromAkp(akp, layout);
  std::vector<ByteBuffer> blocks;
  for (size_t m = 0; m < layout.keygroups.size(); ++m) {
    SetStatusPercent(im.asker, static_cast<int>(m * 100 / layout.keygroups.size()));
    LayOutKeygroup(im, akp, layout.keygroups[m], program, static_cast<int64_t>(kBlock * (m + 1)), blocks);
  }
  ByteBuffer body = program.Slice(0, kBlock);
  for (const ByteBuffer& b : blocks) body.append(b);
  const std::string name =
      im.shortNames ? MakeAkaiName(programName) : MakeAkaiTempName(programName, ft::kAkaiS5000Program, 0, im.used);
  std::vector<AkaiImageObject> objects;
  for (const AkaiImageObject& o : im.objects)
    objects.push_back({o.name, o.length, im.mode == kS5000ImportGiga ? 0 : o.place});
  return AssembleS3000ProgramImage(std::move(body), name, objects,
                                   im.mode == kS5000ImportGiga ? ByteBuffer() : im.spill);
}

}  // namespace

std::string AkaiVolumeSamples::Name(const std::string& longName, char side) {
  if (!shortNames) return MakeAkaiTempName(longName, ft::kAkaiS5000Program, side, used);
  std::string n = MakeAkaiName(side == 'L' ? longName + "-L" : longName);
  if (side == 'L') PadAkaiStereoName(n);
  ShortenUniqueName(n, used, kAkaiNameLength, side == 'L');
  return n;
}

void AkaiVolumeSamples::AddObject(const std::string& name, ByteBuffer& object) {
  PutAkaiName(object, 3, name);
  const int64_t length = static_cast<int64_t>(object.size());
  objects.push_back({name, length, static_cast<int64_t>(spill.size())});
  spill.append(object);
  PadToMultiple(spill, kClusterBytes);
}

AkaiVolumeSamples::Made AkaiVolumeSamples::Convert(Asker& asker, const std::string& path, const std::string& stem) {
  ByteBuffer left, right;
  if (!ConvertToAkaiSample(asker, path, left, right)) ThrowFormat("no sample data", path);
  Made m;
  SetAkaiSampleDefaults(left);
  if (right.size() <= static_cast<size_t>(kS1000Block)) {
    m.left = Name(stem, 0);
    AddObject(m.left, left);
    return m;
  }
  SetAkaiSampleDefaults(right);
  m.left = Name(stem, 'L');
  if (shortNames) {
    std::string base = m.left.substr(0, std::min<size_t>(10, m.left.size()));
    base.resize(10, ' ');
    m.right = base + "-R";
    used.Add(m.right);
  } else {
    m.right = MakeAkaiTempName(stem, ft::kAkaiS5000Program, 'R', used);
  }
  AddObject(m.left, left);
  AddObject(m.right, right);
  return m;
}

ByteBuffer AssembleS3000ProgramImage(ByteBuffer program, const std::string& name,
                                     const std::vector<AkaiImageObject>& objects, const ByteBuffer& data,
                                     int32_t maxKeygroups) {
  const int64_t keygroups = static_cast<int64_t>(program.size()) / kBlock - 1;
  const int32_t most = std::min(maxKeygroups, 255);
  if (keygroups > most)
    ThrowFormat("the program needs " + std::to_string(keygroups) + " keygroups; an S3000 program holds at most " +
                    std::to_string(most),
                "AssembleS3000ProgramImage");
  if (objects.size() + 1 > static_cast<size_t>(kS3000Entries))
    ThrowFormat("more samples than an S3000 volume directory holds", "AssembleS3000ProgramImage");
  program[kProgramKeygroupCount] = static_cast<uint8_t>(keygroups);
  for (int64_t i = 0; i <= keygroups; ++i)
    SetAkaiKeygroupLink(program, kBlock * i, static_cast<int32_t>(i), 232);
  PutAkaiName(program, 3, name);
  // The head grows past 49,152 bytes only if the program needs it.
  const int64_t head =
      std::max(kS5000ImportHead, (kProgramAt + static_cast<int64_t>(program.size()) + kClusterBytes - 1) /
                                     kClusterBytes * kClusterBytes);
  ByteBuffer image(static_cast<size_t>(head));
  image.Write(kProgramAt, program.span());
  int32_t mark = 806;
  PutAkaiDirEntry(image, 0, name, kTypeS3000Program, static_cast<int64_t>(program.size()), kProgramAt, mark);
  int64_t entry = kEntrySize;
  for (const AkaiImageObject& o : objects) {
    mark = 806;
    PutAkaiDirEntry(image, entry, o.name, kTypeS3000Sample, o.length, head + o.place, mark);
    entry += kEntrySize;
  }
  image.append(data);
  return image;
}

int32_t S5000ToAkai(Asker& asker, const std::string& akpPath, ByteBuffer& image, int32_t mode,
                    std::string& sampleFile, std::vector<std::string>& fileList, bool shortNames) {
  image.clear();
  sampleFile.clear();
  Import im(asker);
  im.folder = fs::path(akpPath).parent_path();
  im.mode = mode;
  im.shortNames = shortNames;
  im.fileList = &fileList;
  const std::string programName = fs::path(akpPath).stem().string();
  ShowStatus(asker, 1, "Loading and preparing Akai S-5000 Program (\"" + programName + "\") and Samples...");
  int32_t result = 0;
  std::string pool;
  try {
    ByteBuffer akp;
    if (LoadFile(asker, akpPath, akp) != 0) ThrowFormat("cannot read the file", akpPath);
    const AkpLayout layout = ReadAkpLayout(akp);
    if (mode == kS5000ImportGiga) {
      pool = MakeSampleTempFile();
      im.poolFd = ::open(pool.c_str(), O_WRONLY | O_CLOEXEC);
      if (im.poolFd < 0) throw Error(err::kDeviceIO, "cannot open the sample temporary file");
    }
    ByteBuffer built = BuildImage(im, akp, layout, programName);
    if (im.poolFd >= 0) {
      if (::close(im.poolFd) != 0) throw Error(err::kDeviceIO, "cannot write the sample temporary file");
      im.poolFd = -1;
    }
    if (mode != kS5000ImportGiga && CurrentOptions<SampleOptions>().akaiPreference == "35") ConvertAkaiImageToS1000(built);
    image = std::move(built);
    if (mode == kS5000ImportGiga) {
      AttachSampleTempFile(image, pool, static_cast<int64_t>(image.size()));
      sampleFile = pool;
    }
    result = 2;
  } catch (const Cancelled&) {
    throw;
  } catch (const Error& e) {
    WriteLog("S5000ToAkai Error - " + akpPath + "; Error: " + std::to_string(e.number()) +
             "  Description: " + e.description());
    asker.Message("There was an error converting " + akpPath + " to Akai.\r\n\r\n" + GetErrorReportText(programName) +
            "\r\n\r\nError: " + std::to_string(e.number()) + " " + e.description(),
        kOKOnly | kCritical, "Translation Error");
    image.clear();
  }
  if (im.poolFd >= 0) ::close(im.poolFd);
  if (result != 2 && !pool.empty()) {
    std::error_code ec;
    fs::remove(pool, ec);
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::akai
