// CKontaktStruct: the universal zone record. Every zone reader of a source format fills one (its values
// already in the common units below) and every writer and converter consumes it.
//
// Units: times in seconds, levels and amounts 0..127, pan -127..127, volume in dB (0 full, -96 silent),
// cutoff and LFO rates in Hz, pitch modulation in cents, bend in semitones, keys and velocities 0..127.
//
// Ownership: the zone is a value. It owns its sample description, its three envelope records (index 0
// pitch, 1 filter, 2 amplitude), its modulation list and its two velocity curves; copying a zone (copy
// construction or Copy) gives independent copies of all of them. SetEnv and SetMod take their record by
// value and keep it; GetEnv, GetModFrom* and GetAllMods hand out the zone's own records, so a change made
// through them changes the zone (and a pointer or reference stays valid until the next SetMod or the
// zone's end).
//
// Calling order: a reader creates the zone, sets its fields, sample description, envelopes and
// modulations, calls FinalAdjust once and hands it to the output object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/envelope.h"
#include "model/model_options.h"
#include "model/modulation.h"
#include "model/wavfileinfo.h"

namespace velunor {

// Envelope indices of the zone.
inline constexpr int32_t kPitchEnv = 0, kFilterEnv = 1, kAmpEnv = 2;

// Compare group bits.
namespace cmp {
inline constexpr int32_t kSample = 0x1, kFileName = 0x2, kLevels = 0x4, kAmpEnv = 0x8, kFilterEnv = 0x10,
                         kLfo = 0x20, kFilter = 0x40, kMisc = 0x80, kMasterAndTriggers = 0x100,
                         kPlayMode = 0x200, kPitchEnv = 0x800, kTriggers = 0x1000, kKeySwitch = 0x2000;
}

// The 26 parameter names of the bias records, in order.
const std::vector<std::string>& BiasParameterNames();
// Every name with "0", "True", "0", "0", "0" (no record active), joined by "|".
std::string DefaultBiasString();

// Sample data a zone may play straight from its source file, with nothing to convert on the way:
// size bytes of 16-bit little-endian frames of file from offset, and the rate and root key a sample
// file made of them would carry.
struct SampleDataRef {
  std::string file;
  int64_t offset = 0;
  int64_t size = 0;
  int32_t channels = 1;
  int32_t rate = 44100;
  int32_t rootKey = 60;
};

class CKontaktStruct {
 public:
  // A fresh zone with the defaults; its bias list is that of the run's zone defaults
  // (CurrentOptions<ModelOptions>()), or of the defaults given.
  CKontaktStruct();
  explicit CKontaktStruct(const ZoneDefaults& defaults);

  bool BeenFilled = false;
  int32_t index = 0;
  CWAVFileInfo wInfo;
  int32_t FadeLoVel = 0, FadeHiVel = 0, FadeLoKey = 0, FadeHiKey = 0;
  int32_t XFadeLength = 0;
  std::string SampleFileName;
  int32_t Master_LoKey = 0, Master_HiKey = 127, Master_LoVel = 1, Master_HiVel = 127;
  int32_t Master_Volume = 0, Master_Pan = 0, Master_Tune = 0, Master_Voices = 32, Master_Output = 0,
          Master_MIDIChannel = -1, Master_Mute = 0;
  bool MasterVolume_FromSource = false;
  int32_t Volume = 0;  // dB
  int32_t Pan = 0;
  int32_t PanAlt = 0;
  int32_t KeyTrack = 1;
  int32_t KeyTrackAmt = 100;
  int32_t BiasPosition = 0;
  int32_t Reverse = 0;
  bool ReleaseTrigger = false;
  int32_t ReleaseTriggerDecay = 0;
  bool ReleaseTriggerAndTrigger = false;
  int32_t RoundRobin = 0;
  int32_t KeySwitchNumLo = 0, KeySwitchNumHi = 0;
  int32_t TriggerController = 0, TriggerMin = 0, TriggerMax = 127, TriggerClass = 0;
  bool ExtraDim = false;
  int32_t OneShot = 0, MonoMode = 0;
  bool GlobalRead = false;
  int32_t Side = 0;  // 0 whole sample, 1 first (left), 2 second (right) channel
  // Set where the sample step left the data of SampleFileName in the source file (that file then holds no
  // data); only a writer that copies 16-bit data as it stands reads it.
  std::optional<SampleDataRef> SourceData;

  int32_t AmpEnv_Enable = 1, AmpEnv_Amt = 127;
  float AmpEnv_Delay = 0, AmpEnv_Attack = 0, AmpEnv_Hold = 0, AmpEnv_Decay = 0.5f;
  int32_t AmpEnv_Sustain = 127;
  float AmpEnv_Release = 0.3f;
  int32_t AmpEnv_Mode = 1;
  int32_t VelAmp = 50;
  int32_t VelAmpActual = 0, VelAmpCurveType = -1;
  int32_t AmpEnv_Type = 0;  // 1: the envelope record of index 2 is in force
  int32_t VelAmpCurveEnable = 0;
  int32_t AmpEnv_NoNoteOff = 0;

  int32_t Cutoff = 20000;
  int32_t Rez = 0;
  int32_t Poles = 2;
  int32_t FilterType = 0;  // 0 low-pass, 1 high-pass, 2 band-pass, 3 band-reject
  int32_t FilterEnable = 0;
  int32_t FilterEnv_Enable = 0, FilterEnv_Amt = 0;
  float FilterEnv_Delay = 0, FilterEnv_Attack = 0, FilterEnv_Hold = 0, FilterEnv_Decay = 0.5f;
  int32_t FilterEnv_Sustain = 127;
  float FilterEnv_Release = 2;
  int32_t FilterEnv_Mode = 1, FilterEnv_Type = 0;  // type 1: envelope record of index 1
  int32_t VelFilter = 0;
  int32_t VelFilterActual = 0, VelFilterCurveType = -1;
  bool VelFilterCurveEnable = false;

  int32_t PitchEnv_Enable = 0, PitchEnv_Amt = 0;
  float PitchEnv_Delay = 0, PitchEnv_Attack = 0, PitchEnv_Hold = 0, PitchEnv_Decay = 0;
  int32_t PitchEnv_Sustain = 0;
  float PitchEnv_Release = 0;
  int32_t PitchEnv_Mode = 0, PitchEnv_Type = 0;  // type 1: envelope record of index 0

  int32_t LFOSync = 0;
  bool LFO1Enable = false;
  float LFO1Rate = 5;
  int32_t LFO1Depth = 0;
  float LFO1Delay = 0;
  int32_t LFO1Type = 1, LFO1Retrigger = 1, LFO1Variation = 0, LFO1Sync = 0;
  bool LFO2Enable = false;
  int32_t LFO2Type = 1;
  float LFO2Rate = 3;
  int32_t LFO2Depth = 0;
  float LFO2Delay = 0;
  int32_t LFO2Retrigger = 1, LFO2Variation = 0, LFO2Sync = 0;
  bool LFO3Enable = false;
  int32_t LFO3Type = 1;
  float LFO3Rate = 5;
  int32_t LFO3Depth = 0;
  float LFO3Delay = 0;
  int32_t LFO3Retrigger = 1, LFO3Variation = 0, LFO3Sync = 0;

  float BendUp = 2, BendDown = 2;
  bool GlideEnable = false;
  float GlideTime = 0;
  int32_t GlideMode = 0;
  float Delay = 0;
  int16_t GroupNum = -1;
  bool GroupNumExclusive = false;
  int32_t ReverbAmt = 0, Chorusamt = 0, DelayAmt = 0, ReverbType = 0, ReverbTime = 0, ChorusDelay = 0,
          DelayTime = 0, DelayFeedback = 0, AssignGroup = 0;

  // ---- General operations ----
  // Applies the active bias records of the zone's bias list.
  void Bias();
  // Last clean-up before the zone goes to a writer: LoVel 1..3 becomes 0, the bias pass runs, and an
  // envelope record that passes the ADSR test turns its type field back to 0.
  void FinalAdjust();
  // This zone becomes a deep copy of the source (its bias list stays its own).
  void Copy(const CKontaktStruct& src);
  // True when every field group selected by the bits of CompareType is equal in both zones.
  bool Compare(const CKontaktStruct& inP, int32_t CompareType) const;
  // Moves a fine tune outside -50..50 one semitone towards it (once).
  void ConvertTo50FineTune();
  // "KSW C1-B1; CC11:0-63; RR: 2; RT" for the zone's further dimensions; empty when it has none.
  std::string GetDimText() const;

  // ---- Envelopes ----
  int32_t GetEnvStages(int32_t EnvType);
  void SetEnv(CEnv ThisEnv, int32_t EnvType);
  // The zone's own record of the slot, after refreshing its ActualAttack and ActualDecay.
  CEnv& GetEnv(int32_t EnvType);

  // ---- Modulations ----
  // Folds a routing into the zone: velocity to cutoff and velocity to volume (without mini-curves) become
  // VelFilter and VelAmp; a routing whose source and destination are already listed adds its amount to
  // that entry; any other is appended.
  void SetMod(CMod SrcMod);
  int32_t numMods() const { return static_cast<int32_t>(Mods.size()); }
  CMod* GetModFromSrc(int32_t src);
  CMod* GetModFromDest(int32_t dest);
  CMod* GetModFromBoth(int32_t src, int32_t dest);
  std::vector<CMod>& GetAllMods() { return Mods; }
  const std::vector<CMod>& GetAllMods() const { return Mods; }
  void SetPolyAftertouch();   // source 3 becomes 16
  void SetMonoAftertouch();   // source 16 becomes 3
  void RemoveAftertouch();    // sources 3 and 16 become source 0, destination 0 (kept in the list)
  // Copies up to 128 values from index 0; enables the curve and sets VelAmp (VelFilter) to 127.
  void SetVelAmpCurve(const std::vector<double>& curve);
  void GetVelAmpCurve(std::vector<double>& curve) const;
  void SetVelFilterCurve(const std::vector<double>& curve);
  void GetVelFilterCurve(std::vector<double>& curve) const;

  const std::vector<std::string>& BiasList() const { return *BiasList_; }
  const std::array<CEnv, 3>& Envelopes() const { return Envs; }
  const std::array<double, 128>& VelAmpCurveView() const { return VelAmpCurve; }
  const std::array<double, 128>& VelFilterCurveView() const { return VelFilterCurve; }

 private:
  static CEnv& Refresh(CEnv& e);
  CEnv& Slot(int32_t EnvType);

  // The bias records of the defaults the zone was made with; zones made with the same defaults
  // share one list (it is never changed in place).
  std::shared_ptr<const std::vector<std::string>> BiasList_;
  std::array<CEnv, 3> Envs{};
  std::vector<CMod> Mods;
  std::array<double, 128> VelAmpCurve{};
  std::array<double, 128> VelFilterCurve{};
};

}  // namespace velunor
