// The generated format table and the rows tests add to it.
#include "foundation/format_table.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "foundation/error.h"
#include "foundation/filetype_table.h"

namespace velunor {

namespace {

using table::kFileTypes;

constexpr bool SortedByCode() {
  for (size_t i = 1; i < std::size(kFileTypes); ++i)
    if (kFileTypes[i - 1].code >= kFileTypes[i].code) return false;
  return true;
}
static_assert(SortedByCode(), "filetype_info.inc is sorted by code, one row per code");

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A test row owns its texts; info's views point into them.
struct TestRow {
  std::string constName, name, extension, family, extractRoutine;
  FileTypeInfo info;
};

struct TestRows {
  std::mutex lock;
  std::vector<std::unique_ptr<TestRow>> rows;
};

TestRows& Tests() {
  static TestRows t;
  return t;
}

const FileTypeInfo* FindGenerated(int32_t code) {
  const auto* end = std::end(kFileTypes);
  const auto* it = std::lower_bound(std::begin(kFileTypes), end, code,
                                    [](const FileTypeInfo& e, int32_t c) { return e.code < c; });
  return it != end && it->code == code ? it : nullptr;
}

}  // namespace

const FileTypeInfo* FindFileType(int32_t code) {
  if (const FileTypeInfo* g = FindGenerated(code)) return g;
  for (const FileTypeInfo* t : TestFileTypes())
    if (t->code == code) return t;
  return nullptr;
}

const FileTypeInfo* FindFileTypeByExtension(std::string_view ext) {
  if (ext.empty()) return nullptr;
  for (const FileTypeInfo& e : kFileTypes)
    if (!e.extension.empty() && EqualNoCase(e.extension, ext)) return &e;
  for (const FileTypeInfo* t : TestFileTypes())
    if (!t->extension.empty() && EqualNoCase(t->extension, ext)) return t;
  return nullptr;
}

bool Has(int32_t code, Cap cap) {
  const FileTypeInfo* info = FindFileType(code);
  return info && (info->caps & cap) != 0;
}

std::span<const FileTypeInfo> AllFileTypes() { return kFileTypes; }

std::vector<const FileTypeInfo*> TestFileTypes() {
  TestRows& t = Tests();
  std::lock_guard<std::mutex> g(t.lock);
  std::vector<const FileTypeInfo*> out;
  for (const auto& r : t.rows) out.push_back(&r->info);
  return out;
}

ScopedFileType RegisterFileTypeForTest(const FileTypeInfo& info) {
  if (FindFileType(info.code))
    throw Error(err::kInvalidCall, "file type " + std::to_string(info.code) + " is in the table already",
                "RegisterFileTypeForTest");
  auto row = std::make_unique<TestRow>();
  row->constName = info.constName;
  row->name = info.name;
  row->extension = info.extension;
  row->family = info.family;
  row->extractRoutine = info.extractRoutine;
  row->info = info;
  row->info.constName = row->constName;
  row->info.name = row->name;
  row->info.extension = row->extension;
  row->info.family = row->family;
  row->info.extractRoutine = row->extractRoutine;
  TestRows& t = Tests();
  std::lock_guard<std::mutex> g(t.lock);
  t.rows.push_back(std::move(row));
  return ScopedFileType(info.code);
}

ScopedFileType::ScopedFileType(int32_t code) : code_(code) {}

ScopedFileType::ScopedFileType(ScopedFileType&& other) noexcept
    : code_(other.code_), active_(std::exchange(other.active_, false)) {}

ScopedFileType::~ScopedFileType() {
  if (!active_) return;
  TestRows& t = Tests();
  std::lock_guard<std::mutex> g(t.lock);
  std::erase_if(t.rows, [&](const std::unique_ptr<TestRow>& r) { return r->info.code == code_; });
}

TypeRegistry<ItemLister>& ItemListers() {
  static TypeRegistry<ItemLister> r("item lister");
  return r;
}

}  // namespace velunor
