/*
 * Answers which targets may be offered for a source file, from a fixed table with one row of
 * digits per kind of source. A row is chosen by extension, then by file type code, and else the
 * last row serves. Its digits are unpacked into cells whose positions match the list of target
 * columns, so the order of that list and of the digits must stay in step. Callers read a cell by
 * target id or ask for the file types on offer.
 */
#include "dispatch/matrix.h"

#include <algorithm>
#include <string>

#include "foundation/filetypes.h"
#include "foundation/log.h"

namespace velunor::dispatch {

namespace {

// A row is found by either list; one with no extensions is reached only through its codes, and the
// last row, with neither, only as the fallback.
struct RowEntry {
  std::vector<std::string_view> extensions;
  std::vector<int32_t> fileTypes;  // codes that also choose the row
  std::string_view cells;          // 49 digits, grouped by ten with blanks
};

const std::vector<RowEntry>& Rows() {
  // In the ".wav" row the third digit of the second group is 2. That is index 12, the ".WAV file"
  // column, so moving a column means moving the same digit in every row.
  static const std::vector<RowEntry> rows = {
      {{".wav"}, {}, "1111110101 1121001110 1111110110 0001000100 110011101"},
      {{".aif"}, {}, "1111110101 1211001110 1111110110 0001000100 110011101"},
      {{".snd"}, {}, "1111110101 1111001110 1112110110 0001000100 110011101"},
      {{".ksf"}, {}, "1111110101 1111001110 1111210110 0001000100 110011101"},
      {{".s"}, {}, "1111110101 1111001110 1111120110 0001000100 110011101"},
      {{".pgm"}, {}, "0111100101 1000001110 1210000110 0001000100 110011101"},
      {{".sxt"}, {}, "0111100101 1000001110 1010000110 0001000100 210011101"},
      {{".m5p", ".m5m"}, {}, "0111100101 1000001110 1010000110 0002000100 110011101"},
      {{}, {ft::kUnitySessionBank, ft::kUnityDs1Bank}, "0111100101 1110001110 1011110112 2001000100 110011101"},
      {{".sfz"}, {}, "0111100101 1000001110 1010000110 0001000100 110012101"},
      {{".scg", ".scm"}, {}, "0111100101 1000001110 1010000110 0001000100 110011201"},
      {{".404"}, {}, "0000000100 0000000000 0000000000 0000200000 000000001"},
      {{".dr8"}, {}, "0000000100 0000000000 0000000000 0000020000 000000001"},
      {{".ex7"}, {}, "0000000100 0000000000 0000000000 0000002000 000000001"},
      {{".w2v"}, {}, "0000000100 0000000000 0000000000 0000000200 000000001"},
      {{".a4k"}, {}, "0000000100 0000000000 0000000000 0000000020 000000001"},
      {{}, {ft::kProject5Program, ft::kProject5Bank}, "0000000100 0000000000 0000000000 0000000002 000000001"},
      {{".nki"}, {}, "0111100101 1001011110 1020000110 0001000100 110011101"},
      {{".kit"}, {}, "0111100101 1001011110 2010000110 0001000100 110011101"},
      {{".ak1", ".ak3"}, {}, "0211111101 1111101110 1011110110 0001000100 110011101"},
      {{".akp", ".akm"}, {}, "0121111101 1111001110 1011110110 0001000100 110011101"},
      {{".s3p", ".prg", ".sp"}, {}, "0111210101 1111101110 1011110110 0001000100 110011101"},
      {{".sts", ".p"}, {}, "0112111101 1111111110 1011110000 0001000100 110011101"},
      {{".gig"}, {}, "0111101101 1112001110 1011110110 0001000100 110011101"},
      {{".exs"}, {}, "1111100101 1111002110 1011110110 0001000100 110011101"},
      {{".fxp"}, {}, "1111100101 1111001210 1011110110 0001000100 110011101"},
      {{}, {ft::kReCycle, ft::kReCycle2}, "0000000100 0001000000 0000002000 0000000100 000001101"},
      {{".esi", ".e3x", ".e3b"}, {}, "0111112101 1111001110 1011110110 0001000100 110011101"},
      {{".eos", ".e4b"}, {}, "0111112101 1111001110 1011110110 0001000000 110011101"},
      {{".bnk", ".seermusic"}, {}, "0000000100 0110200000 0001110000 0000000000 000001101"},
      {{".sf2"}, {}, "0111110101 2111001110 1011110110 0001000100 110011101"},
      {{".map"}, {}, "0111110101 1111021110 1011110110 0001000100 110011101"},
      {{".txt"}, {}, "0111110101 1111011110 1011110110 0001000100 110011101"},
      {{".efe", ".efa"}, {}, "0111121101 1111111111 1011110110 0001000100 110011101"},
      {{".sou"}, {}, "0000000100 0110000002 0000000000 0000000000 000000001"},
      {{".rol"}, {}, "0111100201 1111001100 1011110110 0001000100 110011101"},
      {{".out", ".sdk", ".fsp"}, {}, "0111100101 1111001110 1011110110 0001000100 110011101"},
      {{".svd"}, {}, "0000000000 0110000020 0000000000 0000000000 000000001"},
      {{".mv0"}, {}, "0000000000 0110000000 0000000000 0000000000 000000001"},
      {{},
       {ft::kKurzweilKrz, ft::kKurzweilK25, ft::kKurzweilK26},
       "0111100121 1111001110 1011110110 0001000100 110011101"},
      {{".ins"}, {}, "0111100101 1111001110 1011110210 0001000100 110011101"},
      // Any other extension, or none.
      {{}, {}, "0000000100 0000000000 0000000000 0000000000 000011101"},
  };
  return rows;
}

// The blanks are skipped and do not advance n, so grouping has no effect on positions. Digits past
// the last column are ignored, and a row that is too short leaves its remaining cells 0.
MatrixRow Cells(std::string_view digits) {
  MatrixRow row{};
  size_t n = 0;
  for (char c : digits)
    if (c >= '0' && c <= '9' && n < kMatrixColumns) row[n++] = static_cast<uint8_t>(c - '0');
  return row;
}

// Counted from 0, as the cells are. It must follow the Roland MV-8000 entry if the columns are
// ever reordered.
constexpr size_t kMv8000Column = 47;  // column 48

}  // namespace

// The position here decides which digit belongs to a target. The ids are looked up by value and
// need not be sorted, and a fileType of 0 keeps a target out of the list of offered types.
const std::array<MatrixColumn, kMatrixColumns>& MatrixColumns() {
  // The file type of each target is the code its "Convert to" command hands to the bulk conversion; targets
  // whose command hands none (no action, or a tool of its own) have 0.
  static const std::array<MatrixColumn, kMatrixColumns> columns = {{
      {1140, 0, "ACID files"},
      {1102, ft::kAkaiS1000Image, "Akai File Image"},
      {1103, ft::kAkaiS5000Program, "Akai S-5000"},
      {1105, ft::kPulsarProgram, "Pulsar files"},
      {1106, ft::kMesaS3p, "MESA files"},
      {1108, ft::kEnsoniqEfe, "Ensoniq File Image"},
      {1112, ft::kE3Bank, "Emulator 3"},
      {1131, 0, "Roland File Image"},
      {1119, 0, "Kurzweil"},
      {1118, ft::kTritonInstrument, "Korg"},
      {1147, ft::kSoundFont, "SoundFont"},
      {1141, ft::kAif, "AIFF file"},
      {1139, ft::kWav, ".WAV file"},
      {1117, ft::kGig, "GigaStudio"},
      {1128, ft::kRealityPatch, "Reality"},
      {1125, ft::kReaktorMap, "Reaktor"},
      {1110, ft::kExs24, "Emagic EXS instrument"},
      {1148, ft::kHalionProgram, "Steinberg HALion"},
      {1132, ft::kXv5080, "Roland XV-5080"},
      {1109, 0, "Ensoniq ASR-X"},
      {1124, ft::kBatteryKit, "Battery"},
      {1104, 0, "Akai MPC"},
      {1123, ft::kKontaktInstrument, "Kontakt"},
      {1142, ft::kAkaiMpcSample, "Akai MPC Sample Files"},
      {1143, ft::kTritonSample, "Korg Triton Samples"},
      {1144, ft::kPulsarSample, "Pulsar Sample Files"},
      {1129, ft::kReCycle, "Recycle file"},
      {1135, ft::kSampleCell, "digidesign SampleCell"},
      {1136, ft::kSampleTankInstrument, "SampleTank"},
      {1151, 0, "Unity DS-1"},
      {1150, 0, "Unity Session"},
      {1152, 0, "VSampler"},
      {1153, 0, "VSamp"},
      {1120, ft::kMachFive, "MOTU MachFive"},
      {1121, ft::kDs404Program, "Muon Software DS-404"},
      {1116, ft::kDr008Program, "FXpansion DR-008"},
      {1157, ft::kEx5Program, "Yamaha EX5-7"},
      {1156, ft::kMotifAllVoices, "Yamaha Motif/ES"},
      {1155, 0, "Yamaha A-Series"},
      {1126, ft::kProject5Program, "Project5"},
      {1127, ft::kReasonPatch, "PropellerHeads Reason"},
      {1133, ft::kFantom, "Roland Fantom"},
      {1115, ft::kEmulatorXBank, "Emulator X"},
      {1113, ft::kEsiBank, "Emu E3x/ESi"},
      {1114, ft::kEosFile, "Emulator 4"},
      {1145, ft::kSfz, "RGC Audio SFZ"},
      {1146, ft::kShortCircuitGroup, "ShortCircuit"},
      {1134, 0, "Roland MV-8000"},
      {1100, 0, "Alesis Fusion"},
  }};
  return columns;
}

// Always gives a full row, for an unknown or empty extension too. The extension includes its dot
// and is compared exactly, case included, so ".WAV" does not match the ".wav" entry.
MatrixRow GetConvertMatrix(std::string_view extension) {
  const auto& rows = Rows();
  const RowEntry* hit = nullptr;
  for (const RowEntry& r : rows)
    if (std::find(r.extensions.begin(), r.extensions.end(), extension) != r.extensions.end()) {
      hit = &r;
      break;
    }
  // Second chance for formats listed by code, such as the Kurzweil ones. A direct extension match
  // has priority, and an empty extension goes straight to the fallback.
  if (!hit && !extension.empty()) {
    const int32_t code = FileTypeForExtension(extension);
    for (const RowEntry& r : rows)
      if (code != 0 && std::find(r.fileTypes.begin(), r.fileTypes.end(), code) != r.fileTypes.end()) {
        hit = &r;
        break;
      }
  }
  // The fallback is taken by position, so the row for any other extension must remain the last one
  // and new rows go above it.
  if (!hit) hit = &rows.back();
  MatrixRow row = Cells(hit->cells);
  // Done on the unpacked copy, after the row is chosen: whatever the table holds, this cell is 0
  // unless the extension is ".mv0" on a developer machine.
  if (!(IsDeveloperMachine() && extension == ".mv0")) row[kMv8000Column] = 0;
  return row;
}

uint8_t GetMatrixEntry(int32_t targetId, const MatrixRow& row) {
  const auto& columns = MatrixColumns();
  for (size_t i = 0; i < kMatrixColumns; ++i)
    if (columns[i].targetId == targetId) return row[i];
  // An unknown id gives 0, which a caller cannot tell from a cell that holds 0.
  return 0;
}

// The types come in column order, each at most once.
std::vector<int32_t> OfferedTargetTypes(std::string_view extension, bool folder) {
  MatrixRow row = GetConvertMatrix(extension);
  // For a folder the extension has no influence: all cells are overwritten, so each target that
  // has a file type is listed.
  if (folder) row.fill(matrix::kOffered);
  std::vector<int32_t> types;
  const auto& columns = MatrixColumns();
  for (size_t i = 0; i < kMatrixColumns; ++i) {
    const int32_t t = columns[i].fileType;
    // Only cells equal to kOffered count, so other digits are left out. A target without a type,
    // such as Alesis Fusion, is not listed even where its cell is set, and the search in types
    // drops a code that two columns share.
    if (row[i] == matrix::kOffered && t != 0 && std::find(types.begin(), types.end(), t) == types.end())
      types.push_back(t);
  }
  return types;
}

}  // namespace velunor::dispatch
