// The extension table and the lookups over it.
#include "foundation/filetypes.h"

#include "foundation/filetype_table.h"
#include "foundation/format_table.h"

namespace velunor {

namespace {

// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, must be
// equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& GetFileTypeTable() {
  static const std::vector<std::string> table(std::begin(table::kExtensions), std::end(table::kExtensions));
  return table;
}

std::string FileTypeExtension(int32_t code) {
  // Widened to 64 bits first, since a code near the int32 minimum would overflow the subtraction.
  // Code 192 gives index 0 and 376 gives 184.
  const int64_t index = static_cast<int64_t>(code) - kFirstPcFileType;
  if (index < 0 || index >= static_cast<int64_t>(kFileTypeTableSize)) {
    // Codes outside the table, negative ones included, still get an extension when a test type
    // carries them.
    for (const FileTypeInfo* t : TestFileTypes())
      if (t->code == code) return std::string(t->extension);
    return {};
  }
  return GetFileTypeTable()[static_cast<size_t>(index)];
}

int32_t FileTypeForExtension(std::string_view extension) {
  if (extension.empty()) return 0;
  const auto& t = GetFileTypeTable();
  for (size_t i = 0; i < t.size(); ++i)
    if (!t[i].empty() && EqualNoCase(t[i], extension)) return kFirstPcFileType + static_cast<int32_t>(i);
  // The table is searched first, so a test type cannot take over an extension that the table
  // already has.
  for (const FileTypeInfo* r : TestFileTypes())
    if (!r->extension.empty() && EqualNoCase(r->extension, extension)) return r->code;
  return 0;
}

}  // namespace velunor
