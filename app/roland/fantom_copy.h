// Copying a Fantom patch from one .svd (a card's fans.svd or an archive's fansNNNN.svd) into another,
// with the multisamples it plays and their sample files, and the record routines the copy is built from.
//
// Numbering: copied samples take the numbers after those in use in the destination sample folder (a
// stereo file its number and the next one, the right half always left + 1); copied multisamples take the
// lowest numbers that no destination patch plays and that the copy has not handed out; the patch takes the
// first "INIT PATCH" slot. The source is never changed. Nothing is written unless everything fits: without
// a free patch slot or multisample the copy shows a message and changes nothing. The destination .svd is
// replaced atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"
#include "foundation/question.h"

namespace velunor::roland {

// The number before a ":" at one of the first four characters of the name when it is numeric; else 120.
int32_t GetPatchNumberFromName(const std::string& name);
// The first record named "INIT PERF" (kind ft::kFantomPerformance), "INIT PATCH" (ft::kFantomPatch) or
// "INIT RHYTHM" (ft::kFantomRhythmKit); -1 when none or another kind.
int32_t FindFantomInitSlot(const ByteBuffer& image, int32_t kind);
// Adds the left and right multisample numbers of each tone of the patch that plays a user multisample.
void ListFantomPatchMultisamples(const ByteBuffer& image, int32_t patch, std::vector<int32_t>& list);
// The same for a patch record on its own (offset 0).
void ListPatchRecordMultisamples(const ByteBuffer& record, std::vector<int32_t>& list);
// Replaces the left and right multisample numbers of such tones by their map entries (map index = old
// number; entries of 0 leave the number alone).
void RemapFantomPatchMultisamples(ByteBuffer& record, const std::vector<int32_t>& map);
// Adds the left and right sample numbers of every key entry of type 3 of the multisample.
void ListFantomMultisampleSamples(const ByteBuffer& image, int32_t multisample, std::vector<int32_t>& list);
void RemapFantomMultisampleSamples(ByteBuffer& record, const std::vector<int32_t>& map);
// A free multisample number (1..128) of the destination, or 0; see the file comment.
int32_t GetFreeFantomMultisample(const ByteBuffer& image, std::vector<int32_t>& used);

// Kinds of the dragged item (the explorer's file types of .svd contents).
inline constexpr int32_t kFantomItemPerformance = ft::kFantomPerformance, kFantomItemPatch = ft::kFantomPatch,
                          kFantomItemRhythm = ft::kFantomRhythmKit;

// Copies patch `patchNumber` (from 0) of sourceSvd into destSvd. itemKind is the kind of the dragged item:
// only a patch is copied; another kind is refused with a message. Returns the destination slot, or -1
// when nothing was changed (a message has been shown).
// The messages go to asker.
int32_t CopyFantomPatch(const std::filesystem::path& sourceSvd, const std::filesystem::path& destSvd,
                        int32_t patchNumber, int32_t itemKind, Asker& asker);
// The same with the dragged item's name as the explorer lists it ("012:STRINGS": patch 12 is number 11).
int32_t CopyFantomPatchByName(const std::filesystem::path& sourceSvd, const std::filesystem::path& destSvd,
                              const std::string& itemName, int32_t itemKind, Asker& asker);

}  // namespace velunor::roland
