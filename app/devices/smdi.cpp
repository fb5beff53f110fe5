// SMDI sample transfer (see smdi.h).
#include "devices/smdi.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "devices/blocks.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_flags.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "platform/sgio.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

// These are identifiers only. The sub-identifier is passed separately, so kBeginTransfer stands
// for the request with sub 0 and for the device's acknowledge with sub 1.
constexpr int32_t kSampleHeaderRequest = 0x0120, kSampleHeader = 0x0121, kBeginTransfer = 0x0122;
constexpr int32_t kSendNextPacket = 0x0103, kDataPacket = 0x0110, kEndOfProcedure = 0x0104, kWait = 0x0102;
constexpr int32_t kAck = 0x0100;
// Upper bound in bytes for the packet length in both directions. A device may acknowledge less,
// and the smaller value is then used.
constexpr int32_t kMaxPacket = 32768;

// State shared by all transfers: the end of the last completed send, which SmdiPauseElapsed
// measures from. It means nothing until g_sent is true, so the first send does not wait.
std::chrono::steady_clock::time_point g_lastSend{};
bool g_sent = false;

std::string Caption(const SmdiCaption& caption, std::string_view path) {
  return caption ? caption(path) : std::string(path);
}

// A delay of 0 skips Wait altogether, so timings set to 0 add no waiting.
void Pause(Asker& asker, std::chrono::milliseconds ms) {
  if (ms.count() > 0) Wait(asker, static_cast<double>(ms.count()) / 1000.0);
}

std::string Hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%X", v);
  return s;
}

// Identifier and sub-identifier read as one 32-bit value for error texts: a Reject, 0x0002 with
// sub 0, gives 0x00020000 and prints as 20000. A message under 8 bytes gives 0.
uint32_t ReplyCode(const ByteBuffer& m) {
  return m.Contains(4, 4) ? static_cast<uint32_t>(GetDWordBE(m, 4)) : 0;
}

// The received message into the buffer; throws the command object's errors.
void Receive(ScsiCommand& scsi, int32_t length, ByteBuffer& message) {
  // The length takes three bytes of the command, high byte first: 256 becomes 0, 1, 0. The message
  // is replaced only after ExecuteIn returns, so a command that throws leaves the old contents in
  // place.
  scsi.CDBSize = 6;
  scsi.CDB = {0x08, 0, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
              static_cast<uint8_t>(length), 0};
  message = ByteBuffer(scsi.ExecuteIn(static_cast<uint32_t>(std::max(length, 0))));
}

// 16-bit big-endian words of sample data of any width (8-bit WAV data unsigned, everything else signed).
ByteBuffer ToBigEndianWords(std::span<const uint8_t> data, int32_t bits, bool bigEndian, bool unsigned8) {
  // The width must be at least 1, so bits has to be 8 or more; SendSmdiSample checks this first.
  // Bytes left over after the last whole sample are dropped.
  const size_t width = static_cast<size_t>(bits / 8);
  const size_t frames = data.size() / width;
  ByteBuffer out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* s = data.data() + i * width;
    uint8_t hi = 0, lo = 0;
    if (width == 1) {
      // Flipping the top bit turns unsigned into signed: the midpoint 0x80 becomes 0x00 and 0xFF
      // becomes 0x7F. The low byte stays 0.
      hi = unsigned8 ? static_cast<uint8_t>(s[0] ^ 0x80) : s[0];
    } else if (bigEndian) {
      hi = s[0];
      lo = s[1];
    } else {
      // The two most significant bytes are at the end of a little-endian sample. For the 24-bit
      // bytes 56 34 12 this gives 12 34; the lowest byte is cut off, not rounded.
      hi = s[width - 1];
      lo = s[width - 2];
    }
    out[static_cast<int64_t>(2 * i)] = hi;
    out[static_cast<int64_t>(2 * i + 1)] = lo;
  }
  return out;
}

// Thrown inside the file-writing callback of ReceiveSmdiSample to abandon the file. The code is
// that of the unexpected reply, or 0 when the packets ended before all the data had come.
struct TransferFailed {
  uint32_t code = 0;
};

}  // namespace

SmdiTiming& SmdiTimes() {
  static SmdiTiming t;
  return t;
}

void PutSmdiHeader(ByteBuffer& m, int32_t id, int32_t sub, int32_t length) {
  // The buffer only grows, so a 256-byte buffer keeps its size and the senders pass the real
  // message length separately. Bytes from 11 on are left for the caller to fill.
  if (m.size() < static_cast<size_t>(11 + std::max(length, 0))) m.resize(static_cast<size_t>(11 + std::max(length, 0)));
  m[0] = 'S';
  m[1] = 'M';
  m[2] = 'D';
  m[3] = 'I';
  PutBE(m, 4, id, 2);
  PutBE(m, 6, sub, 2);
  PutBE(m, 8, length, 3);
}

bool IsSmdiReply(const ByteBuffer& m, int32_t id, int32_t sub) {
  return m.Contains(0, 11) && m[0] == 'S' && m[1] == 'M' && m[2] == 'D' && m[3] == 'I' && GetWordBE(m, 4) == id &&
         GetWordBE(m, 6) == sub;
}

// The result is always 0; callers judge success by testing message with IsSmdiReply. When a step
// fails for good, message still holds the last thing put in it, at first the caller's own request.
// That never passes as the reply, because the expected identifier or sub-identifier differs from
// the one sent.
int32_t ScsiMessageExchange(Asker& asker, ScsiCommand& scsi, std::string_view devicePath, int32_t receiveLength, int32_t sendLength,
                            ByteBuffer& message) {
  const int64_t code = LeadingNumber(devicePath);
  scsi.SCSIID = ScsiIdOfCode(code);
  scsi.HostAdapter = HostAdapterOfCode(code);
  int counter = 0;
  // Runs one step, retrying command-object errors (1000 and up) while the shared counter allows.
  auto step = [&](const std::function<void()>& f) {
    for (;;) {
      try {
        f();
        return true;
      } catch (const Error& e) {
        // Errors below 1000 end the exchange at once. Others are retried while the counter is 9 or
        // less, so a step starting at 0 is tried at most eleven times.
        if (e.number() < 1000 || counter > 9) {
          WriteLog("SMDI exchange with " + std::string(devicePath) + ": " + e.description());
          return false;
        }
        Pause(asker, SmdiTimes().retryWait);
        ++counter;
      }
    }
  };
  if (sendLength > 0) {
    // The send never reads beyond the buffer, even when sendLength is larger than it.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(sendLength, static_cast<int64_t>(message.size())));
    if (!step([&] {
          scsi.CDBSize = 6;
          scsi.CDB = {0x0A, 0, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0};
          scsi.ExecuteOut(message.data(), static_cast<uint32_t>(n));
        }))
      return 0;
    // The receive gets its own allowance of retries, whatever the send used up.
    counter = 0;
  }
  if (!step([&] { Receive(scsi, receiveLength, message); })) return 0;
  // A Wait reply means the answer is not ready, so only the receive is repeated; sending again
  // would repeat the request. Waits and receive errors share the counter: with no errors, up to 21
  // more receives follow, and once it passes 9 an error is no longer retried.
  while (IsSmdiReply(message, kWait, 0) && counter <= 20) {
    Pause(asker, SmdiTimes().retryWait);
    ++counter;
    if (!step([&] { Receive(scsi, receiveLength, message); })) return 0;
  }
  return 0;
}

int32_t SmdiSampleHeaderRequest(Asker& asker, ScsiCommand& scsi, std::string_view devicePath, int32_t sampleNumber,
                                SmdiSampleHeader& header) {
  ByteBuffer m(256);
  PutSmdiHeader(m, kSampleHeaderRequest, 0, 3);
  PutBE(m, 11, sampleNumber, 3);
  // 14 bytes go out: the 11-byte header and the 3-byte sample number.
  ScsiMessageExchange(asker, scsi, devicePath, 256, 14, m);
  // Cleared before the reply is judged, so a missing or short reply leaves HeaderFound false and
  // no values of an earlier sample.
  header = {};
  if (!IsSmdiReply(m, kSampleHeader, 0) || !m.Contains(0, 37)) return 0;
  header.HeaderFound = true;
  header.LengthWords = GetBE(m, 19, 4);
  // The name length byte is bounded by what the reply holds.
  const int64_t n = std::min<int64_t>(m[36], static_cast<int64_t>(m.size()) - 37);
  std::string name = BytesToText(m, 37, n);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  header.NameText = name;
  return 0;
}

int32_t CountSMDISamples(Asker& asker, ScsiCommand& scsi, std::string_view devicePath, std::string_view caption) {
  // The captions are compared whole, including the padding spaces; any other text starts the
  // search at 0.
  const bool fromOne = caption == "E-mu    ESi-32  Sampler" || caption == "E-mu    ESi-4000Sampler" ||
                       caption == "E-mu    ESi-2000Sampler" || caption == "E-mu    Emulator IV";
  for (int32_t n = fromOne ? 1 : 0; n <= 999; ++n) {
    SetExplorerStatusText(asker, "Checking " + std::string(caption) + "; Sample #" + std::to_string(n));
    SmdiSampleHeader h;
    SmdiSampleHeaderRequest(asker, scsi, devicePath, n, h);
    Pause(asker, SmdiTimes().headerWait);
    if (!h.HeaderFound) {
      SetExplorerStatusText(asker, "");
      return n;
    }
  }
  return 1000;
}

void MarkSmdiTransferEnd() {
  g_lastSend = std::chrono::steady_clock::now();
  g_sent = true;
}

// True before the first completed send. Afterwards more than sendPause must have passed since
// MarkSmdiTransferEnd.
bool SmdiPauseElapsed() {
  return !g_sent || std::chrono::steady_clock::now() - g_lastSend > SmdiTimes().sendPause;
}

// The order is: name the sample, wait out the pause, settle the number, check and convert the
// file, then send the sample header, the begin request, the data packets and the end message. Each
// stage has to be accepted before the next begins. Bad files are refused before any sample header
// goes to the device.
uint8_t SendSmdiSample(Asker& asker, ScsiCommand& scsi, SmdiSampleFiles& files, std::string_view devicePath,
                       const std::string& samplePath, int32_t sourceCode, int32_t& sampleNumber, int32_t fileType,
                       bool showSuccess, const std::string& sampleNameIn, const std::string& displayNameIn,
                       const SmdiCaption& deviceCaption) {
  const std::string ext = fileType == kSmdiAiff ? ".aif" : ".wav";
  ByteBuffer file;
  if (LoadFile(asker, samplePath, file) != 0 || file.empty()) {
    WriteLog("SendSmdiSample: " + samplePath + " could not be loaded");
    return kFailed;
  }
  std::string name = sampleNameIn;
  if (name.empty()) {
    const std::string base = fs::path(samplePath).filename().string();
    // KICK.WAV sent as WAV is named KICK. A file name without the expected four-character
    // extension, such as kick.aiff, takes its name from GetSourceObjectName instead.
    if (base.size() >= 4 && LowerAscii(base.substr(base.size() - 4)) == ext) name = base.substr(0, base.size() - 4);
    else name = files.GetSourceObjectName(file, base, sourceCode);
  }
  const std::string display = displayNameIn.empty() ? name : displayNameIn;
  const std::string caption = Caption(deviceCaption, devicePath);

  while (!SmdiPauseElapsed()) Pause(asker, std::chrono::milliseconds(10));
  // The number found is stored in the caller's variable, so it remains set even if this send fails
  // later, and the next call does not search again.
  if (sampleNumber == -1) sampleNumber = CountSMDISamples(asker, scsi, devicePath, caption);

  SmdiSampleInfo info;
  if (!files.GetWAVInfo(file, fileType, info)) {
    asker.Message(samplePath + " is not a sample file that can be sent.", kOKOnly | kExclamation);
    return kFailed;
  }
  info.Name = name;
  if (info.SampleRate <= 0 || info.Channels <= 0) {
    asker.Message(display + " has a sample rate or channel count of 0 and cannot be sent.", kOKOnly | kExclamation);
    return kFailed;
  }
  if (info.Bits != 8 && info.Bits != 16 && info.Bits != 24 && info.Bits != 32) {
    asker.Message(
        display + " has " + std::to_string(info.Bits) + " bits per sample; only 8- to 32-bit samples can be sent.",
        kOKOnly | kExclamation);
    return kFailed;
  }
  // The data the header names, bounded by the file.
  const int64_t start = std::clamp<int64_t>(info.DataStart, 0, static_cast<int64_t>(file.size()));
  int64_t size = std::clamp<int64_t>(info.DataSize, 0, static_cast<int64_t>(file.size()) - start);
  if (size != info.DataSize) WriteLog("SendSmdiSample: data size " + std::to_string(info.DataSize) + " clamped to " + std::to_string(size));
  const ByteBuffer words = ToBigEndianWords(file.View(start, size), info.Bits, fileType == kSmdiAiff || info.bigEndian,
                                            fileType != kSmdiAiff);
  // The converted words are a separate copy, so the file's memory can go before the long transfer.
  file.clear();
  const int64_t dataBytes = static_cast<int64_t>(words.size());

  // Sample Header.
  const std::string nameBytes = name.substr(0, 255);
  const int32_t nameLen = static_cast<int32_t>(nameBytes.size());
  ByteBuffer m(static_cast<size_t>(std::max(256, 37 + nameLen)));
  // The length counts what follows the first 11 bytes: 26 bytes of fixed fields plus the name. For
  // KICK that is 30, and 41 bytes are sent.
  PutSmdiHeader(m, kSampleHeader, 0, 26 + nameLen);
  PutBE(m, 11, sampleNumber, 3);
  // Always 16, whatever the file had, because ToBigEndianWords has already converted the data.
  m[14] = 16;
  m[15] = static_cast<uint8_t>(info.Channels);
  // The period in nanoseconds, with the fraction dropped: 44100 Hz gives 22675. The rate was
  // checked above, so this cannot divide by 0.
  PutBE(m, 16, static_cast<int64_t>(1000000000.0 / info.SampleRate), 3);
  // Length in words per channel: 400000 bytes of stereo data give 100000.
  PutBE(m, 19, dataBytes / (info.Channels * 2), 4);
  PutBE(m, 23, info.LS, 4);
  PutBE(m, 27, info.LE, 4);
  // No loop is sent as 127; otherwise the count less one, so a single loop is 0.
  m[31] = static_cast<uint8_t>(info.numLoops == 0 ? 127 : info.numLoops - 1);
  PutBE(m, 32, info.RootKey, 2);
  m[36] = static_cast<uint8_t>(nameLen);
  for (int32_t i = 0; i < nameLen; ++i) m[37 + i] = static_cast<uint8_t>(nameBytes[static_cast<size_t>(i)]);
  ScsiMessageExchange(asker, scsi, devicePath, 256, 37 + nameLen, m);
  // A sample header is accepted with the Begin Sample Transfer acknowledge, the same reply the
  // begin request gets below.
  if (!IsSmdiReply(m, kBeginTransfer, 1)) {
    WriteLog("SendSmdiSample: the device answered the sample header with 0x" + Hex(ReplyCode(m)));
    return kFailed;
  }

  // Begin Sample Transfer: the packet length used is the one the device acknowledges, at most ours.
  int32_t packet = kMaxPacket - 14 * info.Channels;
  m = ByteBuffer(256);
  PutSmdiHeader(m, kBeginTransfer, 0, 6);
  PutBE(m, 11, sampleNumber, 3);
  PutBE(m, 14, packet, 3);
  ScsiMessageExchange(asker, scsi, devicePath, 256, 17, m);
  // Any other reply counts as length 0, which ends the send below; it also keeps the packet count
  // from dividing by 0.
  const int32_t acked = IsSmdiReply(m, kBeginTransfer, 1) && m.Contains(14, 3) ? GetBE(m, 14, 3) : 0;
  if (acked <= 0) {
    asker.Message("SMDI transfer error #0x" + Hex(ReplyCode(m)) + ": " + caption + " did not accept the transfer of " +
                      display + ".",
                  kOKOnly | kExclamation);
    return kFailed;
  }
  packet = std::min(packet, acked);

  const std::string first = "Writing \"" + name + "\" to " + caption + ".";
  ShowStatus(asker, 1, first + "\r\nWriting headers...", true);
  SetStatusText(asker, first + "\r\nTransferring data...");
  // Rounded up so that a last, shorter packet is counted: 100000 bytes in packets of 32740 make 4,
  // the last holding 1780. No data makes no packets.
  const int64_t packets = (dataBytes + packet - 1) / packet;
  for (int64_t i = 0; i < packets; ++i) {
    // Cancel is looked at between packets, so the packet under way is always finished first.
    if (CheckCancelPressed(asker)) {
      ShowStatus(asker, -1);
      return kFailed;
    }
    const int64_t off = i * packet;
    const int64_t n = std::min<int64_t>(packet, dataBytes - off);
    ByteBuffer p(static_cast<size_t>(n + 14));
    p.Write(14, words.View(off, n));
    // The data starts at 14, after the header and the 3-byte packet number. The length field
    // counts that number too, hence n + 3.
    PutSmdiHeader(p, kDataPacket, 0, static_cast<int32_t>(n + 3));
    PutBE(p, 11, i, 3);
    ScsiMessageExchange(asker, scsi, devicePath, 256, static_cast<int32_t>(n + 14), p);
    // p now holds the reply. Both an ACK and a request for the next packet mean that this one was
    // taken.
    if (!IsSmdiReply(p, kAck, 0) && !IsSmdiReply(p, kSendNextPacket, 0)) {
      ShowStatus(asker, -1);
      asker.Message("SMDI transfer error #0x" + Hex(ReplyCode(p)) + ": " + caption + " did not accept packet " +
                        std::to_string(i) + " of " + display + ".",
                    kOKOnly | kExclamation);
      return kFailed;
    }
    SetStatusPercent(asker, static_cast<int>(static_cast<double>(i) / static_cast<double>(packets) * 100));
  }
  m = ByteBuffer(256);
  PutSmdiHeader(m, kEndOfProcedure, 0, 0);
  ScsiMessageExchange(asker, scsi, devicePath, 256, 11, m);
  // Reached only when every packet was accepted. A failed send leaves the number where it was, so
  // the next sample can take it.
  ++sampleNumber;
  MarkSmdiTransferEnd();
  ShowStatus(asker, -1);
  if (showSuccess) asker.Message("\"" + display + "\" transferred successfully to " + caption + ".");
  return kDone;
}

uint8_t ReceiveSmdiSample(Asker& asker, ScsiCommand& scsi, SmdiSampleFiles& files, std::string_view devicePath,
                          int32_t headerFlags, const std::string& destinationFolder, int32_t sampleNumber,
                          const std::string& itemText, bool* success) {
  auto fail = [&]() {
    if (success) *success = false;
    return kFailed;
  };
  // Cuts the text at its last bracket: "Kick (12)" becomes "Kick" once the space is trimmed.
  // Without a bracket rfind gives the largest value and min keeps the whole text.
  std::string name = itemText.substr(0, std::min(itemText.size(), itemText.rfind('(')));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string target = (fs::path(destinationFolder) / MakeLegalName(name)).string();
  if (LowerAscii(GetExtension(target)) != ".wav") target += ".wav";
  std::error_code ec;
  // Repeated because a newly chosen name, or the .wav added to it, may exist as well. No asks for
  // another name; Cancel ends the receive before anything is sent to the device.
  while (fs::exists(target, ec)) {
    const int a = asker.Message(target + " exists. Overwrite?", kYesNoCancel | kQuestion);
    if (a == kYes) break;  // replaced only once the new file is complete
    if (a != kNo) return fail();
    target = ChooseFile(asker, destinationFolder, fs::path(target).filename().string(), "Wave Files|*.wav", false);
    if (target.empty()) return fail();
    if (LowerAscii(GetExtension(target)) != ".wav") target += ".wav";
  }

  // The request is built here because SmdiSampleHeaderRequest passes on only the length and name,
  // while the WAV header also needs format, rate, loop and pitch.
  ByteBuffer m(256);
  PutSmdiHeader(m, kSampleHeaderRequest, 0, 3);
  PutBE(m, 11, sampleNumber, 3);
  ScsiMessageExchange(asker, scsi, devicePath, 256, 14, m);
  if (!IsSmdiReply(m, kSampleHeader, 0) || !m.Contains(0, 37)) return fail();
  SmdiSampleInfo info;
  info.Name = name;
  info.Channels = m[15];
  info.Bits = m[14];
  const int32_t period = GetBE(m, 16, 3);
  const int64_t words = GetDWordBE(m, 19);
  info.LS = GetBE(m, 23, 4);
  info.LE = GetBE(m, 27, 4);
  // The loop is judged by its end point: an end of 0 means there is none.
  info.numLoops = info.LE >= 1 ? 1 : 0;
  info.RootKey = GetIntBE(m, 32);
  if (period <= 0 || info.Channels <= 0) {
    asker.Message(name + ": the device reports a sample period or channel count of 0; the sample is not received.",
                  kOKOnly | kExclamation);
    return fail();
  }
  if (info.Bits != 16) {
    asker.Message(name + " has " + std::to_string(info.Bits) + " bits per sample; only 16-bit samples can be received.",
                  kOKOnly | kExclamation);
    return fail();
  }
  // Rounded up to a whole rate: a period of 22676 ns gives 44100.
  info.SampleRate = static_cast<int32_t>((1000000000LL + period - 1) / period);
  info.DataSize = words * info.Channels * 2;
  // The limit is 65536 bytes below 2 GB. The size is worked out in 64 bits, so a large length is
  // caught here and does not wrap round.
  if (info.DataSize > 0x7FFF0000LL) {
    asker.Message(name + " is too long to be received into a WAV file.", kOKOnly | kExclamation);
    return fail();
  }

  m = ByteBuffer(256);
  PutSmdiHeader(m, kBeginTransfer, 0, 6);
  PutBE(m, 11, sampleNumber, 3);
  PutBE(m, 14, kMaxPacket, 3);
  ScsiMessageExchange(asker, scsi, devicePath, 256, 17, m);
  // A device may answer with more than was asked for; the length is held to kMaxPacket, which
  // sizes each receive below.
  const int32_t packet = IsSmdiReply(m, kBeginTransfer, 1) && m.Contains(14, 3) ? std::min(GetBE(m, 14, 3), kMaxPacket) : 0;
  if (packet <= 0) {
    asker.Message("SMDI transfer error #0x" + Hex(ReplyCode(m)), kOKOnly | kExclamation);
    return fail();
  }

  ByteBuffer header, trailing;
  // Built before any data arrives and not rewritten afterwards, so the size in info must be the
  // exact number of bytes that will follow.
  const int32_t headerLength = files.WriteSampleHeader(header, trailing, headerFlags, info);
  if (headerLength <= 0 || header.size() < static_cast<size_t>(headerLength)) return fail();
  const std::string first = "Writing \"" + name + "\" to " + target + "; from SMDI Device.";
  ShowStatus(asker, 1, first + "\r\nWriting headers...");
  SetStatusText(asker, first + "\r\nTransferring data...");
  bool ok = true;
  uint32_t badReply = 0;
  std::string writeError;
  try {
    // An exception leaving this callback is what marks the file as failed; returning normally lets
    // it take the target's place.
    WriteFileReplacing(target, [&](int fd) {
      WriteAt(fd, header.data(), static_cast<size_t>(headerLength), 0, "ReceiveSmdiSample");
      int64_t written = 0;
      const int64_t packets = (info.DataSize + packet - 1) / packet;
      for (int64_t i = 0; i < packets; ++i) {
        ByteBuffer p(256);
        PutSmdiHeader(p, kSendNextPacket, 0, 3);
        PutBE(p, 11, i, 3);
        // Each packet is asked for by number with a 14-byte message, and the reply needs room for
        // the same 14 bytes plus the data.
        ScsiMessageExchange(asker, scsi, devicePath, packet + 14, 14, p);
        SetStatusPercent(asker, static_cast<int>(static_cast<double>(i) / static_cast<double>(packets) * 100));
        if (!IsSmdiReply(p, kDataPacket, 0)) throw TransferFailed{ReplyCode(p)};
        // The reply's own length, bounded by what arrived and by what the header promised.
        int64_t n = static_cast<int64_t>(GetBE(p, 8, 3)) - 3;
        n = std::clamp<int64_t>(n, 0, static_cast<int64_t>(p.size()) - 14);
        // Held to whole words for the swap below. With 70000 bytes promised and packets of 32768,
        // the third packet may add only 4464, even if the device sends more.
        n = std::min(n, info.DataSize - written) & ~int64_t{1};
        ByteBuffer d = p.Slice(14, n);
        // SMDI words are big-endian and WAV samples little-endian, so each pair of bytes is
        // swapped.
        for (int64_t k = 0; k + 1 < n; k += 2) std::swap(d[k], d[k + 1]);
        WriteAt(fd, d.data(), static_cast<size_t>(n), headerLength + written, "ReceiveSmdiSample");
        written += n;
      }
      // Short packets are written one after another without gaps, so a shortfall shows only in the
      // total. The header already states the full size, so an incomplete file must not be kept.
      if (written != info.DataSize) throw TransferFailed{0};
      if (!trailing.empty())
        WriteAt(fd, trailing.data(), trailing.size(), headerLength + written, "ReceiveSmdiSample");
    });
  } catch (const TransferFailed& f) {
    ok = false;
    badReply = f.code;
  } catch (const Error& e) {
    ok = false;
    writeError = e.description();
    WriteLog("ReceiveSmdiSample: " + writeError);
  }
  ShowStatus(asker, -1);
  // Sent after a failure too, so that the device is told the procedure is over.
  m = ByteBuffer(256);
  PutSmdiHeader(m, kEndOfProcedure, 0, 0);
  ScsiMessageExchange(asker, scsi, devicePath, 256, 11, m);
  // success is read here as well as written, so a caller that passes it must have set it to true
  // beforehand.
  if (ok && (!success || *success)) {
    asker.Message(target + " transferred successfully as " + name + ".");
    return kDone;
  }
  if (!writeError.empty()) {
    asker.Message("SMDI transfer error #0x0: " + target + " could not be written (" + writeError + ").",
                  kOKOnly | kExclamation);
  } else {
    asker.Message("Error in Proc: 0\r\n" + Hex(badReply), kOKOnly | kExclamation);
    asker.Message("SMDI transfer error #0x0", kOKOnly | kExclamation);
  }
  return fail();
}

int32_t SmdiTypeForSource(int32_t code) {
  switch (code) {
    case ft::kAkaiDevice: case ft::kAkaiS3000Image: case ft::kAkaiS1000Image: case ft::kRolandS700Device:
    case ft::kRolandImage: case ft::kEmuDevice: case ft::kEsiBank: case ft::kEosFile: case ft::kGig:
    case ft::kRealityPatch: case ft::kSoundFont:
      return kSmdiWav;
    case ft::kEnsoniqDevice: case ft::kEnsoniqEfe: case ft::kKurzweilDevice: case ft::kKurzweilKrz:
    case ft::kMacHfsDevice:
      return kSmdiAiff;
    default:
      return 0;
  }
}

int32_t SendSamplesToSmdi(Asker& asker, ScsiCommand& scsi, SmdiSampleFiles& files, std::string_view devicePath,
                          ByteBuffer& image, int32_t sourceCode, int32_t unused, const std::string& sourcePath,
                          const SmdiCaption& caption) {
  (void)unused;
  const int32_t type = SmdiTypeForSource(sourceCode);
  // A source without an SMDI file type ends here, with the image untouched and no folder made.
  if (type == 0) return 0;
  // A folder of our own inside the private temporary folder: nothing beside the user's files is touched.
  std::string templ = GetTempFolder() + "smdiXXXXXX";
  // mkdtemp replaces the X characters inside templ itself, so templ holds the real folder name
  // afterwards.
  if (!::mkdtemp(templ.data())) {
    WriteLog("SendSamplesToSmdi: no temporary folder");
    return 0;
  }
  const fs::path folder = templ;
  std::vector<SmdiExtractedSample> rows;
  const bool extracted = files.ExtractSamples(asker, sourceCode, image, sourcePath, folder.string() + "/", rows);
  // The name may be read from the image, so this has to come before the image is emptied. The
  // caller's buffer is empty from then on.
  std::string objectName = files.GetSourceObjectName(image, sourcePath, sourceCode);
  if (objectName.empty()) objectName = "SMDI SOURCE";
  image.clear();
  std::vector<SmdiExtractedSample> sendable;
  for (const auto& r : rows)
    if (!r.path.empty()) sendable.push_back(r);
  if (!extracted || sendable.empty()) WriteLog("SendSamplesToSmdi: no samples to send from source " + std::to_string(sourceCode));
  ShowStatus(asker, 1, "Sending files...");
  // The first send replaces -1 with the first free number and each success advances it, so the
  // samples take consecutive numbers from one search.
  int32_t number = -1;
  bool cancelled = false;
  for (size_t i = 0; i < sendable.size() && !cancelled; ++i) {
    SetStatusText(asker, "Sending \"" + sendable[i].name + "\"...");
    SetStatusPercent(asker, static_cast<int>(static_cast<double>(i) / static_cast<double>(sendable.size()) * 100));
    try {
      // The result is not used: a sample that returns kFailed is passed over and the next one is
      // tried. Only the last sample shows a success message, and it names the whole object.
      SendSmdiSample(asker, scsi, files, devicePath, sendable[i].path, sourceCode, number, type,
                     i + 1 == sendable.size(), sendable[i].name, objectName, caption);
    } catch (const Error& e) {
      cancelled = !HandleError(asker, e, "SendSamplesToSmdi");
    }
    std::error_code ec;
    // Only files inside our own folder are removed.
    const fs::path p = fs::weakly_canonical(sendable[i].path, ec);
    // Both paths are resolved first, so links or relative parts cannot make a file elsewhere look
    // like one in the folder. Removing each file after its send frees disk space as the run goes
    // on.
    if (!ec && p.parent_path() == fs::weakly_canonical(folder, ec)) fs::remove(p, ec);
  }
  ShowStatus(asker, -1);
  std::error_code ec;
  fs::remove_all(folder, ec);
  // The callers end a Cancel at the error box by catching it; the status and our folder are gone first.
  if (cancelled) throw Cancelled();
  return 0;
}

// The whole text must match, padding spaces included; unknown products give 0. kind is written
// only for the ASR-X, so the caller must give it a starting value.
int32_t SamplerKindFromInquiry(std::string_view product, int32_t& kind) {
  if (product == "ENSONIQ ASR-X SAMPLER") {
    kind = 220;
    return 17;
  }
  if (product == "AKAI EMIS2000 SAMPLER") return 22;
  if (product == "E-mu    Emulator IV") return 19;
  if (product == "E-mu    ESi-32  Sampler" || product == "E-mu    ESi-4000Sampler" || product == "E-mu    ESi-2000Sampler")
    return 20;
  return 0;
}

}  // namespace velunor
