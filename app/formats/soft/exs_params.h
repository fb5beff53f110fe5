// The parameter chunk of an EXS24 instrument (chunk type 4, 388 bytes, the last chunk of the file): 100 slots,
// the id of slot k at 88 + k (0 = free, used slots first) and its signed 16-bit value at 188 + 2k. The values
// follow the chunk's byte order (byte 0: 1 little-endian, 0 big-endian). Modulation slot k (0..9) is the run of
// ids 173 + 6k (destination), 174 + 6k (source), 175 + 6k, 176 + 6k (amount), 177 + 6k, 178 + 6k, with its
// invert flag under id 233 + k and its bypass under id 244 + k.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/soft/soft_options.h"
#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int32_t kExsParamsSize = 388, kExsParamSlots = 100, kExsParamIds = 88, kExsParamValues = 188;

class CEXSParams {
 public:
  // An empty chunk: the head for the given byte order and every slot free.
  explicit CEXSParams(bool bigEndian = false);

  // Loads a chunk image (its first 388 bytes; a shorter one is padded with zeros) and takes its byte order
  // from byte 0 (1 little-endian, 0 big-endian, else the tag at 16). MarkII is set when an id 165 or 243
  // comes before the first id 28 (anywhere, when there is none).
  void WriteChunk(const ByteBuffer& chunk);
  // A copy of the chunk with its head and every value in the given byte order.
  ByteBuffer ReadChunk(bool bigEndian) const;

  // The value of a parameter id (28 reads as 243 in a mark II chunk); an absent id gives 0, or -1 for 47..49.
  int32_t ReadParam(int32_t id) const;
  // Stores the value of an id the chunk holds (28 as 243 in a mark II chunk); an absent id or 0 is ignored.
  void WriteParam(int32_t id, int32_t value);
  // The value of the slot whose id byte is at offset (88..187).
  int32_t ReadParamFromOffset(int32_t offset) const;
  void WriteParamToOffset(int32_t offset, int32_t value);

  // dirType 0: the destinations of the slots whose source is modVal; 1: the sources of the slots whose
  // destination is modVal. Bypassed slots are skipped; each hit appends its value and its amount.
  void GetModVals(int32_t modVal, int32_t dirType, std::vector<int32_t>& paramNums,
                  std::vector<int32_t>& paramVals) const;
  // The slot feeding one of the program's destination codes: its amount, source (the program's code) and
  // invert flag. modFlag bit 0 presets srcType to -1, bit 2 modAmt to -1; bit 1 (or a destination of -1)
  // ends the call at once.
  void ReadMod(int32_t& srcType, int32_t destType, int32_t& modAmt, int32_t& invert, int32_t modFlag) const;
  // Puts source, destination and amount into the first modulation slot not yet in the chunk; false (and a
  // log line) when all ten are there or the id slots are full.
  bool AddMod(int32_t source, int32_t destination, int32_t amount);
  // Copies in every id (with its value) that other holds and this chunk lacks, while free slots last.
  void MatchChunks(const CEXSParams& other);

  bool MarkII = false;
  // True once a zone reader has loaded the instrument's chunk into this object (the first zone of an image).
  bool Initialized = false;
  bool BigEndian() const { return bigEndian_; }
  // The number of used id slots.
  int32_t Count() const;

 private:
  int32_t SlotOf(int32_t id) const;  // -1 when absent
  int32_t SlotValue(int32_t slot) const;
  void SetSlot(int32_t slot, int32_t id, int32_t value);

  ByteBuffer chunk_;
  bool bigEndian_ = false;
};

// The chunk new EXS24 instruments get: the mark II defaults when the EXSType setting is 2 (its default), else
// mark I, with the polyphony of the Voices setting (0: 32, 1: 64, v: v - 1 within 1..64). Little-endian.
CEXSParams NewEXSDefaultParams(const SoftOptions& options);
CEXSParams NewEXSDefaultParams();  // from the current options

}  // namespace velunor
