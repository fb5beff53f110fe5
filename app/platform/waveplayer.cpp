/*
 * Plays a WAV file by feeding an audio sink in small scheduled steps. OpenFile locates the format
 * and the sample data, Play opens a sink and schedules Step, and Step tops up the device and
 * schedules itself again until the data runs out. Both the natural end and StopPlay go through
 * Finish, which closes the sink and reports completion. A scheduler must be attached before Play.
 * File positions are byte offsets from the start of the data chunk, and a generation number makes
 * steps left over from an earlier run do nothing.
 */
#include "platform/waveplayer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "foundation/error.h"

namespace velunor::platform {

namespace {

[[noreturn]] void Fail(int32_t number, const std::string& text) { throw Error(number, text, "Velunor.cWavePlayer"); }

// The top byte is widened to unsigned before the shift, because 24 places could reach the sign bit
// of an int. The bytes 44 AC 00 00 (hex) give 44100.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
int32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

class AlsaSink : public WaveSink {
 public:
  explicit AlsaSink(std::string name) : name_(std::move(name)) {}
  ~AlsaSink() override { Close(); }

  void Open(const WaveFormat& f) override {
    Close();
    snd_pcm_format_t fmt = SND_PCM_FORMAT_UNKNOWN;
    switch (f.bitsPerSample) {
      case 8: fmt = SND_PCM_FORMAT_U8; break;
      case 16: fmt = SND_PCM_FORMAT_S16_LE; break;
      case 24: fmt = SND_PCM_FORMAT_S24_3LE; break;
      // Format tag 3 marks IEEE float samples in a WAV file; other 32-bit data is taken as
      // integers.
      case 32: fmt = f.formatTag == 3 ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S32_LE; break;
      default: Fail(kPlayerBadFormat, "Error reading format");
    }
    int rc = snd_pcm_open(&pcm_, name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) {
      pcm_ = nullptr;
      throw Error(29680, "No sound output device: " + name_ + ": " + snd_strerror(rc), "Velunor.cWavePlayer");
    }
    // The last two arguments allow ALSA to resample and ask for a latency of 500000 microseconds.
    rc = snd_pcm_set_params(pcm_, fmt, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(f.channels),
                            static_cast<unsigned>(f.samplesPerSecond), 1, 500000);
    if (rc < 0) {
      Close();
      throw Error(29680, "The sound device " + name_ + " cannot play this format: " + snd_strerror(rc),
                  "Velunor.cWavePlayer");
    }
    frameBytes_ = std::max(1, f.blockAlign);
    written_ = 0;
  }
  void Write(std::span<const uint8_t> bytes) override {
    if (!pcm_) return;
    // Only whole frames are written: 10 bytes with 4-byte frames give 2 frames, and the last 2
    // bytes are left out.
    auto frames = static_cast<snd_pcm_uframes_t>(bytes.size() / static_cast<size_t>(frameBytes_));
    const uint8_t* p = bytes.data();
    while (frames > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, frames);
      // A successful recovery from an underrun or a suspend returns 0, so nothing is subtracted
      // and the loop writes the same frames again. If recovery fails, the rest of the buffer is
      // dropped.
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n < 0) break;
      frames -= static_cast<snd_pcm_uframes_t>(n);
      p += n * frameBytes_;
      written_ += n * frameBytes_;
    }
  }
  void Drain() override { if (pcm_) snd_pcm_drain(pcm_); }
  void Drop() override { if (pcm_) snd_pcm_drop(pcm_); }
  void Close() override {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  void Pause(bool paused) override {
    if (!pcm_) return;
    // A device that cannot hold its stream is stopped and prepared again: the queued sound is lost, the
    // player goes on from where the device stood.
    if (snd_pcm_pause(pcm_, paused ? 1 : 0) < 0 && paused) {
      snd_pcm_drop(pcm_);
      snd_pcm_prepare(pcm_);
    }
  }
  int64_t BytesPlayed() const override {
    snd_pcm_sframes_t delay = 0;
    // The delay is the number of frames still queued. With 40000 bytes written and 2000 frames of
    // 4 bytes waiting, 32000 have been played.
    if (pcm_ && snd_pcm_delay(pcm_, &delay) == 0 && delay > 0)
      return std::max<int64_t>(0, written_ - delay * frameBytes_);
    return written_;
  }

 private:
  std::string name_;
  snd_pcm_t* pcm_ = nullptr;
  int32_t frameBytes_ = 1;
  int64_t written_ = 0;
};

}  // namespace

std::unique_ptr<WaveSink> MakeAlsaSink(std::string pcmName) { return std::make_unique<AlsaSink>(std::move(pcmName)); }

// Numbers PCM devices from 1 across all cards that open. If card 0 has devices 0 and 3, index 2
// gives "plughw:0,3". Zero, a negative index or one past the last device gives "default".
std::string AlsaDeviceName(int32_t index) {
  int32_t seen = 0;
  for (int card = -1; index > 0 && snd_card_next(&card) == 0 && card >= 0;) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    for (int dev = -1; snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0;) {
      if (++seen == index) {
        snd_ctl_close(ctl);
        return "plughw:" + std::to_string(card) + "," + std::to_string(dev);
      }
    }
    snd_ctl_close(ctl);
  }
  return "default";
}

WavPlayer::WavPlayer(SinkFactory factory) : factory_(std::move(factory)) {
  if (!factory_) factory_ = [](int32_t n) { return MakeAlsaSink(AlsaDeviceName(n)); };
}

WavPlayer::~WavPlayer() {
  // Cleared first, since closing a playing file ends in Finish, which would otherwise call back
  // while the object is being destroyed.
  onComplete = nullptr;
  CloseFile();
}

void WavPlayer::Attach(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

void WavPlayer::Detach() {
  CloseFile();
  scheduler_ = nullptr;
}

// Bytes for the given time: 44100 Hz, 16-bit stereo at 0.1 s gives 4410 x 2 x 2 = 17640. That is
// already a multiple of the 4-byte block, so the last line turns it into 17644. A size off the
// block boundary is rounded up to the next block instead.
int64_t WavPlayer::BufferSizeFor(const WaveFormat& f, double seconds) {
  int64_t size = std::llround(f.samplesPerSecond * seconds);
  if (f.bitsPerSample > 8) size *= f.bitsPerSample / 8;
  if (f.channels > 0) size *= f.channels;
  // Keeps the buffer from being empty when rate and time round to nothing; stereo then starts from
  // 17640 bytes.
  if (size == 0) size = std::llround(std::max(1, f.channels) * 88200 * 0.1);
  const int64_t align = std::max(1, f.blockAlign);
  if (size % align != 0) return (size / align + 1) * align;
  return size / 4 * 4 + 4;
}

const WaveFormat& WavPlayer::Format() const {
  if (!fileOpen_) Fail(kPlayerNoFile, "No Wave File Open");
  return format_;
}

bool WavPlayer::OpenFile(const std::string& path) {
  // The old file is closed before the path is looked at, so an empty path or a failed open leaves
  // no file open.
  CloseFile();
  if (path.empty()) return false;
  file_.open(path, std::ios::binary);
  if (!file_) Fail(kPlayerCannotOpen, "Unable to open file.");
  // fileOpen_ is not yet set during parsing, so CloseFile would do nothing; the stream is closed
  // here before throwing.
  auto fail = [&](int32_t n, const char* text) {
    file_.close();
    Fail(n, text);
  };
  file_.seekg(0, std::ios::end);
  const int64_t size = file_.tellg();
  file_.seekg(0);
  uint8_t head[12] = {};
  if (!file_.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    fail(kPlayerNotWave, "Not a Wave file.");
  bool haveFormat = false;
  int64_t pos = 12;
  for (;;) {
    uint8_t ch[8];
    file_.clear();
    file_.seekg(pos);
    // Reached when the chunks run out before any data chunk; the error depends on whether a format
    // chunk was seen.
    if (pos + 8 > size || !file_.read(reinterpret_cast<char*>(ch), 8))
      fail(haveFormat ? kPlayerNoFile : kPlayerNoFormat, haveFormat ? "No Wave File Open" : "Unable to retrieve format chunk");
    const int64_t len = Le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      uint8_t fmt[18] = {};
      if (len < 16 || !file_.read(reinterpret_cast<char*>(fmt), 16)) fail(kPlayerBadFormat, "Error reading format");
      format_ = {Le16(fmt), Le16(fmt + 2), static_cast<int32_t>(Le32(fmt + 4)), static_cast<int32_t>(Le32(fmt + 8)),
                 Le16(fmt + 12), Le16(fmt + 14)};
      // A sample rate of 2^31 or more turns negative in the conversion to int32_t and is rejected
      // here as well.
      if (format_.channels <= 0 || format_.blockAlign <= 0 || format_.samplesPerSecond <= 0)
        fail(kPlayerBadFormat, "Error reading format");
      haveFormat = true;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      if (!haveFormat) fail(kPlayerNoFormat, "Unable to retrieve format chunk");
      dataStart_ = pos + 8;
      length_ = std::min<int64_t>(len, size - dataStart_);  // a short file plays what it holds
      break;
    }
    // RIFF chunks are padded to an even length: a 19-byte chunk advances by 8 + 19 + 1 = 28.
    pos += 8 + len + (len & 1);
  }
  fileOpen_ = true;
  readPos_ = startPos_ = 0;
  bufferSize_ = BufferSizeFor(format_, 0.1);
  buffer_.assign(static_cast<size_t>(bufferSize_), 0);
  return true;
}

void WavPlayer::CloseFile() {
  if (!fileOpen_) return;
  // Must run while fileOpen_ is still true, because StopPlay calls FileSeek, which throws without
  // an open file.
  StopPlay();
  file_.close();
  fileOpen_ = false;
}

bool WavPlayer::Play() {
  if (!scheduler_) Fail(kPlayerNotReady, "Class not ready; call attach method first.");
  if (!fileOpen_) Fail(kPlayerNoFile, "No Wave File Open");
  if (playing_) return true;
  // If the device cannot be opened, the exception leaves playing_ and deviceOpen_ false, so no
  // completion is reported for it.
  sink_ = factory_(deviceNum_);
  sink_->Open(format_);
  deviceOpen_ = true;
  playing_ = true;
  paused_ = false;
  written_ = 0;
  // The sink counts from 0 after each open, so Position needs the file offset where this run
  // began.
  startPos_ = readPos_;
  const uint64_t gen = ++generation_;
  scheduler_([this, gen] { Step(gen); });
  return true;
}

void WavPlayer::Step(uint64_t generation) {
  if (generation != generation_ || !playing_ || paused_) return;  // a resume schedules the next step
  // Top the device up to kBuffersInFlight buffers; when it holds them all, wait for a part of one to play.
  int32_t given = 0;
  while (given < kBuffersInFlight && readPos_ < length_ &&
         written_ - sink_->BytesPlayed() <= (kBuffersInFlight - 1) * bufferSize_) {
    const int64_t n = std::min<int64_t>(bufferSize_, length_ - readPos_);
    file_.clear();
    file_.seekg(dataStart_ + readPos_);
    file_.read(reinterpret_cast<char*>(buffer_.data()), n);
    const int64_t got = file_.gcount();
    readPos_ += got;
    if (got > 0) sink_->Write({buffer_.data(), static_cast<size_t>(got)});
    written_ += got;
    if (got < n) readPos_ = length_;  // the file ended early
    ++given;
  }
  if (given == 0 && readPos_ < length_) {
    // At 176400 bytes per second this is 176 per millisecond; a 17644-byte buffer lasts about 100
    // ms, a quarter is 25, and the clamp makes it 20. The lower bound of 1 prevents a division by
    // zero.
    const int64_t perMs = std::max<int64_t>(1, format_.avgBytesPerSecond / 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(bufferSize_ / perMs / 4, 1, 20)));
  }
  if (readPos_ >= length_) {
    sink_->Drain();
    // Cleared before Finish, so a StopPlay or CloseFile made from onComplete does not enter Finish
    // a second time.
    playing_ = false;
    Finish();
    return;
  }
  scheduler_([this, generation] { Step(generation); });
}

// Invalidates queued steps, records how much was played while the sink still exists, then releases
// it. deviceOpen_ is cleared before the callback, so each opened device reports completion once,
// and onComplete finds the player already idle.
void WavPlayer::Finish() {
  ++generation_;
  if (sink_) {
    delivered_ = sink_->BytesPlayed();
    sink_->Close();
  }
  sink_.reset();
  if (deviceOpen_) {
    deviceOpen_ = false;
    if (onComplete) onComplete();
  }
}

void WavPlayer::StopPlay() {
  if (!playing_) return;
  playing_ = false;
  paused_ = false;
  // Read before Drop and Finish, since it depends on the live sink. The file then goes back from
  // what was queued to what was heard: with 52932 bytes read and 20000 played, the next Play
  // starts at 20000.
  const int64_t pos = Position();
  if (sink_) sink_->Drop();
  // FileSeek rejects a position equal to the length, so a fully played file is not repositioned.
  if (pos < length_) FileSeek(pos);
  Finish();
}

bool WavPlayer::Pause(bool paused) {
  if (!fileOpen_) Fail(kPlayerNoFile, "No Wave File Open");
  if (!sink_ || !playing_) Fail(kPlayerNotPlaying, "No wave file playing");
  if (paused == paused_) return true;
  sink_->Pause(paused);
  paused_ = paused;
  // Step returns without rescheduling while paused, so resuming has to schedule it again. The
  // generation stays the same because the run goes on.
  if (!paused) {
    const uint64_t gen = generation_;
    scheduler_([this, gen] { Step(gen); });
  }
  return true;
}

bool WavPlayer::FileSeek(int64_t position) {
  if (!fileOpen_) Fail(kPlayerNoFile, "No Wave File Open");
  if (position < 0 || position >= length_) Fail(kPlayerPositionRange, "Position out of range");
  const int64_t align = std::max(1, format_.blockAlign);
  // Rounds up to a block boundary so that playback starts on a whole frame: with 4-byte blocks,
  // position 10 becomes 12.
  if (position % align != 0) position = (position / align + 1) * align;
  readPos_ = startPos_ = std::min(position, length_);
  return true;
}

int64_t WavPlayer::Position() const {
  // Without a sink the answer is 0, even when readPos_ still marks where the next Play will start.
  if (!sink_) return 0;
  return std::min(length_, startPos_ + sink_->BytesPlayed());
}

}  // namespace velunor::platform
