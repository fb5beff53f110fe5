// The sample table: typed entries with the text view the older readers use.
#include "samples/sample_table.h"

#include <charconv>

namespace velunor {

namespace {
// Lookups outside the table return references to these two, so they must last as long as any
// caller may hold one.
const std::string kNoText;
const SampleEntry kNoEntry;
}  // namespace

std::optional<int64_t> SampleEntry::number() const {
  const char* first = numberText.data();
  const char* last = first + numberText.size();
  // from_chars takes a minus sign but no plus sign, so a plus is stepped over first: "+12" gives
  // 12.
  if (first != last && *first == '+') ++first;
  if (first == last) return std::nullopt;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(first, last, n);
  // Requiring the whole text to be used up rejects "12a" and "12 "; a number past 64 bits is
  // reported through ec.
  if (ec != std::errc() || end != last) return std::nullopt;
  return n;
}

int32_t SampleEntry::channels() const {
  int32_t n = 0;
  auto [end, ec] = std::from_chars(extra.data(), extra.data() + extra.size(), n);
  // A converted copy's path in this field therefore reads as 0 channels. Unlike number(), a
  // leading plus also gives 0.
  return ec == std::errc() && end == extra.data() + extra.size() ? n : 0;
}

const SampleEntry& SampleTable::Entry(size_t row) const { return row < rows_.size() ? rows_[row] : kNoEntry; }

SampleEntry& SampleTable::At(size_t row) {
  // Growing may move the entries, so references obtained earlier from Entry, At or Get must not be
  // used afterwards.
  if (rows_.size() <= row) rows_.resize(row + 1);
  return rows_[row];
}

void SampleTable::Widen(size_t col) {
  if (col < cols_) return;
  cols_ = col + 1;
}

void SampleTable::SetPath(size_t row, std::string path) {
  Widen(0);
  At(row).path = std::move(path);
}

void SampleTable::SetName(size_t row, std::string name) {
  Widen(1);
  At(row).name = std::move(name);
}

void SampleTable::SetNumber(size_t row, int64_t number) {
  Widen(2);
  At(row).numberText = std::to_string(number);
}

void SampleTable::SetChannels(size_t row, int32_t channels) {
  Widen(3);
  At(row).extra = std::to_string(channels);
}

void SampleTable::SetExtra(size_t row, std::string extra) {
  Widen(3);
  At(row).extra = std::move(extra);
}

int64_t SampleTable::NumberOr(size_t row, int64_t fallback) const {
  // The width decides before the entry does: a table of two columns gives the fallback whatever
  // the entry holds.
  if (2 >= cols_) return fallback;
  return Entry(row).number().value_or(fallback);
}

std::vector<size_t> SampleTable::FilledRows() const {
  std::vector<size_t> out;
  for (size_t r = 0; r < rows_.size(); ++r)
    if (cols_ > 0 && !rows_[r].path.empty()) out.push_back(r);
  return out;
}

void SampleTable::Clear() {
  // A table without rows keeps its width. In the others extra and the further columns survive the
  // clear, and NumberOr then gives -1, not its fallback.
  if (rows_.empty()) return;
  Widen(1);
  for (auto& e : rows_) {
    e.path.clear();
    e.name.clear();
    if (cols_ > 2) e.numberText = "-1";
  }
}

const std::string& SampleTable::Get(size_t row, size_t col) const {
  if (row >= rows_.size() || col >= cols_) return kNoText;
  const SampleEntry& e = rows_[row];
  switch (col) {
    case 0: return e.path;
    case 1: return e.name;
    case 2: return e.numberText;
    case 3: return e.extra;
    // Each row's list grows only when that row is written, so a column within the table's width
    // may still be absent here.
    default: return col - 4 < e.more.size() ? e.more[col - 4] : kNoText;
  }
}

void SampleTable::Set(size_t row, size_t col, std::string value) {
  Widen(col);
  SampleEntry& e = At(row);
  switch (col) {
    case 0: e.path = std::move(value); break;
    case 1: e.name = std::move(value); break;
    case 2: e.numberText = std::move(value); break;
    case 3: e.extra = std::move(value); break;
    default:
      // Column 4 is index 0 of more, so column 6 needs three elements: 6 - 3.
      if (e.more.size() <= col - 4) e.more.resize(col - 3);
      e.more[col - 4] = std::move(value);
  }
}

std::array<std::string, 4> SampleTable::TextRow(size_t row) const {
  return {Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)};
}

}  // namespace velunor
