// SMDI sample transfer: message exchange over the SCSI command object (SEND(6) 0x0A, RECEIVE(6) 0x08), the
// sample-header request, the first free sample number, receiving one sample into a WAV file, sending one WAV
// or AIFF file, and sending every sample of a source object.
//
// Message header (big-endian): 0-3 "SMDI", 4-5 identifier, 6-7 sub-identifier, 8-10 length of what follows.
//   Sample Header Request 0x0120/0 (11-13 number)      Sample Header 0x0121/0 (11-13 number, 14 bits,
//   15 channels, 16-18 period ns, 19-22 length in words per channel, 23-26 loop start, 27-30 loop end,
//   31 loop control, 32-33 pitch, 34-35 fraction, 36 name length, 37- name)
//   Begin Sample Transfer 0x0122/0 (11-13 number, 14-16 packet length)    its Acknowledge 0x0122/1 (14-16)
//   Send Next Packet 0x0103/0 (11-13 packet)   Data Packet 0x0110/0 (11-13 packet, 14- 16-bit BE words)
//   ACK 0x0100/0   NAK 0x0101/0   Reject 0x0002/0   Wait 0x0102/0   End of Procedure 0x0104/0
//
// Transfers honour the packet length the device acknowledges and check every reply. Sample data moves as
// 16-bit words: 8-, 24- and 32-bit sample files are converted to 16 bits when sent; a device sample of other
// than 16 bits is refused when received. A receive writes its WAV through a temporary file in the
// destination folder, so a failed receive leaves no file behind. A period or rate of 0 is refused.
//
// The sample-file work (reading a WAV/AIFF header, building a WAV header, extracting a source object's
// samples) belongs to the sample-file layer above; the caller of a transfer hands it in as SmdiSampleFiles.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;
class ScsiCommand;

inline constexpr int32_t kSmdiWav = 198;
inline constexpr int32_t kSmdiAiff = 199;

// The sample description exchanged with the sample-file layer.
struct SmdiSampleInfo {
  std::string Name;
  int32_t SampleRate = 0;
  int32_t Channels = 0;
  int32_t Bits = 0;
  int64_t DataSize = 0;   // bytes of sample data
  int64_t DataStart = 0;  // offset of the data in the file
  int32_t LS = 0;
  int32_t LE = 0;
  int32_t numLoops = 0;
  int32_t RootKey = 60;
  bool bigEndian = false;  // byte order of the data (AIFF)
};

struct SmdiExtractedSample {
  std::string path;    // the extracted sample file
  std::string name;    // the sample's name
  std::string number;  // its number as text
};

// The sample-file services SMDI needs from the layer above, handed to each transfer by its caller.
class SmdiSampleFiles {
 public:
  virtual ~SmdiSampleFiles() = default;
  // Parses the header of the WAV (198) or AIFF (199) image; false when it is not one.
  virtual bool GetWAVInfo(const ByteBuffer& file, int32_t fileType, SmdiSampleInfo& info) = 0;
  // Builds the WAV header (returned length) and the chunks that follow the data (trailing).
  virtual int32_t WriteSampleHeader(ByteBuffer& header, ByteBuffer& trailing, int32_t headerFlags,
                                    SmdiSampleInfo& info) = 0;
  // Extracts the samples of a source object (image, or the file at sourcePath) as sample files into folder
  // and lists them; false when the source kind has no extractor. The extractor's questions go to asker.
  virtual bool ExtractSamples(Asker& asker, int32_t sourceCode, ByteBuffer& image,
                              const std::string& sourcePath, const std::string& folder,
                              std::vector<SmdiExtractedSample>& rows) = 0;
  // The display name of a source object (its image, its path or file name, its object code); "" when the
  // object has none.
  virtual std::string GetSourceObjectName(const ByteBuffer& image, const std::string& sourcePath, int32_t code) = 0;
};

// Timing of the transfers (tests set them to 0).
struct SmdiTiming {
  std::chrono::milliseconds retryWait{250};   // between Wait replies and failed steps
  std::chrono::milliseconds headerWait{100};  // between header requests while counting
  std::chrono::milliseconds sendPause{1500};  // from the end of one send to the start of the next
};
SmdiTiming& SmdiTimes();

// How the program names an SMDI device in its messages, from its path (the window: the device's caption in
// the tree); the sample numbering of E-mu ESi and Emulator IV devices follows it. Empty: the device path.
using SmdiCaption = std::function<std::string(std::string_view devicePath)>;

// Builds the 11-byte header into message (grown to at least 11 + length bytes).
void PutSmdiHeader(ByteBuffer& message, int32_t id, int32_t sub, int32_t length);
// True when message is an SMDI message with that identifier and sub-identifier.
bool IsSmdiReply(const ByteBuffer& message, int32_t id, int32_t sub);

// Every exchange goes through the command object its caller hands in (the program's: SystemScsi()).

// Sends sendLength bytes of message (when above 0), then receives up to receiveLength bytes into it, with
// the Wait and error retries. Returns 0.
int32_t ScsiMessageExchange(Asker& asker, ScsiCommand& scsi, std::string_view devicePath, int32_t receiveLength,
                            int32_t sendLength, ByteBuffer& message);

struct SmdiSampleHeader {
  bool HeaderFound = false;
  int32_t LengthWords = 0;
  std::string NameText;  // right-trimmed
};
int32_t SmdiSampleHeaderRequest(Asker& asker, ScsiCommand& scsi, std::string_view devicePath, int32_t sampleNumber,
                                SmdiSampleHeader& header);
// The first sample number (from 1 on E-mu ESi and Emulator IV devices, else 0) without a header; 1000
// when every number up to 999 has one.
int32_t CountSMDISamples(Asker& asker, ScsiCommand& scsi, std::string_view devicePath, std::string_view caption);

// The transfers put their questions and messages to the asker.
// 2 done, 1 failed or cancelled. sampleNumber -1 takes the first free number; it is advanced on success.
uint8_t SendSmdiSample(Asker& asker, ScsiCommand& scsi, SmdiSampleFiles& files, std::string_view devicePath,
                       const std::string& samplePath, int32_t sourceCode, int32_t& sampleNumber, int32_t fileType,
                       bool showSuccess = true, const std::string& sampleName = {}, const std::string& displayName = {},
                       const SmdiCaption& caption = {});
// 2 done, 1 failed or cancelled; success (when given) is cleared on a failed transfer.
uint8_t ReceiveSmdiSample(Asker& asker, ScsiCommand& scsi, SmdiSampleFiles& files, std::string_view devicePath,
                          int32_t headerFlags, const std::string& destinationFolder, int32_t sampleNumber,
                          const std::string& itemText, bool* success = nullptr);
// Extracts the object's samples into a private temporary folder and sends them; 0. A sample that fails
// goes to the non-fatal error box; Cancel there ends the transfer: the status window is closed, the folder
// removed and Cancelled thrown for the caller that ends the run.
int32_t SendSamplesToSmdi(Asker& asker, ScsiCommand& scsi, SmdiSampleFiles& files, std::string_view devicePath,
                          ByteBuffer& image, int32_t sourceCode, int32_t unused, const std::string& sourcePath = {},
                          const SmdiCaption& caption = {});
// The file type sent for a source code (198 WAV, 199 AIFF), 0 for codes that have none.
int32_t SmdiTypeForSource(int32_t sourceCode);

void MarkSmdiTransferEnd();
bool SmdiPauseElapsed();

// The family of an inquiry product text: ASR-X 17 (and 220 in kind), EMIS2000 22, Emulator IV 19, ESi 20.
int32_t SamplerKindFromInquiry(std::string_view product, int32_t& kind);

}  // namespace velunor
