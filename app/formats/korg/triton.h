// CTriton: the output object for the Triton and Triton LE (target type 215), with the protocol of CXV. A
// driver that creates one hands it the sample files the extraction wrote as .KSF files (AddWaves or
// AddWave), then one zone per AddSample; ReturnObject closes each source instrument (a program set) and
// WriteFiles writes:
//
//   NAME.pcg                 the program bank (all multi-byte numbers big-endian): "KORG", "PCG1" holding
//                            "DIV1", "PRG1"/"PBK1" with 128 programs of 540 bytes (LE: 444) and, once a set
//                            uses more than one program, "CMB1"/"CBK1" with 128 combinations of 448 (352)
//   NAME.ksc                 "#KORG Script Version 1.0" and one line per .KMP file
//   NAME/XXXXXnnn.KMP        one multisample per oscillator key map: "MSP1", "MNO1", "RLP1", "RLP2"
//   NAME/XXXXXnnn/*.KSF      its samples, the running sample number at 48; a sample used again by a later
//                            key map is a 92-byte file pointing ("SMF1") at the .KSF of its first use
//
// A program set holds 8 programs of 2 oscillators (LE: 1); each oscillator has a 154-byte record and two
// velocity zones, each a 128-key map. Zones whose oscillator records agree (EqualOsc, within the
// tolerance setting on the envelope, filter, LFO and modulation bytes) share an oscillator as long as
// their keys are free and their velocity ranges are equal or adjacent; otherwise a zone takes the next
// empty program, and when none is left the set is marked incomplete.
//
// Every file is written to a temporary file in its folder and renamed over the target.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/korg/triton_options.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "model/zone.h"
#include "roland/cxv.h"

namespace velunor::roland {

inline constexpr int32_t kTritonProgramSlots = 8;
inline constexpr int32_t kTritonOscRecordSize = 154;
inline constexpr int32_t kTritonOscTemplateOffset = 230;  // of the oscillator record in "TPRG"
inline constexpr int32_t kTritonProgramSize = 540, kTritonLEProgramSize = 444;
inline constexpr int32_t kTritonCombiSize = 448, kTritonLECombiSize = 352;
inline constexpr int32_t kTritonPcgHeaderSize = 104;

// The tune offset of a sample rate over the Korg rate table (samples/writer.h): 0 when the rate is in it (or below 1838); otherwise the whole
// cents (truncated) of 1200 log2(rate / entry) from the nearest entry (the higher on a tie; 48000 above it).
int32_t TritonRateTuneOffset(int32_t rate, int32_t* entry = nullptr);
// Writes a tune in cents into a sample-parameter block at base: octaves (cents / 1200, truncated) at 32,
// semitones at 33 and the remaining cents as a signed 16-bit big-endian value at 34; a remainder beyond 50
// cents either way moves to the next semitone.
void PutTritonTune(ByteBuffer& block, int64_t base, int32_t cents);

class CTriton {
 public:
  // Takes the Triton settings (tolerance, LE layout, effect, reverb, dry/wet, velocity averaging, naming,
  // bank numbers) as the object is made; its question goes to the asker, which must outlive the object.
  CTriton(const TritonOptions& options, Asker& asker);

  int32_t SrcType = 0;
  // True while another set follows in the same run: WriteFiles then keeps the extraction's sample files.
  bool FurtherSetFollows = false;

  // One 154-byte oscillator record for the zone (right: the record of a stereo zone's right side, whose
  // "-L" sample name becomes "-R"). False when the zone's sample is not in the sample table.
  bool GetOscChunk(const CKontaktStruct& zone, ByteBuffer& record, bool right = false);
  void AddSample(CKontaktStruct& zone);
  // Compares two oscillator records from byte 12 on (see the class comment); logs the first difference
  // that fails.
  bool EqualOsc(const ByteBuffer& a, const ByteBuffer& b) const;
  void TritonInit();
  // Closes one program set: adds its programs to the bank at the program counter (a new bank once 128 are
  // used), builds its key maps and, with writeFlag, writes the files. writeFlag -1 also tells the user when
  // the set came out incomplete. 2.
  int32_t ReturnObject(const std::string& folder, const std::string& masterName, int32_t writeFlag);
  // -1 moves the program counter on by one; any other value sets it.
  void SetProgramNumber(int32_t n);
  // Writes the bank, the script, the key maps and their samples (see the class comment). 2 when written,
  // 1 when the bank's target check refused it.
  int32_t WriteFiles(const std::string& folder, const std::string& masterName);
  void AddWaves(const WaveMap& waveMap);
  void AddWave(const std::string& srcFileName, const std::string& sampleName, const std::string& destFileName);

  // ---- Read access for tests ----
  struct KeyMap {
    std::array<int32_t, 128> sample, root, cents, level;
    int32_t loVel = 0, hiVel = -1;  // hiVel < loVel: unused
    KeyMap();
    bool used() const { return hiVel >= loVel; }
  };
  struct Oscillator {
    bool used = false;
    ByteBuffer record;
    std::array<KeyMap, 2> zones;
  };
  struct Program {
    std::array<Oscillator, 2> osc;
    bool used() const { return osc[0].used || osc[1].used; }
  };
  const std::array<Program, kTritonProgramSlots>& Programs() const { return programs_; }
  bool Incomplete() const { return incomplete_; }
  int32_t ProgramCounter() const { return programCounter_; }
  const ByteBuffer& PcgImage() const { return pcg_; }
  const std::vector<std::string>& WrittenFiles() const { return written_; }
  int32_t Tolerance() const { return tolerance_; }
  void SetTolerance(int32_t tenths) { tolerance_ = tenths; }

 private:
  struct BuiltKeyMap {
    std::string name;  // without extension
    ByteBuffer image;
    std::vector<int32_t> samples;  // sample-table rows in the order of the ranges' .KSF names
  };
  int32_t SampleNumberOf(const CKontaktStruct& zone, bool right) const;
  bool Place(const ByteBuffer& record, const CKontaktStruct& zone, int32_t sample, int32_t oscIndex,
             int32_t program);
  void FillKeys(KeyMap& map, const CKontaktStruct& zone, int32_t sample, int32_t lo, int32_t hi) const;
  void StartPcg();
  void AddProgramsToPcg(const std::string& masterName);
  void BuildKeyMaps(const std::string& masterName);
  std::string PcgName(const std::string& masterName) const;
  std::string KsfName(int32_t keyMap, int32_t sampleRow, int32_t number) const;
  int64_t ProgramOffset(int32_t n) const;

  Asker& asker_;
  const TritonOptions options_;
  int32_t tolerance_ = 0;  // tenths
  std::array<Program, kTritonProgramSlots> programs_;
  WaveMap samples_;
  bool incomplete_ = false;
  int32_t programCounter_ = 0;
  ByteBuffer pcg_;
  bool hasCombis_ = false;
  int32_t pcgNumber_ = 0;  // the counter a further bank's name gets
  std::vector<BuiltKeyMap> keyMaps_;      // of the current set, until WriteFiles writes them
  std::vector<std::string> scriptLines_;  // every .KMP of the current bank
  int32_t ksfCounter_ = 0;                // the running sample number of the bank
  int32_t keyMapCounter_ = 0;
  std::vector<std::string> written_;
};

}  // namespace velunor::roland
