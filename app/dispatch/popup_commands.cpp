#include "dispatch/popup_commands.h"

#include <algorithm>
#include <filesystem>

#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "dispatch/custom_functions.h"
#include "dispatch/distributor.h"
#include "dispatch/pcroutes.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/typenames.h"
#include "samples/extract_util.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

// The main window's commands, the batch-job starters and the commands without an action.
const std::vector<MenuCommand> kCommands = {
    {"mnuEFE_Click", ft::kEnsoniqEfe, "Ensoniq File Image (.efe, .efa) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .eos .e4b .e3b .e3x .esi .wav .aif .snd .ksf .s", false},
    {"mnuWAV_Click", ft::kWav, ".wav format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".sf2 .gig .bnk .SeerMusic .snd .ksf .s .aif", false},
    {"mnuAIFF_Click", ft::kAif, "AIFF file",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .esi .e4b .e3x .e3b .efe .efa .krz .k25 .k26 "
     ".sf2 .gig .bnk .SeerMusic .snd .ksf .wav .s", false},
    {"mnuS_Click", ft::kPulsarSample, "Pulsar Sample (*.s)",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 .sf2 .gig .bnk "
     ".SeerMusic .wav .aif .snd .ksf", false},
    {"mnuPulsar_Click", ft::kPulsarProgram, "Pulsar/STS format",
     ".ak1 .ak3 .akp .s3p .prg .ksf .esi .eos .e4b .e3b .e3x .rol .out .sdk .krz .k25 .k26 .sf2 .gig .nki "
     ".nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .snd .s", false},
    {"mnuGigasampler_Click", ft::kGig, "Giga format",
     ".ak1 .ak3 .ins .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 "
     ".k26 .sf2 .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuReality_Click", ft::kRealityPatch, "Reality format", ".ak1 .ak3 .akp .p .sts .prg .s3p .efe .efa", false},
    {"mnuSoundFont_Click", ft::kSoundFont, "SoundFont format",
     ".ak1 .ak3 .akp .akm .p .sts .prg .s3p .efe .efa .eos .e4b .e3b .e3x .esi .gig .krz .k25 .k26 .rol "
     ".out .sdk .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .s .snd .ksf", false},
    {"mnuAK_Click", ft::kAkaiS1000Image, "Akai Image (.ak1, .ak3) format",
     ".akp .p .sts .prg .s3p .rol .out .sdk .efe .efa .esi .krz .k25 .k26 .sf2 .gig .nki .nkm .kit .exs "
     ".fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .s .ksf .snd", false},
    {"mnuESi_Click", ft::kEsiBank, "Emu File Image (.esi, .eos) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .efe .efa .krz .k25 .k26 .eos .e4b .e3b .e3x .esi "
     ".ins .gig .sf2 .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd "
     ".s", false},
    {"mnuE4_Click", ft::kEosFile, "Emu File Image (.esi, .eos) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .efe .efa .krz .k25 .k26 .eos .e4b .e3b .e3x .esi "
     ".ins .gig .sf2 .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd "
     ".s", false},
    {"mnuKorg_Click", ft::kTritonInstrument, "Korg Triton File",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".sf2 .wav .aif .s .snd .gig .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .ksf", false},
    {"mnuKSF_Click", ft::kTritonSample, "Korg Triton Sample",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".sf2 .gig .bnk .SeerMusic .wav .aif .snd .s", false},
    {"mnuMAP_Click", ft::kReaktorMap, "Reaktor (.map) format", ".efe .efa .ak1 .ak3 .akp .p .sts .prg .s3p", false},
    {"mnuMESA_Click", ft::kMesaS3p, "MESA (.s3p, .wav) format",
     ".ak1 .ak3 .p .esi .eos .e4b .e3b .e3x .sf2 .rol .out .sdk .krz .k25 .k26 .wav .aif .s .ksf .snd .gig "
     ".nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz", false},
    {"mnuEXS_Click", ft::kExs24, "Emagic EXS-24 Instrument (.exs) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .kit .fxp .sxt .akm .nki .nkm .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd "
     ".s", false},
    {"mnuSampleCell_Click", ft::kSampleCell, "digidesign SampleCell (.ins; .wav; .aif) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".sf2 .gig .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuRecycle_Click", ft::kReCycle, "Recycle 1 (.rex) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".sf2 .gig .bnk .SeerMusic .snd .ksf .wav .s .aif", false},
    {"mnuAKP_Click", ft::kAkaiS5000Program, "Akai S-5000 Program",
     ".ak1 .ak3 .rol .out .sdk .p .sts .prg .s3p .sf2 .eos .e4b .e3b .e3x .esi .gig .nki .nkm .kit .exs "
     ".fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuXV_Click", ft::kXv5080, "Roland XV-5080 format",
     ".ak1 .ak3 .efe .efa .rol .out .sdk .akp .akm .p .sts .prg .s3p .eos .e4b .e3b .e3x .esi .sf2 .krz "
     ".k25 .k26 .ins .gig .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf "
     ".snd .s", false},
    {"mnuSND_Click", ft::kAkaiMpcSample, "Akai MPC Sample",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".sf2 .gig .bnk .SeerMusic .s .ksf .wav .aif", false},
    {"mnuHALion_Click", ft::kHalionProgram, "Steinberg HALion Program (.fxp) format",
     ".ak1 .ak3 .ins .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 "
     ".k26 .sf2 .gig .nki .nkm .kit .exs .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuSampleTank_Click", ft::kSampleTankInstrument, "SampleTank (.sth; .sti; .stw) format",
     ".efe .efa .eos .e4b .e3b .e3x .esi .ak1 .ak3 .akp .p .sts .prg .s3p .krz .k25 .k26 .rol .out .sdk "
     ".ins .sf2 .gig .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .s .ksf "
     ".snd", false},
    {"mnuBattery_Click", ft::kBatteryKit, "Native Instrument Battery Kit (.kit) format",
     ".rol .ak1 .ak3 .akp .p .sts .prg .s3p .sf2 .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 .ins "
     ".gig .nki .nkm .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuKontakt_Click", ft::kKontaktInstrument, "Kontakt Instrument",
     ".rol .ak1 .ak3 .akp .p .sts .prg .s3p .sf2 .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 .ins "
     ".gig .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuE3_Click", ft::kE3Bank, "Emu E3 (.e3b) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .efe .efa .krz .k25 .k26 .eos .e4b .e3b .e3x .esi "
     ".ins .gig .sf2 .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd "
     ".s", false},
    {"mnuReason_Click", ft::kReasonPatch, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .nki .nkm .kit .exs .fxp .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd "
     ".s", false},
    {"mnuMotif_Click", ft::kMotifAllVoices, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"mnuEX7_Click", ft::kEx5Program, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"mnuDS404_Click", ft::kDs404Program, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"mnuDR008_Click", ft::kDr008Program, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"mnuMachFive_Click", ft::kMachFive, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"mnuProject5_Click", ft::kProject5Program, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"mnuE5_Click", ft::kEmulatorXBank, "Emu E5 Phantom (.exb, .ebl) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .efe .efa .krz .k25 .k26 .eos .e4b .e3b .e3x .esi "
     ".ins .gig .sf2 .wav .aif .ksf .snd .s .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm "
     ".sfz", false},
    {"mnuFantom_Click", ft::kFantom, "Roland Fantom format",
     ".ak1 .ak3 .efe .efa .akp .akm .p .sts .prg .s3p .eos .e4b .e3b .e3x .esi .sf2 .krz .k25 .k26 .ins "
     ".gig .nki .nkm .kit .exs .fxp .sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"mnuSFZ_Click", ft::kSfz, "RGC Audio SFZ Instrument (.sfz) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .kit .fxp .sxt .akm .nki .nkm .exs .m5p .m5m .uds .uty .scg .scm", false},
    {"mnuShortCircuit_Click", ft::kShortCircuitGroup, "ShortCircuit Instrument (.scg) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .kit .fxp .sxt .akm .nki .nkm .exs .m5p .m5m .uds .uty .wav .aif .ksf .snd .s", false},
    {"mnuSampleTools_Normalize_Click", 2054, "Normalize Samples", ".wav .aif", false},
    {"mnuSampleTools_Emphasize_Click", 2055, "Emphasize Samples", ".wav .aif", false},
    {"mnuSampleTools_DeEmphasize_Click", 2056, "Deemphasize Samples", ".wav .aif", false},
    {"mnuSampleTools_Invert_Click", 2057, "Invert Samples", ".wav .aif", false},
    {"mnuGigaIntegrity_Click", 2058, "Giga format", ".gig", true},
    {"mnuInsertGiga_Click", 2061, "Insert Giga Samples", ".gig", false},
    {"mnuExtractGigaSamples_Click", 2062, "Extract Giga Samples", ".gig", false},
    {"mnuDecompressGiga_Click", 2065, "Decompress Giga File", ".gig", false},
    {"mnuTemplateReason_Click", 2067, "Reason Template", ".sxt", false},
    {"mnuTemplateKontakt_Click", 2068, "Kontakt Template", ".nki", false},
    {"mnuFixReferences_Click", 2069, "Fix References", ".gig .nki .nkm .exs .fxp .sxt .kit", false},
    {"mnuGigaFileTuneAdjust_Click", 2070, "Giga format", ".gig", true},
    {"mnuPitchAdjust_Click", 2071, "Pitch Adjustment", ".wav .aif .s .ksf .snd", false},
    {"mnuGigaFileNameAdjust_Click", 2072, "Giga format", ".gig", true},
    {"mnuGigaFileNameARTFile_Click", 2073, "Giga format", ".gig", true},
    {"mnuSampleTools_SliceSamples_Click", 2074, "Slice Samples", ".wav .aif", false},
    {"mnuAddAfterLoopData_Click", 2075, "Add Data After Loop", ".wav .aif", false},
    {"mnuGigaConvertToMono_Click", 2076, "Giga format", ".gig", true},
    {"mnuGigaConvertToStereo_Click", 2077, "Giga format", ".gig", true},
    {"mnuFixReferencesREPLACE_Click", 2078, "Replace References", ".nki .nkm .exs .fxp .sxt .kit", false},
    {"mnuFixReferencesREMAP_Click", 2079, "Remap Samples", ".sxt", false},
    {"mnuSampleTools_CreateBiDirectional_Click", 2097, "Create BiDirectional Loops", ".wav .aif", false},
    {"mnuSampleTools_SplitStereoSamples_Click", 2098, "Split Stereo Samples", ".wav .aif", false},
    {"mnuSampleTools_CombineMonoSamples_Click", 2099, "Combine Mono Samples", ".wav .aif", false},
    {"mnuProgramTools_ListFiles_Click", 2100, "List Files", "", false},
    {"mnuMultiple_Click", 0, "Multiple File Export...",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .out .sdk .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 "
     ".ins .sf2 .gig .kit .fxp .sxt .akm .wav .aif .s .ksf .snd", false},
    {"StartConvertToASRXSound", ft::kAsrxSound, "Ensoniq ASR-X (.sou) format", ".efe .efa", false},
    {"StartConvertToACIDWave", ft::kAcidProject, "ACID (.wav) format",
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .eos .e4b .esi .e3b .e3x .efe .efa .krz .k25 .k26 .sf2 .gig "
     ".bnk .SeerMusic .snd .ksf .wav .s .aif", false},
    {"StartConvertToYamahaAProgram", ft::kYamahaASeriesProgram, {},
     ".ak1 .ak3 .akp .p .sts .prg .s3p .rol .eos .e4b .e3b .e3x .esi .efe .efa .krz .k25 .k26 .ins .sf2 "
     ".gig .akm .wav .aif .s .ksf .snd .sxt .fxp", false},
    {"StartConvertToFusionProgram", ft::kFusionProgram, "Alesis Fusion Program",
     ".ak1 .ak3 .rol .out .sdk .p .sts .prg .s3p .eos .e4b .e3b .e3x .esi .gig .nki .nkm .kit .exs .fxp "
     ".sxt .m5p .m5m .uds .uty .scg .scm .sfz .wav .aif .ksf .snd .s", false},
    {"StartGigaDecreaseRegions", 2091, "Giga Decrease Regions", ".gig", true},
    {"StartSwitchKontaktModWheel", 2081, "Switch Kontakt Mod Wheel", ".nki", true},
    {"StartAddKontaktEnvelopeMods", 2082, "Add Dranvel", ".nki", true},
    {"StartZipUpMultiFile", 2083, "Zip Up Multi File", ".nki .exs .fxp .sxt", true},
    {"StartSendBugReports", 2084, "Send Bug Reports", ".gig", true},
    {"StartSampleTankModify", 2085, "SampleTank Modify", ".sth", true},
    {"StartConnectSampleTankPresets", 2086, "Connect SampleTank Preset Files", ".stip", true},
    {"StartCreateSampleTankInstruments", 2087, "Create SampleTank Instruments from Presets", ".stip", true},
    {"StartUpdateSampleTankPresets", 2088, "Update SampleTank Presets from Instruments", ".sth", true},
    {"StartConvertSampleTank1To2", 2089, "Convert SampleTank 1 To 2", ".sth", true},
    {"StartConvertSampleTank2To1", 2090, "Convert SampleTank 2 To 1", ".sth", true},
    {"StartCopySampleTankID", 2092, "Copy SampleTank ID", ".sth", true},
    {"StartCombineSampleTankInstruments", 2095, "Combine SampleTank Instruments", ".sth", true},
    {"StartCombineSampleTankRegionSets", 2096, "Combine SampleTank RegionSets", ".sth", true},
    {"mnuMPC_Click", -1, "Akai MPC", "", false},
    {"mnuEmu_Click", -1, "Emu", "", false},
    {"mnuKurzweil_Click", -1, "Kurzweil", "", false},
    {"mnuRoland_Click", -1, "Roland File Image", "", false},
    {"mnuSamplerChan_Click", -1, "SamplerChan", "", false},
    {"mnuUnityDS1_Click", -1, "Unity DS-1", "", false},
    {"mnuUnitySession_Click", -1, "Unity Session", "", false},
    {"mnuVSampler_Click", -1, "VSampler", "", false},
    {"mnuVSamp_Click", -1, "VSamp", "", false},
};

struct PopupEntry {
  int32_t id;
  std::string_view command;
};

// The popup item ids and the commands they run.
constexpr PopupEntry kPopupEntries[] = {
    {201, "mnuGigaEditor_Click"},
    {202, "mnuGigaIntegrity_Click"},
    {203, "mnuDecompressGiga_Click"},
    {204, "mnuInsertGiga_Click"},
    {205, "mnuExtractGigaGroups_Click"},
    {206, "mnuExtractGigaInst_Click"},
    {207, "mnuExtractGigaSamples_Click"},
    {208, "mnuGigaFileTuneAdjust_Click"},
    {209, "mnuGigaFileNameAdjust_Click"},
    {210, "mnuGigaFileNameARTFile_Click"},
    {211, "mnuGigaConvertToMono_Click"},
    {212, "mnuGigaConvertToStereo_Click"},
    {213, "StartGigaDecreaseRegions"},
    {301, "mnuFixReferences_Click"},
    {302, "mnuSampleTools_SliceSamples_Click"},
    {305, "mnuPitchAdjust_Click"},
    {306, "mnuAddAfterLoopData_Click"},
    {307, "mnuSampleTools_Normalize_Click"},
    {308, "mnuSampleTools_Invert_Click"},
    {309, "mnuSampleTools_Emphasize_Click"},
    {310, "mnuSampleTools_DeEmphasize_Click"},
    {311, "mnuFixReferencesREPLACE_Click"},
    {312, "mnuFixReferencesREMAP_Click"},
    {313, "StartSwitchKontaktModWheel"},
    {314, "StartAddKontaktEnvelopeMods"},
    {315, "StartZipUpMultiFile"},
    {316, "StartSendBugReports"},
    {317, "StartSampleTankModify"},
    {318, "StartConnectSampleTankPresets"},
    {319, "StartCreateSampleTankInstruments"},
    {320, "StartUpdateSampleTankPresets"},
    {321, "StartConvertSampleTank1To2"},
    {322, "StartConvertSampleTank2To1"},
    {323, "StartCopySampleTankID"},
    {324, "StartCombineSampleTankInstruments"},
    {325, "StartCombineSampleTankRegionSets"},
    {326, "mnuSampleTools_CreateBiDirectional_Click"},
    {327, "mnuSampleTools_SplitStereoSamples_Click"},
    {328, "mnuSampleTools_CombineMonoSamples_Click"},
    {329, "mnuProgramTools_ListFiles_Click"},
    {400, "mnuMultiple_Click"},
    {1100, "StartConvertToFusionProgram"},
    {1102, "mnuAK_Click"},
    {1103, "mnuAKP_Click"},
    {1104, "mnuMPC_Click"},
    {1105, "mnuPulsar_Click"},
    {1106, "mnuMESA_Click"},
    {1108, "mnuEFE_Click"},
    {1109, "StartConvertToASRXSound"},
    {1110, "mnuEXS_Click"},
    {1112, "mnuE3_Click"},
    {1113, "mnuESi_Click"},
    {1114, "mnuE4_Click"},
    {1115, "mnuE5_Click"},
    {1116, "mnuDR008_Click"},
    {1117, "mnuGigasampler_Click"},
    {1118, "mnuKorg_Click"},
    {1119, "mnuKurzweil_Click"},
    {1120, "mnuMachFive_Click"},
    {1121, "mnuDS404_Click"},
    {1123, "mnuKontakt_Click"},
    {1124, "mnuBattery_Click"},
    {1125, "mnuMAP_Click"},
    {1126, "mnuProject5_Click"},
    {1127, "mnuReason_Click"},
    {1128, "mnuReality_Click"},
    {1129, "mnuRecycle_Click"},
    {1131, "mnuRoland_Click"},
    {1132, "mnuXV_Click"},
    {1133, "mnuFantom_Click"},
    {1134, "mnuFantom_Click"},
    {1135, "mnuSampleCell_Click"},
    {1136, "mnuSampleTank_Click"},
    {1137, "mnuSamplerChan_Click"},
    {1139, "mnuWAV_Click"},
    {1140, "StartConvertToACIDWave"},
    {1141, "mnuAIFF_Click"},
    {1142, "mnuSND_Click"},
    {1143, "mnuKSF_Click"},
    {1144, "mnuS_Click"},
    {1145, "mnuSFZ_Click"},
    {1146, "mnuShortCircuit_Click"},
    {1147, "mnuSoundFont_Click"},
    {1148, "mnuHALion_Click"},
    {1150, "mnuUnitySession_Click"},
    {1151, "mnuUnityDS1_Click"},
    {1152, "mnuVSampler_Click"},
    {1153, "mnuVSamp_Click"},
    {1155, "StartConvertToYamahaAProgram"},
    {1156, "mnuMotif_Click"},
    {1157, "mnuEX7_Click"},
};

bool Accepts(const std::vector<std::string>& extensions, const std::string& path) {
  const std::string ext = GetExtension(StripPath(path, 100000));
  return !ext.empty() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// The files a selection gives for the extensions: a folder its files below it, a file itself.
std::vector<std::string> SelectedFiles(Asker& asker, const std::vector<std::string>& selection,
                                       const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  for (const std::string& path : selection) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<std::string> found;
      bool single = false;
      CollectBulkFiles(asker, path, extensions, found, single);
      files.insert(files.end(), found.begin(), found.end());
    } else if (Accepts(extensions, path)) {
      files.push_back(path);
    }
  }
  return files;
}

bool HasWriterFor(int32_t code, std::string_view ext, const PcRouteSettings& settings) {
  if (IsFileListJob(code)) return true;
  const std::string routine = PcFileRoutine(ext, code, settings);
  return !routine.empty() && HasPcRoutine(routine);
}

}  // namespace

const std::vector<MenuCommand>& MenuCommands() { return kCommands; }

const MenuCommand* FindMenuCommand(std::string_view name) {
  for (const MenuCommand& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

std::string CommandTitle(const MenuCommand& command) {
  if (!command.title.empty()) return std::string(command.title);
  return FileTypeName(command.code) + " format";
}

std::vector<std::string> CommandExtensions(const MenuCommand& command) {
  std::vector<std::string> list;
  if (command.code == kToolListFiles && command.extensions.empty()) {
    for (const std::string& e : GetFileTypeTable())
      if (!e.empty() && std::find(list.begin(), list.end(), xutil::Lower(e)) == list.end())
        list.push_back(xutil::Lower(e));
    return list;
  }
  std::string_view rest = command.extensions;
  while (!rest.empty()) {
    const size_t blank = rest.find(' ');
    const std::string_view one = rest.substr(0, blank);
    if (!one.empty()) list.push_back(xutil::Lower(one));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return list;
}

bool CommandHasWriter(const MenuCommand& command, const std::vector<std::string>& files) {
  if (command.code <= 0) return false;
  const PcRouteSettings settings = ReadPcRouteSettings();
  if (!files.empty()) {
    for (const std::string& f : files)
      if (HasWriterFor(command.code, RoutingExtension(f), settings)) return true;
    return false;
  }
  for (const std::string& ext : CommandExtensions(command))
    if (HasWriterFor(command.code, ext, settings)) return true;
  return false;
}

int32_t RunMenuCommand(Asker& asker, const MenuCommand& command, const std::vector<std::string>& selection,
                       const DispatchServices& services) {
  const std::string title = CommandTitle(command);
  const std::vector<std::string> extensions = CommandExtensions(command);
  WriteLog("Command " + std::string(command.name) + ": " + std::to_string(command.code) + " " + title);
  std::vector<std::string> files;
  if (!selection.empty()) {
    files = SelectedFiles(asker, selection, extensions);
    if (files.empty()) {
      asker.Message("The selection holds no files that " + title + " accepts.", kOKOnly | kExclamation);
      return 0;
    }
  }
  if (IsCodeWithoutJob(command.code)) return 0;
  if (command.code == 0) {
    // Several target formats at once need the target-type chooser, which offers none in this program.
    asker.Message(title + ": choosing several formats at once is not offered; choose one format from the menu.",
                  kOKOnly | kInformation);
    return 0;
  }
  if (!CommandHasWriter(command, files)) {
    asker.Message(title + ": this program has no writer for this conversion.", kOKOnly | kInformation);
    return 0;
  }
  int32_t code = command.code;
  if (selection.empty()) return services.RunBulkConversion(asker, code, extensions, title);
  std::error_code ec;
  const std::string& first = selection.front();
  const std::string root = fs::is_directory(first, ec) ? AddBackslash(first) : GetFolder(first);
  return RunBulkTranslation(asker, services.drivers, files, code, State().BulkDestination, root);
}

std::string_view PopupCommandName(int32_t id) {
  for (const PopupEntry& e : kPopupEntries)
    if (e.id == id) return e.command;
  return {};
}

std::string SampleTankRegionPath(const std::string& path) {
  const size_t at = path.rfind(".sth");
  if (at == std::string::npos) return path.substr(0, std::min<size_t>(3, path.size()));
  return path.substr(0, at + 4);
}

void RunSampleTankRegionCommand(Asker& asker, const std::string& path, int32_t id) {
  WriteLog("SampleTank region command " + std::to_string(id) + " on " + path);
  asker.Message("Editing the regions of SampleTank instruments is not offered: the instrument is left as it is.",
                kOKOnly | kInformation);
}

void DispatchPopupCommand(Asker& asker, int32_t id, const PopupHost& host) {
  if (id == 1097) {
    if (IsAuditionFile(GetFileType(host.selectedPath)) && host.audition) host.audition(host.selectedPath);
    return;
  }
  if (id >= 600 && id <= 605) {
    RunSampleTankRegionCommand(asker, SampleTankRegionPath(host.selectedPath), id);
    return;
  }
  const std::string_view name = PopupCommandName(id);
  if (name.empty()) return;
  const MenuCommand* command = FindMenuCommand(name);
  if (!command) {
    if (host.windowCommand)
      host.windowCommand(name);
    else
      asker.Message("This command works in the main window only.", kOKOnly | kInformation);
    return;
  }
  if (command->hourglass && host.busyPointer) host.busyPointer(true);
  struct Restore {
    const PopupHost& host;
    bool on;
    ~Restore() {
      if (on && host.busyPointer) host.busyPointer(false);
    }
  } restore{host, command->hourglass};
  if (command->code < 0) {
    // The family entries of the format list convert nothing themselves.
    asker.Message(CommandTitle(*command) + ": this entry has no conversion of its own; choose one of the formats.",
                  kOKOnly | kInformation);
    return;
  }
  RunMenuCommand(asker, *command, host.selection, host.services);
}

}  // namespace velunor::dispatch
