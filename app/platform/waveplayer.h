// The wave-out player: streams a PCM WAV file to an output device one buffer at a time. The player owns no
// thread; after each buffer it asks its scheduler to run the next step later (the window posts it as a
// queued event), so a stop request from a key or button is handled between buffers. Completion is reported
// once per playback, after the device has played (or dropped) what it was given.
//
// Devices are reached through WaveSink: ALSA for real sound, a recording sink for tests and for machines
// without a sound card.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velunor::platform {

struct WaveFormat {
  int32_t formatTag = 0;
  int32_t channels = 0;
  int32_t samplesPerSecond = 0;
  int32_t avgBytesPerSecond = 0;
  int32_t blockAlign = 0;
  int32_t bitsPerSample = 0;
};

class WaveSink {
 public:
  virtual ~WaveSink() = default;
  virtual void Open(const WaveFormat& format) = 0;     // throws velunor::Error
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  virtual void Drain() = 0;                             // plays out what was written
  virtual void Drop() = 0;                              // discards what was written
  virtual void Close() = 0;
  virtual int64_t BytesPlayed() const = 0;              // since Open
  virtual void Pause(bool paused) = 0;                  // holds (true) or goes on with (false) the output
};

// Keeps every byte written; stands in for a device where there is none.
class RecordingSink : public WaveSink {
 public:
  void Open(const WaveFormat& format) override { format_ = format; open_ = true; }
  void Write(std::span<const uint8_t> bytes) override { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
  void Drain() override {}
  void Drop() override {}
  void Close() override { open_ = false; }
  int64_t BytesPlayed() const override { return static_cast<int64_t>(data_.size()); }
  void Pause(bool paused) override { paused_ = paused; }
  bool paused() const { return paused_; }
  const std::vector<uint8_t>& data() const { return data_; }
  const WaveFormat& format() const { return format_; }
  bool open() const { return open_; }

 private:
  WaveFormat format_;
  std::vector<uint8_t> data_;
  bool open_ = false;
  bool paused_ = false;
};

// An ALSA playback device by its PCM name ("default", "null", "hw:0,0"). Open throws velunor::Error with
// "No sound output device: ..." when ALSA cannot open it.
std::unique_ptr<WaveSink> MakeAlsaSink(std::string pcmName);

// The PCM name of entry index of the player's device list: 0 is the system default, n the n-th device
// that WaveOutDevices lists.
std::string AlsaDeviceName(int32_t index);

// Error numbers of the player (29670 + code).
inline constexpr int32_t kPlayerNotReady = 29671;
inline constexpr int32_t kPlayerCannotOpen = 29672;
inline constexpr int32_t kPlayerNotWave = 29673;
inline constexpr int32_t kPlayerNoFormat = 29674;
inline constexpr int32_t kPlayerBadFormat = 29675;
inline constexpr int32_t kPlayerNoFile = 29676;
inline constexpr int32_t kPlayerPositionRange = 29678;
inline constexpr int32_t kPlayerNotPlaying = 29679;

// Buffers the device holds at most at a time, each BufferSize bytes: the first step of a playback primes
// them all, each later step tops them up, so a late step does not leave the device without sound.
inline constexpr int32_t kBuffersInFlight = 5;

class WavPlayer {
 public:
  using SinkFactory = std::function<std::unique_ptr<WaveSink>(int32_t deviceNum)>;
  using Scheduler = std::function<void(std::function<void()>)>;

  // factory: the device for DeviceNum (default: ALSA). scheduler: runs a step later (default: nothing is
  // scheduled until Attach gives one).
  explicit WavPlayer(SinkFactory factory = {});
  ~WavPlayer();
  WavPlayer(const WavPlayer&) = delete;
  WavPlayer& operator=(const WavPlayer&) = delete;

  void Attach(Scheduler scheduler);
  void Detach();

  int32_t DeviceNum() const { return deviceNum_; }
  void SetDeviceNum(int32_t n) { deviceNum_ = n; }

  bool OpenFile(const std::string& path);  // false for an empty path; errors throw velunor::Error
  void CloseFile();
  bool Play();
  void StopPlay();
  // Holds (true) or resumes (false) the playback where it is. No file: error 29676; not playing: 29679.
  bool Pause(bool paused);
  bool Paused() const { return paused_; }
  bool FileSeek(int64_t position);
  int64_t Position() const;
  bool Playing() const { return playing_; }
  int64_t Length() const { return length_; }
  int64_t BufferSize() const { return bufferSize_; }
  // Bytes the device took during the last playback that ended.
  int64_t BytesDelivered() const { return delivered_; }
  const WaveFormat& Format() const;

  // Called once when a playback has ended (end of data or StopPlay), after the device was closed.
  std::function<void()> onComplete;

  // Buffer size in bytes for a format and seconds per buffer: the byte count rounded up to the block
  // alignment, or, when already aligned, rounded down to a multiple of 4 plus 4.
  static int64_t BufferSizeFor(const WaveFormat& format, double seconds);

 private:
  void Step(uint64_t generation);
  void Finish();

  SinkFactory factory_;
  Scheduler scheduler_;
  std::unique_ptr<WaveSink> sink_;
  std::ifstream file_;
  bool fileOpen_ = false;
  WaveFormat format_;
  int64_t dataStart_ = 0;
  int64_t length_ = 0;
  int64_t readPos_ = 0;       // within the data
  int64_t startPos_ = 0;      // data position at which the playback began
  int64_t bufferSize_ = 0;
  int32_t deviceNum_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  int64_t written_ = 0;  // bytes given to the device since Play
  bool deviceOpen_ = false;
  uint64_t generation_ = 0;
  int64_t delivered_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace velunor::platform
