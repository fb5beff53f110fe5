// The sample table of a run: one entry per written or prepared sample file, filled by the extractors and
// by the drivers' sample steps, read by the output writers and the zone readers.
//
// Each entry holds four fields:
//   path     the file (bank targets: the bank file; "Refers to N" for the second half of a stereo pair)
//   name     the sample's name, unique within the run
//   number   extractors: the sample's number, or the byte offset of its data in a bank file; drivers: the
//            entry number; "-1" after a clear
//   extra    extractors (Giga): the channel count; drivers: the path of a converted copy; the Roland
//            writer: "2" when the entry and the next one are a stereo pair
// Row 0 may carry input: bank name (path) and source name (name); the extractor empties them.
//
// The number and the extra field keep the text they were given (a text that is no whole number stays as it
// is), so the rows read back as text exactly as they were written; the typed accessors read the number and
// the channel count from that text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velunor {

struct SampleEntry {
  std::string path;
  std::string name;
  std::string numberText;
  std::string extra;
  std::vector<std::string> more;  // columns past the fourth, as text

  // The number field as a whole number (an optional sign and decimal digits, nothing else); none otherwise.
  std::optional<int64_t> number() const;
  // The extra field as a channel count; 0 when it is no whole number.
  int32_t channels() const;
  // The Roland writer's mark: this entry and the next are one stereo sample.
  bool stereoNext() const { return extra == "2"; }
};

class SampleTable {
 public:
  SampleTable() = default;
  // rows empty entries; cols is the width the table reports (a clear sets the number field only when the
  // table has more than two columns; the extra field is written only when it has more than three).
  SampleTable(size_t rows, size_t cols) : cols_(cols), rows_(rows) {}

  size_t rows() const { return rows_.size(); }
  size_t cols() const { return cols_; }

  // The entry of a row; an empty one outside the table.
  const SampleEntry& Entry(size_t row) const;
  // The entry of a row, the table growing to hold it.
  SampleEntry& At(size_t row);

  // Typed writes: the number and the channel count are stored as their decimal text.
  void SetPath(size_t row, std::string path);
  void SetName(size_t row, std::string name);
  void SetNumber(size_t row, int64_t number);
  void SetChannels(size_t row, int32_t channels);
  void SetExtra(size_t row, std::string extra);

  // The number of a row, or fallback when the row holds none (empty, or not a whole number).
  int64_t NumberOr(size_t row, int64_t fallback) const;

  // The rows whose path is not empty, in order.
  std::vector<size_t> FilledRows() const;
  // Empties every row's path and name and sets its number to "-1" when the table has more than two columns.
  void Clear();

  // ---- Text view (the four columns as text, for the trace and code that works column by column) ----
  // "" outside the table.
  const std::string& Get(size_t row, size_t col) const;
  // A column past the width widens the table.
  void Set(size_t row, size_t col, std::string value);
  // The first four columns of a row as text ("" outside the table).
  std::array<std::string, 4> TextRow(size_t row) const;

 private:
  void Widen(size_t col);

  size_t cols_ = 3;
  std::vector<SampleEntry> rows_;
};

// The name the sample-file layer and its callers have used for the table.
using SampleNameTable = SampleTable;

}  // namespace velunor
