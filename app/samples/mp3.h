// MP3 export of 16-bit stereo WAV files over the LAME library.
//
//   lame::beInitStream / beEncodeChunk / beDeinitStream / beCloseStream / beVersion
//       the encoder's stream interface (results 0 done; 1 invalid format, 2 invalid parameters, 3 out of
//       handles, 4 invalid handle, 5 buffer too small), driven by a 331-byte configuration record
//   cWavReader   reads a WAV's data in chunks of 4-byte frames (errors 29671..29679)
//   cMp3Writer   writes the encoded bytes (errors 29871..29875); the file appears under its name only when
//                closed after a complete encode, a failed or cancelled one leaves nothing behind
//   cLameEncoder the encoder object: WavFile and Mp3File, the record's settings, Encode (errors
//                29770 + result code)
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

namespace lame {
inline constexpr int32_t kConfigBytes = 331;
inline constexpr int32_t kVersionBytes = 140;
int32_t beInitStream(const ByteBuffer& config, uint32_t& samplesPerChunk, uint32_t& outputBytes, uint32_t& handle);
int32_t beEncodeChunk(uint32_t handle, uint32_t samples, const int16_t* pcm, uint8_t* out, uint32_t& produced);
int32_t beDeinitStream(uint32_t handle, uint8_t* out, uint32_t& produced);
int32_t beCloseStream(uint32_t handle);
void beVersion(ByteBuffer& record);
}  // namespace lame

class cLameEncoderVersion {
 public:
  cLameEncoderVersion();
  // From a version record as beVersion fills it.
  explicit cLameEncoderVersion(const ByteBuffer& record);
  int32_t DllMajorVersion() const { return rec_[0]; }
  int32_t DllMinorVersion() const { return rec_[1]; }
  int32_t MajorVersion() const { return rec_[2]; }
  int32_t MinorVersion() const { return rec_[3]; }
  // "yyyy-mm-dd"; empty for an invalid date.
  const std::string& ReleaseDate() const { return date_; }
  const std::string& HomePage() const { return home_; }
  int32_t AlphaLevel() const { return rec_[137]; }
  int32_t BetaLevel() const { return rec_[138]; }
  bool MMXEnabled() const { return rec_[139] != 0; }

 private:
  void Build();
  ByteBuffer rec_;
  std::string date_, home_;
};

class cWavReader {
 public:
  cWavReader() = default;
  ~cWavReader();
  cWavReader(const cWavReader&) = delete;
  cWavReader& operator=(const cWavReader&) = delete;
  const std::string& FileName() const { return name_; }
  void SetFileName(const std::string& name);
  void CloseFile();
  bool OpenFile(const std::string& path);
  bool Read();
  int64_t BufferStartPosition() const { return pos_ - dataStart_; }
  int64_t AudioLength() const { return dataLength_ / 4; }
  void SeekAbsolute(int64_t frame);
  void SeekRelative(int64_t frames);
  int64_t ReadBufferSize() const { return bufferBytes_ / 4; }
  void SetReadBufferSize(int64_t frames);
  int64_t ReadSize() const { return lastRead_ / 4; }
  const uint8_t* ReadBufferPtr() const { return buffer_.data(); }
  // The rate of the open file's format record.
  int32_t SampleRateOfFile() const { return sampleRate_; }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
  int64_t dataStart_ = 0, dataLength_ = 0, pos_ = 0;
  int64_t bufferBytes_ = 131072, lastRead_ = 0;
  int32_t sampleRate_ = 0;
  std::vector<uint8_t> buffer_;
};

class cMp3Writer {
 public:
  cMp3Writer() = default;
  ~cMp3Writer();
  cMp3Writer(const cMp3Writer&) = delete;
  cMp3Writer& operator=(const cMp3Writer&) = delete;
  // Puts the complete file in place under its name.
  void CloseFile();
  // Removes what was written.
  void Abandon();
  const std::string& FileName() const { return name_; }
  void SetFileName(const std::string& name);
  int64_t BufferSize() const { return static_cast<int64_t>(buffer_.size()); }
  void SetBufferSize(int64_t bytes);
  uint8_t* BufferPointer() { return buffer_.data(); }
  int64_t WriteBufferToFile(int64_t bytes);

 private:
  int fd_ = -1;
  std::string name_, temp_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(8192);
};

class cLameEncoder {
 public:
  // samples done and in total (16-bit values of both channels); set cancel to stop.
  using ProgressFn = std::function<void(int64_t done, int64_t total, bool& cancel)>;
  cLameEncoder();
  ~cLameEncoder();
  cLameEncoder(const cLameEncoder&) = delete;
  cLameEncoder& operator=(const cLameEncoder&) = delete;
  const cLameEncoderVersion& Version();
  const std::string& WavFile() const { return wav_; }
  void SetWavFile(const std::string& name);  // kept only when the file exists
  const std::string& Mp3File() const { return mp3_; }
  void SetMp3File(const std::string& name);  // kept only when no such file exists
  int32_t EncodingPreset() const { return GetLE(config_, 32); }
  void SetEncodingPreset(int32_t v) { PutLE(config_, 32, v); }
  int32_t BitRate() const { return GetLE(config_, 24); }
  void SetBitRate(int32_t v) { PutLE(config_, 24, v); }
  int32_t SampleRate() const { return GetLE(config_, 12); }
  void SetSampleRate(int32_t v) { PutLE(config_, 12, v); }
  int32_t OutputMode() const { return GetLE(config_, 20); }
  void SetOutputMode(int32_t v) { PutLE(config_, 20, v); }
  // Encodes WavFile into Mp3File. Cancelled: no MP3 file is left and nothing is raised.
  void Encode(const ProgressFn& progress = {});

 private:
  void CloseStream(bool raise);
  ByteBuffer config_;
  uint32_t handle_ = 0, samples_ = 0, outBytes_ = 0;
  std::string wav_, mp3_;
  std::unique_ptr<cLameEncoderVersion> version_;
};

// The program's one encoder object (it lives as long as the program).
cLameEncoder& ProgramEncoder();

}  // namespace velunor
