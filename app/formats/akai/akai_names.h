// Akai S1000/S3000 names: the 12-byte name fields of volumes, programs, samples and keygroup zones, the rules
// that turn foreign names into Akai names, the stereo-pair conventions and the zone tests of the program
// clean-up.
//
// A name field is 12 bytes, one character code each (foundation/names.h holds the code table); positions
// past the text hold the space code 10. The text form of a field is the decoded string with trailing spaces
// removed (leading and inner spaces stay); a code above 40 yields no character.
// Stereo halves end in "-L" / "-R" at positions 11-12 (" L" / " R" are read as the same); two names are a
// pair when their first 10 characters agree and their suffixes are partners.
// Names longer than 12 characters travel through volume images as placeholders "#V#X#Q#<n>" (and "+V+X+Q+<n>"
// from other writers) whose full text is kept in "<placeholder>.tmp" in the run's private temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/names.h"
#include "samples/extract.h"

namespace velunor {
class Asker;
}

namespace velunor::akai {

inline constexpr int kAkaiNameLength = 12;

// The text of the 12-byte name field at offset (checked read), trailing spaces removed.
std::string GetAkaiName(const ByteBuffer& buf, int64_t offset);
// Writes the 12 codes of text at offset (longer texts are cut, shorter ones padded with code 10).
void PutAkaiName(ByteBuffer& buf, int64_t offset, std::string_view text);

// Keeps the Akai characters of text and places a stereo suffix: see the .cpp for the steps. The caller's
// text is upper-cased as a side effect.
std::string FilterAkaiName(std::string& text, int64_t length);
// Any text as a valid Akai name of at most 12 characters (spaces dropped first when too long; a stereo
// suffix or a trailing note name such as "C#3" is kept when cutting).
std::string MakeAkaiName(std::string text);
// A name of at most 11 characters ending in a stereo suffix gets its stem padded to 10 characters.
void PadAkaiStereoName(std::string& name);
bool IsAkaiStereoSuffix(std::string_view two);
bool HasAkaiStereoSuffix(std::string_view name);
// Length (2..4) of a note name with octave -2..9 ending text ("C#3", "A-2"), 0 when none.
int GetNoteNameSuffixLength(std::string_view text);
// True with the index of the first element equal to text (exact case); an empty text is never found.
bool FindStringInArray(const std::vector<std::string>& list, std::string_view text, int64_t& index);
// The partner suffix of name ("-L" -> "-R", " L" -> " R", "-R" -> "-L", else " L") when other ends with it,
// else "".
std::string GetAkaiPartnerSuffix(std::string_view name, std::string_view other);
bool IsAkaiStereoPartner(std::string_view name, std::string_view other);

// A name from up to 12 raw bytes (stopping at a zero byte), each kept when it is an Akai character (upper
// case) and a space otherwise; side 'L' or 'R' makes it a stereo half (10-character stem + "-L"/"-R"). The
// name is numbered until it is not in used (12 characters) and added to it.
std::string MakeAkaiNameFromBytes(const ByteBuffer& buf, int64_t offset, char side, UsedNames& used);
// Looks name up in column 1 of the tables (rows up to the end mark "R(&>KKDD" in column 1), then the name
// without its stereo suffix. True with the table and row of the hit.
inline constexpr std::string_view kAkaiNameTableEnd = "R(&>KKDD";
bool FindAkaiNameInTables(const std::vector<const SampleNameTable*>& tables, std::string_view name, size_t& table,
                          size_t& row);

// Placeholders for long names.
bool IsAkaiTempName(std::string_view name);
// For an S5000 program target (232): a fresh placeholder "#V#X#Q#<n>" (n unique in this process, 3
// base-36 digits), with the long name stored in folder/<placeholder>[-L|-R].tmp; side 'L'/'R' marks a stereo half
// and the placeholder then ends in "-L"/"-R". Other targets: MakeAkaiName, the stereo suffix on a
// 10-character stem, numbered until unique in used (12 characters) and added to used. An empty folder means
// the private temporary folder.
std::string MakeAkaiTempName(const std::string& longName, int32_t format, char side, UsedNames& used,
                             const std::filesystem::path& folder = {});
// Replaces a placeholder by the name kept in its .tmp file in the private temporary folder; any other
// name, and a missing or unreadable file, leave the name as it is. The load takes the asker's status window.
void ResolveAkaiTempName(Asker& asker, std::string& name);

// Stereo consistency of a 12-character stereo sample name against every program of a volume image: false
// when a program's first keygroup that uses either side uses only one of them.
bool AkaiStereoPairTogether(const ByteBuffer& image, std::string_view name, int32_t dirSize);

// Zone tests of the program clean-up. A zone lies at keygroup + zoneBase + stride * zone; format 232 is the
// S5000 .akp zone chunk, anything else an S1000/S3000 keygroup.
bool AkaiZoneHasSample(const ByteBuffer& image, int64_t keygroup, int64_t zoneBase, int zone, int64_t stride,
                       int32_t format);
bool AkaiZonesMatch(const ByteBuffer& image, int64_t keygroupA, int64_t keygroupB, int zoneA, int zoneB, int32_t format,
                    int64_t zoneBase, int64_t stride);
// True when every zone of A finds its own zone in B: a zone with a sample the first untaken matching zone,
// an empty zone the first untaken empty zone.
bool PairAkaiKeygroupZones(const ByteBuffer& image, int64_t keygroupA, int64_t keygroupB, int32_t format,
                           int64_t zoneBase, int64_t stride);

}  // namespace velunor::akai
