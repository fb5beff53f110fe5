// The conversion matrix: rows by extension and by file type, the never-offered targets, and the types
// the chooser offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dispatch/matrix.h"
#include "foundation/filetype_codes.h"

namespace {

using namespace velunor::dispatch;

std::set<int32_t> IdsWith(const MatrixRow& row, uint8_t value) {
  std::set<int32_t> ids;
  for (size_t i = 0; i < kMatrixColumns; ++i)
    if (row[i] == value) ids.insert(MatrixColumns()[i].targetId);
  return ids;
}

TEST(ConversionMatrix, WaveRowHidesItselfAndGraysWhatItCannotBecome) {
  const MatrixRow row = GetConvertMatrix(".wav");
  EXPECT_EQ(IdsWith(row, matrix::kLeftOut), std::set<int32_t>{1139});
  const std::set<int32_t> grayed = {1112, 1119, 1128, 1125, 1109, 1129, 1151, 1150, 1152, 1153,
                                    1121, 1116, 1157, 1155, 1126, 1115, 1113, 1134};
  EXPECT_EQ(IdsWith(row, matrix::kGrayed), grayed);
  EXPECT_EQ(IdsWith(row, matrix::kOffered).size(), 30u);
}

TEST(ConversionMatrix, RowsChosenByExtensionAndFileType) {
  // .seermusic shares the bank row; an unknown extension and no extension get the last row.
  const std::set<int32_t> bank = {1131, 1141, 1139, 1142, 1143, 1144, 1145, 1146, 1100};
  EXPECT_EQ(IdsWith(GetConvertMatrix(".seermusic"), matrix::kOffered), bank);
  EXPECT_EQ(GetMatrixEntry(1128, GetConvertMatrix(".seermusic")), matrix::kLeftOut);
  const std::set<int32_t> other = {1131, 1114, 1145, 1146, 1100};
  for (const char* ext : {".xyz", "", ".WAV"}) EXPECT_EQ(IdsWith(GetConvertMatrix(ext), matrix::kOffered), other) << ext;
  // Unity files hide both Unity targets; .a4k hides Yamaha A-Series only.
  for (const char* ext : {".uty", ".uds"}) {
    const MatrixRow row = GetConvertMatrix(ext);
    EXPECT_EQ(IdsWith(row, matrix::kLeftOut), (std::set<int32_t>{1150, 1151})) << ext;
  }
  EXPECT_EQ(IdsWith(GetConvertMatrix(".a4k"), matrix::kLeftOut), std::set<int32_t>{1155});
}

TEST(ConversionMatrix, TargetsNoRowOffers) {
  for (const char* ext : {".wav", ".mv0", ".sfz", ".gig", "", ".sf2"}) {
    const MatrixRow row = GetConvertMatrix(ext);
    EXPECT_EQ(GetMatrixEntry(1137, row), 0) << ext;  // no column
    EXPECT_EQ(GetMatrixEntry(1134, row), 0) << ext;  // Roland MV-8000
    EXPECT_EQ(GetMatrixEntry(1100, row), matrix::kOffered) << ext;
  }
}

TEST(ConversionMatrix, OfferedTypesOfTheChooser) {
  const std::vector<int32_t> sfz = OfferedTargetTypes(".sfz");
  EXPECT_NE(std::find(sfz.begin(), sfz.end(), velunor::ft::kFantom), sfz.end());
  EXPECT_EQ(std::find(sfz.begin(), sfz.end(), velunor::ft::kSfz), sfz.end()) << "the source's own format";
  const std::vector<int32_t> sf2 = OfferedTargetTypes(".sf2");
  EXPECT_EQ(std::find(sf2.begin(), sf2.end(), velunor::ft::kSoundFont), sf2.end());
  EXPECT_NE(std::find(sf2.begin(), sf2.end(), velunor::ft::kFantom), sf2.end());
  // Each type once, and never 0.
  const std::set<int32_t> unique(sf2.begin(), sf2.end());
  EXPECT_EQ(unique.size(), sf2.size());
  EXPECT_EQ(unique.count(0), 0u);
}

}  // namespace
