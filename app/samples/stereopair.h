// Stereo pairs of sampler sources that keep a stereo sample as two mono samples named alike with a left and
// a right ending, and the copy of an Akai sample's words with its loop.
//
// CombineStereoSamples finds the other half of a sample and keeps the list of halves already taken, so that
// a partner is not written a second time when its own turn comes. The caller joins the two halves' data.
//   Akai volume image (kind 2): directory entries of 24 bytes from 0 (name 12 | 16 type | 20 first cluster);
//     a sample header at first cluster * 8192 (26 words | 30 start | 38 loop point | 44 loop length |
//     16 loops | 19 playback mode | 48 hold | 138 rate). Endings "-L" / " L" and "-R" / " R".
//   Kurzweil file image (kind 212): objects from offset 32, each beginning with its length as a negative
//     big-endian 32-bit number; the objects end where offset + 5 reaches the 32-bit value at 4. A sample
//     object has byte 4 & ~3 = 0x98, its name 18 bytes from 10 and its header at o + h(o) (h(o) the signed
//     16-bit value at o + 8). Endings "-L" and "-R".
//   Roland S-700 image (kind 5): sample records of 48 bytes from block (32-bit at 68) * 512, their count the
//     16-bit value at 84 (36 loop mode | 16 length | 20, 24, 28, 32 point bytes, 24-bit points at 21, 25, 29,
//     33); names from the caller's list by sample number. Endings "-L" and "-R".
//   SoundFont image (kind 206): 46-byte sample headers in the shdr chunk (20 start | 24 end | 28 loop start
//     | 32 loop end | 36 rate | 40 root | 41 correction | 42 link | 44 type). A left (4) or right (2) header
//     whose linked header is not taken pairs with it whatever its name and loops; otherwise partners are
//     found by name as for the others and must agree in rate, root, correction and their points relative
//     to their starts.
// Settings: CombineStereo (1; 0 turns pairing off), CombineStereoUnconditional (0; 1 takes any partner found
// by name), Akai12Char (1; only Akai names that fill all 12 characters are candidates).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"

namespace velunor {

namespace stereokind {
inline constexpr int32_t kAkai = 2;
inline constexpr int32_t kRoland = 5;
inline constexpr int32_t kSoundFont = ft::kSoundFont;
inline constexpr int32_t kKurzweil = ft::kKurzweilKrz;
}  // namespace stereokind

struct StereoPartner {
  bool skip = false;      // the sample was already taken as an earlier sample's partner
  int32_t channels = 1;   // 2 when a partner was found
  int64_t header = 0;     // the partner's header (Akai, SoundFont), object (Kurzweil) offset or number (Roland)
  int64_t entry = 0;      // the partner's Akai directory entry offset
  std::string name;       // the partner's name
  std::string ownName;    // the sample's name for the joined sample: a SoundFont name found by its ending
                          // loses that ending; otherwise the name as given
};

// own: the sample's Akai directory entry offset, Kurzweil object offset, Roland sample number or the offset
// of the SoundFont "shdr" tag; ownHeader: its Akai or SoundFont header offset (unused otherwise); dirSize:
// the Akai directory length; names: the Roland sample names by number. A refused Akai pair is logged with
// its reason. Reads outside the image end the search (no partner).
StereoPartner CombineStereoSamples(const ByteBuffer& image, std::string_view name, int64_t own, int64_t ownHeader,
                                   std::vector<std::string>& used, int32_t kind, int32_t dirSize = 0,
                                   const std::vector<std::string>& names = {});

// The words of an Akai sample from its play start (header + 30) to its play end (+ 34, the last word played;
// at most the header's word count at + 26), with the loop end (the loop point at + 38) placed on a block of 64 words (format code
// 112), 8 (232) or 16 (others). zonesAgree (the .gig converter: every zone playing the sample starts it at
// its beginning) keeps a start above 0 and, for a loop that begins before the start, moves the loop
// behind the played part; otherwise data begin at word 0. chunk byte 36 gets the loop count (1 or 0) and
// bytes 52 and 56 the loop start and end frames when the chunk holds them. dataOffset: where the words
// begin relative to the header. The header's start field becomes 0 when the start moved. Returns the
// number of bytes copied. A header or data outside the image is a format error.
int64_t ExtractAkaiSampleData(ByteBuffer& image, ByteBuffer& data, int64_t header, ByteBuffer& chunk,
                              int64_t dataOffset, int32_t formatCode, bool zonesAgree = false);

}  // namespace velunor
