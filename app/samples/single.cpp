#include "samples/single.h"

#include <algorithm>
#include <filesystem>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "samples/mp3.h"
#include "samples/reader.h"
#include "samples/samplefiletools.h"
#include "samples/sampletools.h"
#include "samples/writer.h"
#include "samples/sample_options.h"
#include "foundation/question.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

bool Exists(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}
std::string FileStem(const std::string& p) { return fs::path(p).stem().string(); }
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Byte order of the target's samples: true for big-endian.
bool TargetBigEndian(int32_t t) { return t == ft::kAif || t == ft::kTritonSample || t == ft::kFusionSample; }
bool KeepsWideSamples(int32_t t, int32_t flavour) {
  return (t == ft::kWav || t == ft::kAif) && flavour != ft::kXv5080 && flavour != ft::kFantom;
}

// The first free "NNNN.wav" in the folder from number from on.
int32_t FirstFreeNumber(const std::string& folder, int32_t from) {
  for (int32_t n = std::max(1, from); n <= 9999; ++n) {
    std::string s = std::to_string(n);
    if (!Exists(WithSlash(folder) + std::string(4 - std::min<size_t>(4, s.size()), '0') + s + ".wav")) return n;
  }
  throw Error(err::kFileExists, "No free sample number in " + folder, "SingleSampleConvert");
}
std::string NumberedWav(const std::string& folder, int32_t n) {
  std::string s = std::to_string(n);
  return WithSlash(folder) + std::string(4 - std::min<size_t>(4, s.size()), '0') + s + ".wav";
}


// The "SMF1" reference of a .ksf: the file that holds its sample (empty when none).
std::string KsfReference(const ByteBuffer& image, const std::string& source) {
  const int64_t c = FindChunk(image, "SMF1", 0, true);
  if (c <= 0 && !(image.Contains(0, 4) && image.Slice(0, 4).ToString() == "SMF1")) return {};
  const int64_t at = (c > 0 ? c : 0) + 8;
  if (!image.Contains(at, 12)) ThrowRange("the .ksf reference is cut short", "SingleSampleConvert");
  std::string name = image.Slice(at, 12).ToString();
  name = name.substr(0, name.find('\0'));
  const std::string folder = GetFolder(source);
  if (name.rfind("MS", 0) != 0) return SafeChildPath(folder, name);
  // "MS" references name a sibling folder by the three characters at +2: its entry's characters 6 to 8.
  const std::string key = name.substr(2, 3);
  const fs::path parent = fs::path(folder).parent_path().parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.size() >= 8 && entry.substr(5, 3) == key)
      return SafeChildPath(SafeChildPath(parent.string(), fs::path(entry).stem().string()), name);
  }
  throw Error(err::kFileNotFound, "The sample file " + name + " that the .ksf names was not found",
              "SingleSampleConvert");
}

struct Work {
  SampleInfo r;
  ByteBuffer image, data, right;
  std::string kind;       // source kind: ".wav", ".aif", ... "Sd2f", "SFIL"
  bool littleFamily = true;  // 8-bit data: unsigned (WAV family) or signed (AIFF family)
};

// Reads the header of a source of type t into w.r. A file's header is read from the file (a data size beyond
// its end is cut to what it holds, with a log line); an image in memory is parsed as it is.
void ReadSourceHeader(const std::string& source, bool pcPath, Work& w, int32_t t) {
  int32_t type = t, pos = 0;
  if (!pcPath) {
    GetWAVInfo("", w.image, w.r, type, pos);
  } else if (!GetWAVInfo(source, ByteBuffer{}, w.r, type, pos)) {
    throw Error(err::kBadFormat, "The sample " + source + " could not be read", "SingleSampleConvert");
  }
}

// Takes the source's bytes into w (from the buffers for an image in memory, from the file for a PC path)
// and sets w.kind. False when a SampleCell image holds no data (noData set, buffer cut to 8 bytes).
bool TakeSourceBytes(const std::string& source, const std::string& second, bool pcPath, ByteBuffer& buffer,
                     Work& w, bool& noData) {
  SampleInfo& r = w.r;
  if (!pcPath) {
    r.Bits = 16;
    r.Channels = 1;
    r.SampleRate = 44100;
    r.Interleave = 1;
    if (second == "Sd2f" || source == "Sd2f") {
      w.kind = "Sd2f";
      w.data = std::move(buffer);
      buffer = ByteBuffer{};
      r.DataSize = static_cast<int32_t>(w.data.size());
    } else if (second == "SFIL" || source == "SFIL") {
      w.kind = "SFIL";
      if (!buffer.Contains(184, 4)) ThrowRange("the SampleCell sample file is cut short", "SingleSampleConvert");
      r.DataSize = GetBE(buffer, 184);
      if (r.DataSize < 1) {
        buffer.resize(8);
        noData = true;
        return false;
      }
      if (!buffer.Contains(1336, r.DataSize) || !buffer.Contains(752, 8) || !buffer.Contains(1022, 2))
        ThrowRange("the SampleCell sample data does not fit the file", "SingleSampleConvert");
      w.data = buffer.Slice(1336, r.DataSize);
    } else if (source == "AIFF" || source == "WAVE" || source == "SND") {
      w.image = std::move(buffer);
      buffer = ByteBuffer{};
      w.kind = "." + LowerAscii(source.substr(0, 3));
    }
  } else {
    w.kind = GetExtension(source);
    w.image = sfio::LoadWhole(source);
    static const char* known[] = {".wav", ".aif", ".s", ".ksf", ".snd", ".stw", ".afs", ".ebl"};
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return w.kind == k; })) {
      w.kind = LowerAscii(FileTypeExtension(FileTypeFromContent(source)));
      if (w.kind == ".aiff") w.kind = ".aif";
    }
  }
  return true;
}

// An Akai .s sample, joined with its "-L"/"-R" partner file when there is one. False when this is the right
// half of a pair and options ask for the left half alone to bring in both.
bool ReadPulsarSource(const std::string& source, bool pcPath, int32_t options, Work& w) {
  SampleInfo& r = w.r;
  ReadSourceHeader(source, pcPath, w, ft::kPulsarSample);
  r.Interleave = 1;
  const bool isLeft = r.Name.size() >= 2 && r.Name.ends_with("-L");
  const bool isRight = r.Name.size() >= 2 && r.Name.ends_with("-R");
  const std::string stem = source.size() > 4 ? source.substr(0, source.size() - 4) : source;
  std::string partner;
  if (isLeft && Exists(stem + "-R.s")) partner = stem + "-R.s";
  if (isRight && Exists(stem + "-L.s")) {
    if (options == 1) return false;
    partner = stem + "-L.s";
  }
  if (!w.image.Contains(r.DataStart, r.DataSize)) ThrowRange("the sample data does not fit the file", "SingleSampleConvert");
  w.data = w.image.Slice(r.DataStart, r.DataSize);
  if (!partner.empty()) {
    const ByteBuffer other = sfio::LoadWhole(partner);
    SampleInfo o;
    int32_t t = ft::kPulsarSample, p = 0;
    GetWAVInfo("", other, o, t, p);
    if (o.DataSize < r.DataSize || !other.Contains(o.DataStart, o.DataSize))
      throw Error(err::kBadFormat, "The partner file " + partner + " holds fewer frames", "SingleSampleConvert");
    ByteBuffer second2 = other.Slice(static_cast<int64_t>(other.size()) - r.DataSize, r.DataSize);
    ByteBuffer left = isLeft ? w.data : second2;
    ByteBuffer rightData = isLeft ? second2 : w.data;
    InterleaveStereo(left, rightData, 0);
    w.data = std::move(left);
    r.Channels = 2;
    r.DataSize *= 2;
  }
  return true;
}

// The rate and loop of a SampleCell sample file image (its data was taken already).
void ReadSampleCellSource(const ByteBuffer& buffer, Work& w) {
  SampleInfo& r = w.r;
  r.Interleave = 2;
  w.littleFamily = false;
  r.SampleRate = GetWordBE(buffer, 1022);
  const int32_t ls = GetBE(buffer, 752);
  if (ls < 0) {
    r.numLoops = 0;
    r.LS = 0;
    r.LE = r.DataSize / 2 - 1;
  } else {
    r.numLoops = 1;
    r.LS = static_cast<int32_t>(RoundHalfEven(ls / 2.0));
    r.LE = static_cast<int32_t>(RoundHalfEven(GetBE(buffer, 756) / 2.0));
  }
  r.SE = r.DataSize / 2;
}

// WAV, AIFF and the fixed-header formats: the data from DataStart, in 16 bits where the target needs it.
void TakeHeaderedData(int32_t targetType, int32_t flavour, Work& w) {
  SampleInfo& r = w.r;
  const std::string& k = w.kind;
  if (r.DataSize > 0) {
    const bool toSixteen = (r.Bits != 16 && r.Bits != 0 && !KeepsWideSamples(targetType, flavour)) ||
                           r.FloatData || (targetType == ft::kMp3 && r.Bits != 16);
    // Whole WAV and AIFF images convert with their headers; floating-point AIFF data (which the image
    // routine refuses) and the fixed-header formats convert as data.
    const bool image = (k == ".wav" || (k == ".aif" && !r.FloatData));
    if (toSixteen && image) {
      ConvertImageTo16Bit(w.image, r);
      r.FloatData = false;
    }
    if (!w.image.Contains(r.DataStart, r.DataSize))
      ThrowRange("the sample data does not fit the file", "SingleSampleConvert");
    w.data = w.image.Slice(r.DataStart, r.DataSize);
    if (toSixteen && !image) ConvertTo16Bit(w.data, r, r.Interleave == 2, w.littleFamily);
  }
}

// Reads the source into w. Returns false when the right half of an Akai pair is to be skipped.
bool ReadSource(std::string& source, const std::string& second, int32_t targetType, int32_t flavour,
                int32_t options, ByteBuffer& buffer, ByteBuffer& buffer2, Work& w, bool& noData) {
  SampleInfo& r = w.r;
  const bool pcPath = !source.empty() && source[0] == '/';
  auto header = [&](int32_t t) { ReadSourceHeader(source, pcPath, w, t); };
  if (!TakeSourceBytes(source, second, pcPath, buffer, w, noData)) return true;

  const std::string& k = w.kind;
  if (k == ".wav") {
    header(ft::kWav);
    if (pcPath) r.Name = FileStem(source);
    r.Interleave = 1;
  } else if (k == ".aif") {
    header(ft::kAif);
    if (pcPath) r.Name = FileStem(source);
    if (r.Interleave != 1) r.Interleave = 2;
    w.littleFamily = false;
  } else if (k == ".snd") {
    header(ft::kAkaiMpcSample);
    r.DataStart = 40;
  } else if (k == ".afs" || k == ".ebl") {
    header(k == ".afs" ? ft::kFusionSample : ft::kEmulatorXSample);
  } else if (k == ".ksf") {
    const std::string ref = KsfReference(w.image, source);
    if (!ref.empty()) {
      if (!Exists(ref)) throw Error(err::kFileNotFound, "The sample file " + ref + " was not found", "SingleSampleConvert");
      source = ref;
      w.image = sfio::LoadWhole(source);
    }
    header(ft::kTritonSample);
    r.Interleave = 2;
    w.littleFamily = false;
  } else if (k == ".s") {
    return ReadPulsarSource(source, pcPath, options, w);
  } else if (k == "Sd2f") {
    w.image = std::move(buffer2);
    buffer2 = ByteBuffer{};
    const int32_t size = r.DataSize;
    header(ft::kSoundDesigner);
    r.DataSize = size;
    r.Interleave = 2;
    w.littleFamily = false;
    return true;
  } else if (k == "SFIL") {
    ReadSampleCellSource(buffer, w);
    return true;
  } else {
    return true;  // nothing read: the sample stays empty
  }

  TakeHeaderedData(targetType, flavour, w);
  return true;
}

// Puts 16-, 24- or 32-bit data into the wanted byte order; 8-bit data changes sign instead when the families
// differ.
void ToOrder(ByteBuffer& data, SampleInfo& r, bool& littleFamily, bool wantBig) {
  const bool isBig = r.Interleave == 2;
  if (r.Bits == 8) {
    if (littleFamily == wantBig)
      for (auto& b : data) b ^= 0x80;
    littleFamily = !wantBig;
  } else if (isBig != wantBig) {
    SwapSampleBytes(data, r.Bits);
  }
  r.Interleave = wantBig ? 2 : 1;
}

// The file a single sample is written to in dest (empty when it goes back in the buffers): the source's
// name with the target's extension, a joined Akai pair without its "-L"/"-R", 8-character DOS names for the
// MPC and Korg targets.
std::string SingleOutputPath(const std::string& dest, const std::string& base, const std::string& ext,
                             int32_t targetType, bool mp3, bool akaiPair) {
  std::string path;
  if (!dest.empty()) {
    if (akaiPair) {
      path = SafeChildPath(dest, Trimmed(base.substr(0, base.size() - 2)) + ext);
    } else {
      std::string b = base;
      if (targetType == ft::kAkaiMpcSample || targetType == ft::kTritonSample) {
        UsedNames none;
        ShortenUniqueName(b, none, 8);
        b = MakeDosFileName(b).substr(0, 8);
      }
      path = SafeChildPath(dest, b + (mp3 ? ".mp3" : "") + ext);
    }
  }
  return path;
}

// A stereo sample into a mono-only target: one "-L" and one "-R" file, or the two halves in the buffers.
SingleResult WriteMonoHalves(Asker& asker, Work& w, const std::string& dest, const std::string& ext, int32_t mode,
                             int32_t targetType, int32_t flavour, bool wantBig, int32_t akaiCode, ByteBuffer& buffer,
                             ByteBuffer& buffer2) {
  SampleInfo& r = w.r;
  ByteBuffer& data = w.data;
  ToOrder(data, r, w.littleFamily, wantBig);
  r.Channels = 1;
  ByteBuffer left = std::move(data), right;
  UninterleaveStereo(left, right, 0);
  r.DataSize = static_cast<int32_t>(left.size());
  if (targetType == ft::kPulsarSample) AlignLoopEnd(left, right, r, akaiCode);
  const size_t width = targetType == ft::kPulsarSample ? 10 : 6;
  std::string stem = r.Name;
  stem.resize(width, ' ');
  std::string lastPath;
  for (int half = 0; half < 2; ++half) {
    SampleInfo h = r;
    h.Name = stem + (half == 0 ? "-L" : "-R");
    ByteBuffer& part = half == 0 ? left : right;
    h.DataSize = static_cast<int32_t>(part.size());
    ByteBuffer hd, ch;
    if (!dest.empty()) {
      std::string p = SafeChildPath(dest, h.Name + ext);
      CheckTargetFile(asker, p, ext, targetType == ft::kPulsarSample ? 0x380 : 0x580);
      WriteSampleHeader(hd, ch, mode, h, targetType, 0);
      WriteWholeSampleFile(asker, p, h, hd, part, ch, targetType);
      lastPath = p;
    } else {
      ByteBuffer& out = half == 0 ? buffer : buffer2;
      WriteSampleHeader(hd, ch, mode, h, targetType, flavour);
      out = std::move(hd);
      out.append(part);
    }
  }
  if (dest.empty()) return {SingleResultKind::kInBuffers, {}};
  return {SingleResultKind::kWritten, lastPath};
}

// The converted sample as one image in buffer (header, data, a WAV's trailing chunk), its RIFF or FORM size
// set.
SingleResult ReturnInBuffers(ByteBuffer& buffer, ByteBuffer& header, const ByteBuffer& data, const ByteBuffer& chunk,
                             int32_t targetType) {
  buffer = std::move(header);
  buffer.append(data);
  if (targetType == ft::kWav && chunk.size() > 11) buffer.append(chunk);
  if (targetType == ft::kWav || targetType == ft::kAif) {
    // Sizes of a rebuilt image (the data writer does this for files).
    const int64_t total = static_cast<int64_t>(buffer.size());
    if (targetType == ft::kWav) PutLE(buffer, 4, total - 8);
    else PutBE(buffer, 4, total - 8);
  }
  return {SingleResultKind::kInBuffers, {}};
}

// The destination file for the target (a numbered Fantom or E-mu name where the target numbers its samples)
// and the answer to the overwrite question, tfc::kWrite where none is asked.
int32_t ChooseTargetFile(Asker& asker, std::string& path, const std::string& dest, const std::string& ext,
                         const SampleInfo& r, int32_t targetType, int32_t flavour, int32_t options,
                         const FantomIndex& fantom) {
  int32_t answer = tfc::kWrite;
  if (flavour == ft::kAkaiS5000Program && targetType == ft::kWav) {
  } else if (targetType == ft::kPulsarSample) {
    if (path.empty()) path = SafeChildPath(dest, r.Name + ".s");
    CheckTargetFile(asker, path, ext, 0x380);
  } else if (targetType == ft::kTritonSample) {
    CheckTargetFile(asker, path, ext, 0x580);
  } else if (flavour == ft::kFantom) {
    int32_t last = 0;
    GetNextFantomSampleNumber(dest, last, 10, fantom);
    path = WithSlash(dest) + FantomSampleName(last + 1) + ext;
  } else if (targetType == ft::kEmulatorXSample) {
    int32_t n = 0;
    const fs::path d(dest);
    path = GetNextEblSampleName(WithSlash(d.parent_path().string()), d.filename().string(), n);
    if (path.empty()) throw Error(err::kFileExists, "No free sample name in " + dest, "SingleSampleConvert");
  } else if (flavour != ft::kXv5080 && targetType != ft::kXv5080) {
    answer = CheckTargetFile(asker, path, ext, kYesNoCancel, nullptr, (options & 0x2000) != 0);
  }
  return answer;
}

// XV-5080 targets: numbered WAV files, a stereo sample as two mono files under consecutive free numbers.
SingleResult WriteNumberedWavs(Asker& asker, std::string& path, const std::string& dest, SampleInfo& r,
                               ByteBuffer& header, ByteBuffer& data, ByteBuffer& chunk, int32_t mode,
                               int32_t flavour) {
  const int32_t n = FirstFreeNumber(dest, 1);
  if (r.Channels != 2) {
    path = NumberedWav(dest, n);
    WriteWholeSampleFile(asker, path, r, header, data, chunk, ft::kWav);
  } else {
    ByteBuffer left = std::move(data), right;
    UninterleaveStereo(left, right, 0);
    SampleInfo m = r;
    m.Channels = 1;
    m.DataSize = static_cast<int32_t>(left.size());
    ByteBuffer hl, cl, hr, cr;
    WriteSampleHeader(hl, cl, mode, m, ft::kWav, flavour);
    hr = hl;
    cr = cl;
    path = NumberedWav(dest, n);
    WriteWholeSampleFile(asker, path, m, hl, left, cl, ft::kWav);
    const std::string rightPath = NumberedWav(dest, FirstFreeNumber(dest, n + 1));
    SampleInfo m2 = m;
    WriteWholeSampleFile(asker, rightPath, m2, hr, right, cr, ft::kWav);
  }
  return {SingleResultKind::kWritten, path};
}

// Encodes the written WAV file at path into an MP3 file beside it (path without its extension) and removes
// the WAV file. False when the user stopped the encoder (the Cancel question put to asker): no MP3 file is
// left, nor the WAV file.
bool EncodeMp3ReplacingWav(Asker& asker, const std::string& path) {
  const std::string mp3Path = StripExtension(path);
  struct Remove {
    std::string p;
    ~Remove() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } removeWav{path};
  cLameEncoder& enc = ProgramEncoder();
  enc.SetWavFile(path);
  enc.SetMp3File(mp3Path);
  enc.Encode([&asker](int64_t done, int64_t total, bool& cancel) {
    ShowProgressPercent(asker, static_cast<double>(done), static_cast<double>(std::max<int64_t>(1, total)));
    if (CheckCancelPressed(asker)) cancel = true;
  });
  return Exists(mp3Path);
}

SingleResult Convert(Asker& asker, std::string& source, const std::string& second, int32_t mode, int32_t& targetType,
                     ByteBuffer& buffer, ByteBuffer& buffer2, int32_t options, const FantomIndex& fantom = {}) {
  const int32_t flavour = options & 0x1FF;
  const bool pcPath = !source.empty() && source[0] == '/';
  std::string dest = pcPath ? second : std::string();
  Work w;
  bool noData = false;
  if (!ReadSource(source, second, targetType, flavour, options, buffer, buffer2, w, noData))
    return {SingleResultKind::kInBuffers, {}};
  if (noData) return {SingleResultKind::kNoData, {}};
  SampleInfo& r = w.r;
  ByteBuffer& data = w.data;
  r.DataSize = static_cast<int32_t>(data.size());
  if (r.Channels == 0) r.Channels = 1;
  if (r.Bits == 0) r.Bits = 16;

  // Output name.
  std::string base = (w.kind == ".snd" || w.kind == ".ksf") && pcPath ? FileStem(source) : r.Name;
  if (base.empty()) base = pcPath ? FileStem(source) : "Sample";
  const bool mp3 = targetType == ft::kMp3;
  if (mp3) targetType = ft::kWav;
  std::string ext = FileTypeExtensionOf(targetType);
  std::string path = SingleOutputPath(dest, base, ext, targetType, mp3, w.kind == ".s" && r.Channels == 2);

  // The DSP steps work on host-order data.
  if (flavour == ft::kXv5080) {
    if (r.Bits != 16) ConvertTo16Bit(data, r, r.Interleave == 2, w.littleFamily);
    ToOrder(data, r, w.littleFamily, false);
    if (r.Channels == 2) EmphStereoWav(data);
    else EmphWav(asker, data);
  }
  const int32_t akaiCode = CurrentOptions<SampleOptions>().akaiPreference == "35" ? 112 : 240;
  if (options & 0x200) {
    dest = GetTempFolder();
    if (path.empty()) path = SafeChildPath(dest, base + (mp3 ? ".mp3" : "") + ext);
  }
  if (mp3) {
    r.Name = "MP3TEMP";
    if (r.Bits != 16) ConvertTo16Bit(data, r, r.Interleave == 2, w.littleFamily);
    if (r.Channels == 1) {
      ByteBuffer copy = data;
      InterleaveStereo(data, copy, 0);
      r.Channels = 2;
      r.DataSize = static_cast<int32_t>(data.size());
    }
  }

  const bool wantBig = TargetBigEndian(targetType);
  ByteBuffer header, chunk;
  // Stereo into the mono-only targets: two files (or the two buffers).
  if (r.Channels == 2 && (targetType == ft::kPulsarSample || targetType == ft::kTritonSample))
    return WriteMonoHalves(asker, w, dest, ext, mode, targetType, flavour, wantBig, akaiCode, buffer, buffer2);

  ToOrder(data, r, w.littleFamily, wantBig);
  if (targetType == ft::kPulsarSample) {
    ByteBuffer none;
    AlignLoopEnd(data, none, r, akaiCode);
  }
  if (targetType == ft::kEosFile && r.Channels != 2) {
    // Two frames of silence on each side; the points follow the data.
    ByteBuffer padded(4);
    padded.append(data);
    padded.append(ByteBuffer(4));
    data = std::move(padded);
    r.LS += 2;
    r.LE += 2;
    r.SE += 3;
  }
  if (targetType == ft::kAkaiMpcSample && r.Channels == 2) {
    ByteBuffer left = std::move(data), right;
    UninterleaveStereo(left, right, 0);
    left.append(right);
    data = std::move(left);
  }
  r.DataSize = static_cast<int32_t>(data.size());
  WriteSampleHeader(header, chunk, mode, r, targetType, flavour);

  if (dest.empty()) return ReturnInBuffers(buffer, header, data, chunk, targetType);

  // Writing into the destination.
  const int32_t answer = ChooseTargetFile(asker, path, dest, ext, r, targetType, flavour, options, fantom);
  if (answer != tfc::kWrite && answer != tfc::kYesToAll) return {SingleResultKind::kNotWritten, path};

  if (flavour == ft::kXv5080 || targetType == ft::kXv5080)
    return WriteNumberedWavs(asker, path, dest, r, header, data, chunk, mode, flavour);

  WriteWholeSampleFile(asker, path, r, header, data, chunk, targetType);
  if (mp3 && !EncodeMp3ReplacingWav(asker, path)) return {SingleResultKind::kCancelled, path};
  return {SingleResultKind::kWritten, path};
}

}  // namespace

SingleResult SingleSampleConvertOrThrow(Asker& asker, std::string& source, const std::string& second,
                                        int32_t mode, int32_t& targetType, ByteBuffer& buffer, ByteBuffer& buffer2,
                                        int32_t options) {
  return Convert(asker, source, second, mode, targetType, buffer, buffer2, options);
}

SingleResult SingleSampleConvert(Asker& asker, std::string& source, const std::string& second, int32_t mode,
                                 int32_t& targetType, ByteBuffer& buffer, ByteBuffer& buffer2, int32_t options) {
  const std::string shown = source;
  try {
    return Convert(asker, source, second, mode, targetType, buffer, buffer2, options);
  } catch (const Cancelled&) {
    throw;
  } catch (const Error& e) {
    if (targetType == ft::kMp3) targetType = ft::kWav;
    WriteLog("SingleSampleConvert Error; Last Error: " + std::to_string(e.systemError()) +
             "  Description: " + e.description());
    asker.Message("There was an error converting " + shown + " to " + second + ".\n\n" +
                      GetErrorReportText("single sound file") + "\n\nError: " + std::to_string(e.number()),
                  kOKOnly | kCritical, "Single Sample Translation Error");
    return {SingleResultKind::kFailed, {}};
  }
}

void WriteWholeSampleFile(Asker& asker, const std::string& path, SampleInfo& r, ByteBuffer& header,
                          ByteBuffer& data, ByteBuffer& chunk, int32_t fileType, int32_t option) {
  SampleFileOutput out(path);
  int32_t after = 0;
  WriteSampleData(asker, out.tempPath(), out.file(), r, header, data, chunk, fileType, after, option);
  out.Commit();
}

std::string ConvertSingleFile(Asker& asker, const std::string& path, int32_t targetType,
                              const std::string& folder, int32_t options, const FantomIndex& fantom) {
  std::string source = path;
  const bool mp3 = targetType == ft::kMp3;
  int32_t type = targetType;
  ByteBuffer b1, b2;
  const std::string dest = folder.empty() ? GetFolder(path) : folder;
  const SingleResult r =
      Convert(asker, source, dest.empty() ? std::string("/") : dest, 1, type, b1, b2, options, fantom);
  // Its callers (the extractors' MP3 step among them) end a stopped encoder by catching the cancel.
  if (r.kind == SingleResultKind::kCancelled) throw Cancelled();
  if (r.kind == SingleResultKind::kNotWritten)
    throw Error(err::kFileExists, "The file " + r.path + " was not written", "SingleSampleConvert");
  if (r.kind != SingleResultKind::kWritten)
    throw Error(err::kBadFormat, "No sample data in " + path, "SingleSampleConvert");
  return mp3 ? StripExtension(r.path) : r.path;
}

int32_t GetSingleSampleProgramOptions(const std::vector<std::string>& files, int32_t loKeyIn, int32_t hiKeyIn,
                                      int32_t& count, int32_t& mapping, int32_t& loKey, int32_t& hiKey,
                                      int32_t& loKeyMinus1, std::string& baseName) {
  count = 0;
  for (const auto& f : files) {
    const bool sample = GetExtension(f).empty() ? IsSampleFile(FileTypeFromContent(f)) : IsSampleFile(f);
    if (sample) ++count;
  }
  if (count == 0) return 1;
  const SampleOptions options = CurrentOptions<SampleOptions>();
  if (loKeyIn < 0) {
    mapping = static_cast<int32_t>(options.singleSampleMapping);
    loKey = static_cast<int32_t>(std::clamp<int64_t>(options.ssmLoKey, 21, 108));
    hiKey = static_cast<int32_t>(std::clamp<int64_t>(options.ssmHiKey, 21, 108));
  } else {
    loKey = loKeyIn;
    hiKey = hiKeyIn;
  }
  loKeyMinus1 = loKey - 1;
  baseName = options.combinedBaseName;
  return 2;
}

void SplitSingleSampleFiles(std::vector<std::string>& files, std::vector<std::string>& pieces, bool flag) {
  if (!CurrentOptions<SampleOptions>().singleSampleSplit) return;
  auto add = [](std::vector<std::string>& list, const std::string& p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
  };
  std::vector<size_t> cut;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!IsSampleFile(files[i])) continue;
    std::vector<std::string> slices;
    SplitSampleIntoSlices(files[i], slices, flag);
    if (slices.empty()) continue;
    cut.push_back(i);
    for (const auto& p : slices) add(pieces, p);
  }
  for (auto it = cut.rbegin(); it != cut.rend(); ++it) files.erase(files.begin() + static_cast<std::ptrdiff_t>(*it));
  for (const auto& p : pieces) add(files, p);
}

}  // namespace velunor
