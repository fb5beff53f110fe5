// The conversion matrix: for a source file's extension, each of the 49 "Convert As" targets is offered
// (1), shown grayed (0) or left out (2, the source's own format). One data table, read by the popup's
// Convert As entries and by the dispatcher's target-type chooser.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velunor::dispatch {

inline constexpr size_t kMatrixColumns = 49;

namespace matrix {
inline constexpr uint8_t kGrayed = 0;
inline constexpr uint8_t kOffered = 1;
inline constexpr uint8_t kLeftOut = 2;
}  // namespace matrix

struct MatrixColumn {
  int32_t targetId;     // the Convert As command id
  int32_t fileType;     // the file type its conversion writes; 0 when no single type stands for it
  const char* caption;  // short name of the target
};
// The 49 columns in their fixed order.
const std::array<MatrixColumn, kMatrixColumns>& MatrixColumns();

using MatrixRow = std::array<uint8_t, kMatrixColumns>;

// The row of a source extension (lower case with its dot, "" when the file has none): by exact comparison
// with the table's extensions, then by the extension's file type for the Unity, Project5, Recycle and
// Kurzweil rows; any other extension gets the last row. Roland MV-8000 is never offered.
MatrixRow GetConvertMatrix(std::string_view extension);
// The value of one target id in a row; 0 when no column belongs to the id.
uint8_t GetMatrixEntry(int32_t targetId, const MatrixRow& row);

// The file types that the row of an extension offers (value 1), in column order, each once. A folder is
// not typed by the matrix: every target with a file type is offered for it.
std::vector<int32_t> OfferedTargetTypes(std::string_view extension, bool folder = false);

}  // namespace velunor::dispatch
