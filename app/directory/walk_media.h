// The family walks of the directory model for Akai S1000/S3000 (10), E-mu (11, and Emax bank files), Yamaha
// (16), Fairlight (24), Peavey (25) and SMDI samplers (17, 19, 20), and the small read helpers they share.
//
// Every read a walk makes is checked and every offset, count and length taken from the medium is bounded
// by the buffer it indexes and by the medium's size: a damaged structure ends its own part of the listing
// (with one log line) and leaves what was listed before it. Walks never write to the medium.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <functional>

#include "devices/smdi.h"
#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"

namespace velunor {

class Asker;

// Adds the walks above to the table (MediaWalks of directory/media_walks.h builds it with the other
// families' walks).
void AddAkaiEmuAndSmallWalks(FamilyWalks& walks);

DirectoryList WalkAkai(Asker& asker, CDirectory& node, const std::string& devicePart, bool additionalInfo);
DirectoryList WalkEmu(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkEmaxBankFile(Asker& asker, CDirectory& node);
DirectoryList WalkYamaha(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkPeavey(Asker& asker, CDirectory& node, const std::string& devicePart);
DirectoryList WalkFairlight(Asker& asker, CDirectory& node, const std::string& devicePart);
// The samples of an SMDI sampler, asked for one by one (from 1 on kind 20, else from 0, up to 999) with the
// status window's Cancel between requests; a cancelled walk keeps what it found.
using SmdiHeaderAsk = std::function<int32_t(std::string_view device, int32_t number, SmdiSampleHeader& header)>;
DirectoryList WalkSmdi(Asker& asker, CDirectory& node, const std::string& devicePart, const SmdiHeaderAsk& ask);

namespace walk {

// Codes of the listing nodes these walks make that have no file of their own.
inline constexpr int32_t kAkaiPartition = ft::kAkaiPartition;
inline constexpr int32_t kAkaiVolume = ft::kAkaiVolume;
inline constexpr int32_t kEmuE3Bank = ft::kEmuE3Bank;
inline constexpr int32_t kEmuE3Preset = ft::kEmuE3Preset;
inline constexpr int32_t kEmuSample = ft::kEmuE3Sample;
inline constexpr int32_t kEmuFolder = ft::kEmuFolder;
inline constexpr int32_t kEmuEosBank = ft::kEmuEosBank;
inline constexpr int32_t kEmuEosPreset = ft::kEmuEosPreset;
inline constexpr int32_t kEmaxIIBank = ft::kEmaxIIBank;
inline constexpr int32_t kEmaxPreset = ft::kEmaxIIPreset;
inline constexpr int32_t kEmaxSample = ft::kEmaxIISample;
inline constexpr int32_t kObjectFolder = ft::kObjectFolder;  // Yamaha programs, Peavey and Fairlight objects
inline constexpr int32_t kFairlightFolder = ft::kFairlightFolder;
inline constexpr int32_t kFairlightObject = ft::kFairlightObject;
// The Ensoniq walk's nodes (directory/walk_ensoniq.cpp).
inline constexpr int32_t kEnsoniqInstrument = ft::kEnsoniqInstrument;
inline constexpr int32_t kEnsoniqDirectory = ft::kEnsoniqDirectory;
inline constexpr int32_t kEnsoniqWavesample = ft::kEnsoniqWavesample;

// The device path that the block layer reads: a device code as it is, an image file braced.
std::string BlockDevice(std::string_view devicePart);
// Reads count blocks from start into buf; false (buf empty) when the range is empty, negative, larger
// than the cap, past the medium's end or the read fails. A device read's questions go to the asker.
bool Read(Asker& asker, std::string_view device, int64_t start, int64_t count, ByteBuffer& buf);
// Reads that stay inside buf: 0 (or "") outside.
int64_t LE(const ByteBuffer& b, int64_t pos, int n);   // unsigned little-endian
int64_t BE(const ByteBuffer& b, int64_t pos, int n);   // unsigned big-endian
// The bytes as text (cut at the first NUL when asked), trailing blanks dropped.
std::string Text(const ByteBuffer& b, int64_t pos, int64_t length, bool cutAtNul = false);
bool Has(const ByteBuffer& b, int64_t pos, int64_t n);
// A child of parent: path by the child-path rule.
DirectoryPtr Child(const CDirectory& parent, std::string name, int32_t fileType);
int32_t Clamp32(int64_t v);

}  // namespace walk
}  // namespace velunor
