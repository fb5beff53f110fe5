/*
 * Keeps a folder of numbered sample blocks and replaces blocks of a file with short text
 * references to them. AddSplitterParams records each block and looks it up by checksum and
 * content; CollapseFile then stores the new blocks, writes the stub and saves the checksums. An
 * entry's number is its index in sums_ plus 1. Entries below loaded_ have their bytes on disk,
 * later ones in fresh_.
 */
#include "samples/splitter.h"

#include <unistd.h>

#include <algorithm>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/program.h"
#include "samples/fileio.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr const char* kLibraryFile = "datafiledata.dat";
}  // namespace

CSplitterData::CSplitterData(fs::path folder) : folder_(folder.empty() ? DataFolder() / "splitter" : std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path lib = folder_ / kLibraryFile;
  if (fs::exists(lib, ec)) {
    const ByteBuffer b = sfio::LoadWhole(lib);
    // A tail shorter than four bytes is ignored.
    for (int64_t i = 0; i + 4 <= static_cast<int64_t>(b.size()); i += 4) sums_.push_back(GetDWordLE(b, i));
  }
  loaded_ = sums_.size();
}

CSplitterData::~CSplitterData() {
  // Checksums whose blocks were never written out are not kept.
  if (!blocks_.empty()) return;
  // An exception must not leave a destructor, so a failed save is only logged.
  try {
    SaveLibrary();
  } catch (const Error& e) {
    WriteLog("The splitter library could not be written: " + e.description());
  }
}

void CSplitterData::SaveLibrary() {
  if (sums_.size() <= loaded_) return;
  ByteBuffer b(sums_.size() * 4);
  for (size_t i = 0; i < sums_.size(); ++i) PutLE(b, static_cast<int64_t>(i * 4), sums_[i]);
  sfio::ReplaceFile(folder_ / kLibraryFile, b.span());
  // loaded_ and fresh_ must change together, since fresh_ is indexed by the distance from loaded_.
  loaded_ = sums_.size();
  fresh_.clear();
}

// Adds 16-bit little-endian words and keeps 30 bits: 01 02 03 04 gives 0x0201 + 0x0403 = 0x0604.
uint32_t CSplitterData::Checksum(const ByteBuffer& image, int64_t position, int64_t size) {
  uint32_t sum = 0;
  const int64_t n = static_cast<int64_t>(image.size());
  for (int64_t k = 0; k <= size - 1; k += 2) {
    const int64_t p = position + k;
    const uint32_t lo = p < n ? image[p] : 0, hi = p + 1 < n ? image[p + 1] : 0;
    sum = (sum + (lo | (hi << 8))) & 0x3FFFFFFFu;
  }
  return sum;
}

// Different blocks can share a checksum, so the bytes decide. A stored entry that is missing or of
// another length counts as different.
bool CSplitterData::SameAsEntry(int32_t number, const ByteBuffer& image, int64_t position, int64_t size) const {
  const size_t index = static_cast<size_t>(number - 1);
  const auto block = image.View(position, size);
  if (index >= loaded_) {
    const ByteBuffer& b = fresh_[index - loaded_];
    return static_cast<int64_t>(b.size()) == size && std::equal(block.begin(), block.end(), b.begin());
  }
  const fs::path entry = folder_ / (std::to_string(number) + ".data");
  std::error_code ec;
  const auto length = fs::file_size(entry, ec);
  if (ec || static_cast<int64_t>(length) != size) return false;
  const ByteBuffer stored = sfio::LoadWhole(entry);
  return std::equal(block.begin(), block.end(), stored.begin());
}

// Bits, Side and Invert go into the text here, so set them before the call. Positions refer to the
// unchanged image.
void CSplitterData::AddSplitterParams(const ByteBuffer& image, int64_t position, int64_t size) {
  image.Check(position, size);
  const uint32_t sum = Checksum(image, position, size);
  int32_t number = 0, isNew = 0;
  for (size_t i = 0; i < sums_.size() && number == 0; ++i)
    if (sums_[i] == sum && SameAsEntry(static_cast<int32_t>(i + 1), image, position, size)) number = static_cast<int32_t>(i + 1);
  if (number == 0) {
    sums_.push_back(sum);
    fresh_.push_back(image.Slice(position, size));
    // A nonzero isNew makes CollapseFile write the entry's data file.
    number = isNew = static_cast<int32_t>(sums_.size());
  }
  const std::string text = std::string("\\x7F\\x80\\x81\\x82") + "|wn=" + std::to_string(number) + "|wl" +
                           std::to_string(size) + "|bits=" + std::to_string(Bits) + "|side=" + std::to_string(Side) +
                           "|invert=" + std::to_string(Invert) + "\\x82\\x81\\x80\\x7F";
  blocks_.push_back({position, size, isNew, text});
}

fs::path CSplitterData::CollapseFile(ByteBuffer image, const std::string& masterName) {
  // Highest position first (the first recorded among equal ones), so the positions still to come stay valid.
  std::vector<Block> order = blocks_;
  std::stable_sort(order.begin(), order.end(), [](const Block& a, const Block& b) { return a.position > b.position; });
  for (const Block& b : order) {
    if (b.newNumber > 0) {
      const fs::path entry = folder_ / (std::to_string(b.newNumber) + ".data");
      // The block is stored before it is cut out of the image, which is this method's own copy.
      sfio::ReplaceFile(entry, image.View(b.position, b.size));
    }
    RemoveBytes(image, b.position, b.size);
    SpliceBytes(image, ByteBuffer::FromString(b.text), b.position);
  }
  const fs::path stub = folder_ / (MakeLegalName(masterName) + FileTypeExtension(FileType) + ".stub");
  sfio::ReplaceFile(stub, image.span());
  blocks_.clear();
  // Saved last, so the library does not list entries whose data failed to be written.
  SaveLibrary();
  return stub;
}

void PrepareSplitter(bool& on, CSplitterData& splitter, int32_t fileType) {
  // Without the switch, neither on nor the splitter changes.
  if (!HasCommandSwitch("SPLITTER")) return;
  on = true;
  splitter.Bits = 16;
  splitter.Invert = 1;
  splitter.FileType = fileType;
}

}  // namespace velunor
