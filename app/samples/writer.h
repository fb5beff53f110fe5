// Sample-file headers for every target type, and the writing of header, data and trailing chunks.
//
// A sample file is written in two calls: WriteSampleHeader builds the header (and, for WAV, the trailing
// chunks) from the record and returns its length; WriteSampleData writes header, processed data and trailing
// chunks into the open file. Bank targets (SampleTank 258, SoundFont 206, Kurzweil 212-214) collect their
// headers in one buffer and get only their data written, at a running position.
//
// WAV and AIFF data of odd length is followed by a pad byte; the RIFF/FORM size counts it, the data and
// SSND sizes do not. AIFF sample rates are written as normalised 80-bit extended values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/numbers.h"
#include "samples/fileio.h"
#include "samples/sampleinfo.h"

namespace velunor {

class Asker;

// Builds the header for fileType and flavour (see filetypes.h). For flavour 305 the first four bytes of
// header may carry the tempo (beats per minute, little-endian) on entry. For the bank types the record is
// appended to header. Returns the header length (the bank record's length for bank types); 0 for a type
// that has no sample header. The record is adjusted: defaults, loop limits, rate snapping.
int32_t WriteSampleHeader(ByteBuffer& header, ByteBuffer& chunk, int32_t mode, SampleInfo& record, int32_t fileType,
                          int32_t flavour);

// One Kurzweil sample object at at (b grows to fit): minus its length, the 16-bit type-and-ID value, the
// length less 4, the distance to the body, the name padded with zeros to nameField bytes; the body's channel
// count fields, one 32-byte channel header per channel (fill writes its own fields; the distances at +24 and
// +26 to the first trailing block are written here) and the two trailing 12-byte envelope blocks. Returns the
// object's length (46 + nameField + 32 x channels).
using KurzweilChannelFill = std::function<void(ByteBuffer& b, int64_t header, int32_t channel)>;
int64_t PutKurzweilSampleBlock(ByteBuffer& b, int64_t at, int32_t typeAndId, const std::string& name,
                               int64_t nameField, int32_t channels, const KurzweilChannelFill& fill);

// The header flavour and file type of an extraction option code (its low byte).
void GetHeaderFlavour(int32_t& fileType, int32_t optionCode, int32_t& flavour);

// The 85 sample rates of the Korg sample files, from 48000 down to 1838 Hz, and the entry nearest a rate
// (the higher on a tie; 48000 above the table, 1838 below it).
const std::array<int32_t, 85>& KorgRates();
int32_t NearestKorgRate(int32_t rate);

// The plain 44-byte WAV header at the start of an open numbered file.
void WriteCanonicalWavHeader(int file, int32_t dataSize, int32_t channels, int32_t sampleRate, int32_t bits = 16);

// Writes a WAV file (the record's format, its loop when it has one) from a data buffer; the file is
// replaced only when complete. Returns 0 on success, 1 when a step failed (the non-fatal error box has
// been shown with source "CreateWAV"). Cancel throws velunor::Cancelled. The loop's write tells a missing
// data chunk through asker.
int32_t CreateWAV(Asker& asker, const std::string& path, const ByteBuffer& data, const SampleInfo& record);

// ---- Writing sample data ---------------------------------------------------------------------------

// Writes header, data (processed as settings and target ask) and trailing chunks into the open numbered
// file. For a bank target posOrTarget is the position of this sample's data in the bank file and is
// advanced past it; otherwise it names an after-step (229 ACID, 228 ReCycle). An ACID after-step reopens
// the file under a new number, returned through file. When written is given and the whole file went out in
// one write from its start, it gets the file's head (its first sfio::kHeadSize bytes); else it is emptied.
// tail, given with written, then gets what follows the data (else its position is -1).
void WriteSampleData(Asker& asker, const std::string& path, int& file, SampleInfo& record, ByteBuffer& header,
                     ByteBuffer& data, ByteBuffer& chunk, int32_t fileType, int32_t& posOrTarget, int32_t option,
                     ByteBuffer* written = nullptr, sfio::WrittenTail* tail = nullptr);

// Rewrites a built header's size, format, pitch and loop fields from the record after the data changed.
void RestampSampleHeader(ByteBuffer& header, ByteBuffer& chunk, SampleInfo& record, int32_t fileType,
                         int32_t flavour);

// Loop-tail extensions: the data grows so that 15 frames follow the loop end, copied from the loop start.
void PadLoopTail(ByteBuffer& header, ByteBuffer& data, SampleInfo& record, int32_t option);
void PadLoopTailAfterEnd(ByteBuffer& data, SampleInfo& record);
void PadLoopTailWords(ByteBuffer& header, IntegerArray& samples, SampleInfo& record);

// The E-mu channel-block layout behind a header of headerLength bytes.
void WriteEmuSampleData(int file, int32_t headerLength, const ByteBuffer& data, const SampleInfo& record);

// Takes the record's data out of a source image in the byte order of the target; with split, a stereo
// sample comes out as left (data) and right channel buffers.
void TakeSampleData(int32_t sourceType, int32_t targetType, const ByteBuffer& image, ByteBuffer& data,
                    ByteBuffer& right, SampleInfo& record, bool split);

// Moves the data up by whole frames of silence so that the loop end lands on the format's granule
// (64 frames for format 112, 8 for 232, 16 otherwise).
void AlignLoopEnd(ByteBuffer& data, ByteBuffer& data2, SampleInfo& record, int32_t formatCode);

// Fades the first count bytes in unless the loop starts inside them.
void FadeInBeforeLoop(ByteBuffer& data, SampleInfo& record, int32_t count);

// After-step of a ReCycle target: nothing to do.
inline void FinishRexSampleFile(const std::string&) {}

}  // namespace velunor
