// The format table: one description per file-type code, generated from the code's row of
// tools/gen/filetypes/types.tsv into filetype_info.inc. Code that needs to know what
// a type is (its family, its kind, what the program does with it) asks here instead of keeping a switch.
// The named sets of types and extensions are in filetype_sets.h (InSet, SetMembers, SetExtensions).
//
// Tests may add a type of their own for the life of a scope (RegisterFileTypeForTest); such rows are found
// after the generated ones, by code and by extension, and by the lookups of filetypes.h and typenames.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/filetype_codes.h"
#include "foundation/filetype_sets.h"
#include "foundation/type_registry.h"

namespace velunor {

enum class TypeKind : uint8_t { kOther, kSample, kInstrument, kBank, kMedium, kFolder, kDevice, kEntry };

// What the program does with a type (bits of FileTypeInfo::caps).
enum Cap : uint8_t {
  kCapRead = 1,     // the explorer lists files of the type
  kCapSource = 2,   // translations take it as their source
  kCapTarget = 4,   // translations write it as their target
  kCapExtract = 8,  // its samples can be extracted
};

struct FileTypeInfo {
  int32_t code = 0;
  std::string_view constName;       // the ft:: name ("kGig")
  std::string_view name;            // the display name, "" for none (FileTypeName)
  std::string_view extension;       // the extension-table entry, "" for none (FileTypeExtension)
  std::string_view family;          // "akai", "emu", ..., "" for none
  TypeKind kind = TypeKind::kOther;
  int16_t icon = 19;                // the tree picture's position (GetFileTypeIconIndex)
  uint8_t caps = 0;                 // Cap bits
  std::string_view extractRoutine;  // the routine that extracts the type's samples, "" for none
};

// The description of a code; nullptr for a code the table does not hold.
const FileTypeInfo* FindFileType(int32_t code);

// The first description (in code order) whose extension equals ext ("." included, ASCII case ignored), as
// FileTypeForExtension decides; nullptr when none.
const FileTypeInfo* FindFileTypeByExtension(std::string_view ext);

// Whether the table gives a code the capability.
bool Has(int32_t code, Cap cap);

// The generated descriptions, ascending by code (the test rows are not among them).
std::span<const FileTypeInfo> AllFileTypes();

// A type added by a test, removed again when the object goes. Its texts are copied.
class ScopedFileType {
 public:
  explicit ScopedFileType(int32_t code);
  ~ScopedFileType();
  ScopedFileType(ScopedFileType&& other) noexcept;
  ScopedFileType(const ScopedFileType&) = delete;
  ScopedFileType& operator=(const ScopedFileType&) = delete;
  ScopedFileType& operator=(ScopedFileType&&) = delete;

 private:
  int32_t code_;
  bool active_ = true;
};
// Refuses (Error) a code the generated table or another test row holds.
[[nodiscard]] ScopedFileType RegisterFileTypeForTest(const FileTypeInfo& info);

// The test rows, in the order they were added (for the lookups that fall back to them).
std::vector<const FileTypeInfo*> TestFileTypes();

// ---- Item listers: the items a container file holds ----------------------------------------------------
struct ItemRow {
  std::string name;
  int32_t code = 0;     // the item's file type
  int64_t size = 0;     // bytes
  int64_t offset = 0;   // where the item starts in the container
};
using ItemLister = std::function<std::vector<ItemRow>(const std::string& path)>;

// The listers registered by the format folders, keyed by the container's code.
TypeRegistry<ItemLister>& ItemListers();
inline void RegisterItemLister(int32_t code, ItemLister lister) { ItemListers().Add(code, std::move(lister)); }
inline const ItemLister* FindItemLister(int32_t code) { return ItemListers().Find(code); }

}  // namespace velunor
