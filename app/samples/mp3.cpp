/*
 * Turns a stereo 16-bit WAV into an MP3 with the LAME library. The encoder opens a LAME stream
 * from its configuration record, then passes each block from the WAV reader through the stream
 * into the MP3 writer's buffer and on to a temporary file. That file takes the target's name only
 * after the stream is flushed; a cancel or an error removes it. Open streams are kept in one map
 * for the whole process and are named by handles.
 */
#include "samples/mp3.h"

#include <fcntl.h>
#include <lame/lame.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "foundation/error.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

std::string ProgramName() { return program_invocation_short_name ? program_invocation_short_name : "velunor"; }

[[noreturn]] void Raise(int32_t number, const std::string& description, const std::string& context) {
  throw Error(number, description, ProgramName() + "." + context);
}

// The encoder's result codes as raised errors.
void RaiseLame(int32_t code, const std::string& context) {
  static const char* texts[] = {"", "Invalid Format", "Invalid Format Parameters", "Out of LAME handles",
                                "LAME handle is invalid", "Buffer is too small"};
  if (code == 0) return;
  // Code 3 raises 29773 with "Out of LAME handles"; a code outside 1 to 5 has no entry in the
  // table and gets an empty text.
  Raise(29770 + code, code >= 1 && code <= 5 ? texts[code] : "", context);
}

// A name that cannot be examined counts as not existing, as does an empty one.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::exists(name, ec) && !ec;
}

constexpr int32_t kChunkSamples = 1152 * 2;  // one MPEG-1 frame of both channels

// Handles start at 1, so 0 can stand for "no stream" in the callers.
std::map<uint32_t, lame_global_flags*>& Streams() {
  static std::map<uint32_t, lame_global_flags*> s;
  return s;
}

}  // namespace

// ---- The encoder's stream interface -----------------------------------------------------------------

namespace lame {

// Returns 0 or one of the codes that RaiseLame turns into errors. The record needs at least 88
// bytes and 256 in its first field; on failure the handle and both sizes are 0.
int32_t beInitStream(const ByteBuffer& config, uint32_t& samplesPerChunk, uint32_t& outputBytes, uint32_t& handle) {
  handle = 0;
  samplesPerChunk = outputBytes = 0;
  if (!config.Contains(0, 88) || GetLE(config, 0) != 256) return 2;
  auto& streams = Streams();
  if (streams.size() >= 64) return 3;
  lame_global_flags* gf = lame_init();
  if (!gf) return 3;
  const int32_t mode = GetLE(config, 20);
  lame_set_num_channels(gf, 2);
  lame_set_in_samplerate(gf, GetLE(config, 12));
  if (GetLE(config, 16) > 0) lame_set_out_samplerate(gf, GetLE(config, 16));
  // Mode 1, and every value other than 0, 2 and 3, gives joint stereo.
  lame_set_mode(gf, mode == 0 ? STEREO : mode == 2 ? DUAL_CHANNEL : mode == 3 ? MONO : JOINT_STEREO);
  lame_set_brate(gf, GetLE(config, 24));
  lame_set_copyright(gf, GetLE(config, 56) != 0);
  lame_set_original(gf, GetLE(config, 60) != 0);
  lame_set_error_protection(gf, GetLE(config, 52) != 0);
  lame_set_extension(gf, GetLE(config, 48) != 0);
  lame_set_bWriteVbrTag(gf, GetLE(config, 64) != 0);
  lame_set_disable_reservoir(gf, GetLE(config, 84) != 0);
  if (GetLE(config, 68) != 0) {
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_q(gf, GetLE(config, 72));
  }
  // The encoder is not in the map yet, so nothing else would free it.
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return 1;
  }
  // The lowest free number is taken: with 1 and 3 in use the new handle is 2.
  uint32_t h = 1;
  while (streams.count(h)) ++h;
  streams[h] = gf;
  handle = h;
  samplesPerChunk = kChunkSamples;
  // LAME's worst case for a block, 1.25 times the samples per channel plus 7200: 1.25 * 1152 +
  // 7200 = 8640 bytes.
  outputBytes = static_cast<uint32_t>(1.25 * kChunkSamples / 2 + 7200);
  return 0;
}

// samples counts both channels, while LAME wants the count per channel: 2304 becomes 1152. out
// must have room for the 8640 bytes that beInitStream reports. A result of 0 bytes is no error, as
// LAME may hold samples back for a later call.
int32_t beEncodeChunk(uint32_t handle, uint32_t samples, const int16_t* pcm, uint8_t* out, uint32_t& produced) {
  produced = 0;
  auto it = Streams().find(handle);
  if (it == Streams().end()) return 4;
  if (samples > kChunkSamples) return 5;
  const int n = lame_encode_buffer_interleaved(it->second, const_cast<short*>(pcm), static_cast<int>(samples / 2), out,
                                               static_cast<int>(1.25 * kChunkSamples / 2 + 7200));
  if (n == -1) return 5;
  if (n < 0) return 1;
  produced = static_cast<uint32_t>(n);
  return 0;
}

// Writes out what LAME still holds, up to 7200 bytes. The stream stays in the map afterwards, so
// beCloseStream must still follow to free it.
int32_t beDeinitStream(uint32_t handle, uint8_t* out, uint32_t& produced) {
  produced = 0;
  auto it = Streams().find(handle);
  if (it == Streams().end()) return 4;
  const int n = lame_encode_flush(it->second, out, 7200);
  if (n < 0) return 5;
  produced = static_cast<uint32_t>(n);
  return 0;
}

int32_t beCloseStream(uint32_t handle) {
  auto it = Streams().find(handle);
  if (it == Streams().end()) return 4;
  lame_close(it->second);
  Streams().erase(it);
  return 0;
}

void beVersion(ByteBuffer& record) {
  record = ByteBuffer(kVersionBytes);
  lame_version_t v{};
  get_lame_version_numerical(&v);
  record[0] = 1;
  record[1] = 0;
  record[2] = static_cast<uint8_t>(v.major);
  record[3] = static_cast<uint8_t>(v.minor);
  // The library's build date ("Mmm dd yyyy", the compiler's form).
  std::tm t{};
  const char* d = get_lame_version() ? __DATE__ : "";
  if (strptime(d, "%b %d %Y", &t)) {
    record[4] = static_cast<uint8_t>(t.tm_mday);
    record[5] = static_cast<uint8_t>(t.tm_mon + 1);
    PutLE(record, 6, t.tm_year + 1900, 2);
  }
  const std::string home = get_lame_url() ? get_lame_url() : "";
  // At most 128 characters go to bytes 8 to 135, so byte 136 stays 0 and ends the text for Build.
  for (size_t i = 0; i < home.size() && i < 128; ++i) record[8 + static_cast<int64_t>(i)] = static_cast<uint8_t>(home[i]);
  record[137] = static_cast<uint8_t>(v.alpha);
  record[138] = static_cast<uint8_t>(v.beta);
  record[139] = 0;
}

}  // namespace lame

// ---- Version ----------------------------------------------------------------------------------------

cLameEncoderVersion::cLameEncoderVersion() {
  lame::beVersion(rec_);
  Build();
}
cLameEncoderVersion::cLameEncoderVersion(const ByteBuffer& record) : rec_(record) {
  // Build reads at fixed offsets, so a record of another length is first brought to the full size.
  rec_.resize(lame::kVersionBytes);
  Build();
}
// The date is set only when it exists in the calendar: 29 February passes for 2000 but not for
// 1900.
void cLameEncoderVersion::Build() {
  const int day = rec_[4], month = rec_[5], year = GetWordLE(rec_, 6);
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month >= 1 && month <= 12 && day >= 1 && year >= 1 && day <= days[month - 1] && !(month == 2 && day == 29 && !leap)) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", year, month, day);
    date_ = b;
  }
  for (int64_t i = 8; i <= 136 && rec_[i] != 0; ++i) home_.push_back(static_cast<char>(rec_[i]));
}

// ---- Reader -----------------------------------------------------------------------------------------

cWavReader::~cWavReader() { CloseFile(); }

// The name is taken over only when the file is open: OpenFile throws for a bad file and returns
// false for an empty name. Encode therefore reads an empty FileName as "nothing opened".
void cWavReader::SetFileName(const std::string& name) {
  if (OpenFile(name)) name_ = name;
}

// May be called at any time, also twice; it gives back the buffer's memory, and the next OpenFile
// allocates it again.
void cWavReader::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  buffer_.clear();
  buffer_.shrink_to_fit();
  dataStart_ = dataLength_ = pos_ = lastRead_ = 0;
}

// On success the file stays open with the position at the first frame. Every failure after the
// open closes the file before it raises, so no half-opened reader is left.
bool cWavReader::OpenFile(const std::string& path) {
  CloseFile();
  if (path.empty()) return false;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) Raise(29672, "Unable to open file.", "cWavePlayer");
  auto fail = [&](int32_t n, const char* text) {
    CloseFile();
    Raise(n, text, "cWavePlayer");
  };
  uint8_t head[12];
  if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    fail(29673, "Not a Wave file.");
  const int64_t riffEnd = 8 + int64_t{head[4]} + (int64_t{head[5]} << 8) + (int64_t{head[6]} << 16) + (int64_t{head[7]} << 24);
  // Walks the chunks from 12 for the tag; the file stands at the chunk's contents on success.
  auto find = [&](const char* tag, int64_t& size) {
    // Each search starts again at the first chunk, so "fmt " and "data" may stand in either order.
    if (std::fseek(file_, 12, SEEK_SET) != 0) return false;
    int64_t at = 12;
    uint8_t h[8];
    while (at + 8 <= riffEnd && std::fread(h, 1, 8, file_) == 8) {
      size = int64_t{h[4]} + (int64_t{h[5]} << 8) + (int64_t{h[6]} << 16) + (int64_t{h[7]} << 24);
      if (std::memcmp(h, tag, 4) == 0) return true;
      // Chunks start at even offsets: one of 5 bytes at 12 is followed by the next at 12 + 8 + 5 +
      // 1 = 26.
      at += 8 + size + (size & 1);
      if (std::fseek(file_, at, SEEK_SET) != 0) return false;
    }
    return false;
  };
  int64_t size = 0;
  if (!find("fmt ", size)) fail(29674, "Unable to retrieve format chunk");
  uint8_t fmt[50] = {};
  const size_t want = static_cast<size_t>(std::min<int64_t>(size, 50));
  if (want < 16 || std::fread(fmt, 1, want, file_) != want) fail(29675, "Error reading format");
  const int channels = fmt[2] | (fmt[3] << 8), bits = fmt[14] | (fmt[15] << 8), tag = fmt[0] | (fmt[1] << 8);
  // Tag 1 is plain PCM and 0xFFFE the extensible form of the header. The rest of the reader counts
  // on 4 bytes a frame, which this check ensures.
  if (bits != 16 || channels != 2 || (tag != 1 && tag != 0xFFFE)) fail(29671, "Only stereo 16 bit wave files supported.");
  sampleRate_ = fmt[4] | (fmt[5] << 8) | (fmt[6] << 16) | (int32_t{fmt[7]} << 24);
  if (!find("data", size)) fail(29676, "No Wave File Open");
  dataStart_ = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  // The length is cut to what the file really holds and then to whole frames: a chunk that claims
  // 1000 bytes with 403 present gives 400.
  dataLength_ = std::min<int64_t>(size, std::max<int64_t>(0, std::ftell(file_) - dataStart_)) / 4 * 4;
  std::fseek(file_, dataStart_, SEEK_SET);
  pos_ = dataStart_;
  try {
    buffer_.assign(static_cast<size_t>(bufferBytes_), 0);
  } catch (const std::bad_alloc&) {
    fail(29677, "Insufficient memory");
  }
  return true;
}

// Returns whether more data follows the block just read, not whether a block was read. With a
// 4608-byte buffer and 10000 bytes, the calls give true, true, then false with 784 bytes in the
// buffer. A full last block also returns false, so the caller must look at the read size after the
// last call.
bool cWavReader::Read() {
  lastRead_ = 0;
  if (!file_) Raise(29676, "No Wave File Open", "cWavePlayer");
  const int64_t remaining = dataStart_ + dataLength_ - pos_;
  const int64_t n = std::min(remaining, bufferBytes_);
  if (n > 0) {
    if (std::fseek(file_, pos_, SEEK_SET) != 0 || std::fread(buffer_.data(), 1, static_cast<size_t>(n), file_) != static_cast<size_t>(n))
      Raise(29675, "Error reading format", "cWavePlayer");
    pos_ += n;
    lastRead_ = n;
  }
  return remaining > bufferBytes_;
}

// The position just after the last frame is allowed; the next Read then yields nothing. Only pos_
// moves here, as Read seeks by itself.
void cWavReader::SeekAbsolute(int64_t frame) {
  if (frame < 0 || frame * 4 > dataLength_) Raise(29678, "Position out of range", "cWavePlayer");
  pos_ = dataStart_ + frame * 4;
}

// Counts from the end of the block last read, since Read has already moved pos_ past it.
void cWavReader::SeekRelative(int64_t frames) {
  const int64_t to = pos_ + frames * 4;
  if (to < dataStart_ || to > dataStart_ + dataLength_) Raise(29678, "Position out of range", "cWavePlayer");
  pos_ = to;
}

// OpenFile allocates the buffer with this size, so it has to be set before. At least one frame is
// kept, or Read would never advance.
void cWavReader::SetReadBufferSize(int64_t frames) {
  if (file_) Raise(29679, "Cannot change buffer size whilst a file is open.", "cWavePlayer");
  bufferBytes_ = std::max<int64_t>(1, frames) * 4;
}

// ---- Writer -----------------------------------------------------------------------------------------

cMp3Writer::~cMp3Writer() { Abandon(); }

// Does nothing after a successful CloseFile, which empties temp_; the destructor thus removes only
// an unfinished file.
void cMp3Writer::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
  }
}

void cMp3Writer::CloseFile() {
  if (fd_ < 0) return;
  // The data is flushed to disk before the rename, so the final name does not appear on a file
  // whose flush failed.
  const bool ok = ::fsync(fd_) == 0;
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  if (ok) fs::rename(temp_, name_, ec);
  if (!ok || ec) {
    fs::remove(temp_, ec);
    temp_.clear();
    Raise(29875, "Failed to write buffer to file", "WriteBufferToFile");
  }
  temp_.clear();
}

// Drops an unfinished earlier file and refuses a name that exists. The target gets its name only
// in CloseFile.
void cMp3Writer::SetFileName(const std::string& name) {
  Abandon();
  name_ = name;
  if (buffer_.empty()) SetBufferSize(8192);
  // A new file beside the target, renamed over it when complete.
  const fs::path target(name);
  // For /a/b.mp3 the pattern is /a/.b.mp3.XXXXXX; being in the same folder keeps the later rename
  // within one file system.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  if (name.empty() || FileExists(name)) Raise(29872, "Unable to open file for writing", "OpenFile");
  // mkstemp writes the chosen name over the X characters, so it needs a writable copy that ends in
  // a zero.
  std::vector<char> tmpl(pattern.begin(), pattern.end());
  tmpl.push_back('\0');
  fd_ = ::mkstemp(tmpl.data());
  if (fd_ < 0) Raise(29872, "Unable to open file for writing", "OpenFile");
  temp_ = tmpl.data();
}

void cMp3Writer::SetBufferSize(int64_t bytes) {
  buffer_.clear();
  try {
    buffer_.assign(static_cast<size_t>(std::max<int64_t>(0, bytes)), 0);
  } catch (const std::bad_alloc&) {
    buffer_.clear();
    Raise(29871, "Unable to allocate output buffer for writing", "AllocateBuffer");
  }
}

int64_t cMp3Writer::WriteBufferToFile(int64_t bytes) {
  if (bytes > BufferSize()) Raise(29873, "Cannot write more data than is available in the buffer", "WriteBufferToFile");
  if (fd_ < 0 || buffer_.empty()) Raise(29874, "File not open for writing", "WriteBufferToFile");
  int64_t done = 0;
  // write may take only part of the bytes or be interrupted by a signal, so the loop goes on until
  // all are out. A count of 0 writes nothing and is no error.
  while (done < bytes) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, static_cast<size_t>(bytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Raise(29875, "Failed to write buffer to file", "WriteBufferToFile");
    done += n;
  }
  return done;
}

// ---- Encoder ----------------------------------------------------------------------------------------

cLameEncoder::cLameEncoder() : config_(lame::kConfigBytes) {
  // Pairs of offset and value in the record that beInitStream reads: 256 at 0 is what it checks
  // for, 44100 at 12 the input rate, 1 at 20 joint stereo, 128 at 24 the bit rate.
  const std::pair<int, int32_t> init[] = {{0, 256}, {4, 1},  {8, 331}, {12, 44100}, {20, 1}, {24, 128},
                                          {32, 4},  {36, 1}, {60, 1},  {64, 1},     {84, 1}};
  for (auto [at, v] : init) PutLE(config_, at, v);
}

cLameEncoder::~cLameEncoder() {
  // An exception that left the destructor would end the program.
  try {
    CloseStream(false);
  } catch (...) {
  }
}

const cLameEncoderVersion& cLameEncoder::Version() {
  if (!version_) version_ = std::make_unique<cLameEncoderVersion>();
  return *version_;
}

// A missing WAV or an existing MP3 leaves an empty name here without an error; Encode raises it
// when it opens the files.
void cLameEncoder::SetWavFile(const std::string& name) { wav_ = FileExists(name) ? name : std::string(); }
void cLameEncoder::SetMp3File(const std::string& name) { mp3_ = FileExists(name) ? std::string() : name; }

void cLameEncoder::CloseStream(bool raise) {
  if (handle_ == 0) return;
  const int32_t r = lame::beCloseStream(handle_);
  // Cleared before the possible error, so that a later call does not close the same handle again.
  handle_ = samples_ = outBytes_ = 0;
  if (raise) RaiseLame(r, "lameClose");
}

// Runs one whole conversion and returns with the stream closed, also after a cancel, which is not
// reported as an error.
void cLameEncoder::Encode(const ProgressFn& progress) {
  cWavReader reader;
  cMp3Writer writer;
  try {
    CloseStream(false);
    // The input rate is the WAV's own: a file of another rate is not played at the wrong speed.
    {
      cWavReader probe;
      if (probe.OpenFile(wav_)) PutLE(config_, 12, probe.SampleRateOfFile());
    }
    const int32_t r = lame::beInitStream(config_, samples_, outBytes_, handle_);
    if (r != 0) {
      handle_ = samples_ = outBytes_ = 0;
      RaiseLame(r, "lameInit");
    }
    if (handle_ == 0) Raise(29771, "Lame engine not initialised", "lameConvert");
    try {
      // samples_ counts both channels, so 2304 gives 1152 frames, or 4608 bytes a block. The size
      // must be set before the file is opened.
      reader.SetReadBufferSize(samples_ / 2);
      reader.SetFileName(wav_);
      if (reader.FileName().empty()) Raise(29672, "Unable to open file.", "cWavePlayer");
      // Set before the name, or SetFileName would take its default of 8192 bytes, fewer than the
      // 8640 that a block may need.
      writer.SetBufferSize(outBytes_);
      writer.SetFileName(mp3_);
    } catch (const Error& e) {
      throw Error(e.number(), e.description(), "createWavReader");
    }
    bool cancel = false;
    int64_t done = 0;
    const int64_t total = reader.AudioLength() * 2;
    auto encode = [&](int64_t frames) {
      // done counts the values of both channels: a block of 1152 frames adds 2304.
      uint32_t produced = 0;
      RaiseLame(lame::beEncodeChunk(handle_, static_cast<uint32_t>(frames * 2),
                                    reinterpret_cast<const int16_t*>(reader.ReadBufferPtr()), writer.BufferPointer(),
                                    produced),
                "lameConvert");
      writer.WriteBufferToFile(produced);
      done += frames * 2;
    };
    bool more = true;
    while (!cancel && (more = reader.Read())) {
      encode(reader.ReadBufferSize());
      if (progress) progress(done, total, cancel);
    }
    // The last block, full or short, comes with false from Read and so ends the loop unencoded;
    // without this step the end of the sound would be missing. Empty data has a read size of 0 and
    // is skipped.
    if (!more && !cancel && reader.ReadSize() > 0) encode(reader.ReadSize());
    if (cancel) {
      writer.Abandon();
    } else {
      uint32_t produced = 0;
      // The flush has to come before CloseFile, as its bytes are the end of the MP3.
      RaiseLame(lame::beDeinitStream(handle_, writer.BufferPointer(), produced), "lameConvert");
      writer.WriteBufferToFile(produced);
      // A cancel set in this last call has no effect: the file is completed all the same.
      if (progress) progress(total, total, cancel);
      writer.CloseFile();
    }
    reader.CloseFile();
    CloseStream(true);
  } catch (const Error& e) {
    // Everything is released before the error goes on with its number and text; only its context
    // is replaced.
    writer.Abandon();
    reader.CloseFile();
    try {
      CloseStream(false);
    } catch (...) {
    }
    throw Error(e.number(), e.description(), ProgramName() + ".lameConvert");
  }
}

// One encoder serves the whole program, so its configuration and file names carry over from one
// use to the next.
cLameEncoder& ProgramEncoder() {
  static cLameEncoder encoder;
  return encoder;
}

}  // namespace velunor
