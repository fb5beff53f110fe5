// Unity DS-1 (.uds, 275) and Unity Session (.uty, 270) banks: the walks that locate the programs of a
// bank, the parts of a program and the sample entries and sample-data records behind the programs. Every
// number is big-endian. Offsets are 0-based byte offsets unless a name says otherwise.
//
// A chunk is a 4-character tag, a 32-bit length and the data padded to even; a named chunk holds a text.
// File head: a chunk at 12 and the one after it, then 10 bytes; a Session bank ("bank" at 0) then has a
// length L and skips L (padded) + 24. The program count is at +4 (DS-1) or +12 (Session), the first program
// at +8 or +16.
//
// DS-1 program: "prog" named chunk (name padded to g), a 596-byte head, a length-prefixed text, the body:
// section 0 at body + 8; section 1 after two length-prefixed texts from body + 12 (+ 68); section 2 the same
// from section 1 + 4 (+ 76); section 3 = section 2 + 53; then four lists, each an 8-byte head with its
// count at +4: routes (16 bytes: source int16 at 4, destination int16 at 6, amount double at 8), modulators
// ("enve" 56, "LFO" 54, "ramp"/"rand" 30), effects (by the effect table), chunks ("reve" 40, else the effect
// table). The program ends behind the chunk list.
//
// Behind the last program (end E): the sample entries (sample maps; count at E + 12, entries from E + 16)
// and the sample-data records (count at X + 12, records from X + 16, X the end of the entries).
// A DS-1 entry: named chunk (padded name p), count at p + 22, sub-records (zones) from p + 26, each taking
// its text length at +8 (padded) + 80. A Session entry: name length at 18, name at 22 (padded c), a text
// length at c + 28 (padded e), count at c + e + 68, sub-records from c + e + 72, each its text length at +24
// (padded) + 76. A DS-1 record: named chunk (padded p), rate double at p + 8, tuning double at p + 18,
// channels at p + 28, frames at p + 36, 16-bit data at p + 78 (frames x 2 x channels bytes). A Session
// record: name length at 18, name at 22 (padded n), a text length at n + 28 (padded m), q = n + m + 32,
// rate (32-bit) at q + 8, frames at q + 28, mono 16-bit data at q + 62.
//
// Every read is bounds-checked and every walk moves forward: a bank that does not follow the layout gives a
// velunor::Error, never a read outside the file or an endless walk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"

namespace velunor::soft {

inline constexpr int32_t kUnitySession = ft::kUnitySessionBank, kUnityDS1 = ft::kUnityDs1Bank;
inline constexpr int64_t kUnityProgramWindow = 65536;

// Program-part selectors of FindUnityProgramPart.
inline constexpr int32_t kUnitySection0 = 0, kUnityModCount = 4, kUnityRouteCount = 5, kUnityEnd = 6;
inline constexpr int32_t kUnityEntry = 16, kUnityRoute = 128, kUnityModulator = 256, kUnityEffect = 512,
                         kUnityChunk = 1024, kUnityRecord = 2048;

// "osci" 82 (72 for the first item of its list, n = 1), "filt" 49, "rout" 12, "enve" 52, "LFO" 50,
// "chor" 44, "idel" 50, "refl" 36, "reve" 44, "msam" 14, "zone" 90; 0 for any other tag. n is the item's
// 1-based index within its list.
int32_t GetUnityChunkSizes(std::string_view tag, int32_t n);
// "enve" 56, "LFO" 54, "ramp"/"rand" 30, else 0 (tags as stored: "lfo" is not "LFO").
int32_t GetUnityModulatorSize(std::string_view tag);
// The effect chunks of a DS-1 program ("comp" 48 ... "reve" 48), else 0.
int32_t GetUnityEffectSize(std::string_view tag);
// The parameter chunks of a Session program, tag included ("inse" 34 ... "lfo" 52), else 0.
int32_t GetUnitySessionTagSize(std::string_view tag);

// offset + 8 + the chunk's length (at offset + 4) rounded up to even.
int64_t NextUnityChunk(const ByteBuffer& buffer, int64_t offset);

// 270 for a bank beginning with "bank", else 275.
int32_t UnityBankKind(const std::string& path);
// The number of programs; position receives the first program's offset, type the kind.
int32_t ReadUnityHeader(const std::string& path, int64_t& position, int32_t& type);
// start > 0: the offset of the program behind the one at start. start 0: the offset of program n (from 0).
// Each program is measured in a 64 KB window at its start, or, when it does not end inside it, in one
// reaching the end of the file; a program that ends in neither is an error naming it.
int64_t GetUnityProgramOffset(const std::string& path, int32_t n, int64_t start);
// The name of program n (cut at its first NUL, trimmed); returns the 1-based position past the padded name.
int64_t ReadUnityProgramName(const std::string& path, int32_t n, std::string& name);
// The 1-based position of program n's body (past the name, the 596-byte head and the text behind it).
int64_t GetUnityProgramBodyOffset(const std::string& path, int32_t n);
// The same two for the program at a known offset (a walk from program to program reads each once).
int64_t ReadUnityProgramNameAt(const std::string& path, int64_t offset, std::string& name);
int64_t GetUnityProgramBodyOffsetAt(const std::string& path, int64_t offset);

// With a path and a selector above 5: the file-level lists (6 the end of the programs, DS-1 + 8; 16 + k
// the offset of sample entry k; DS-1 2048 + k the offset of sample-data record k). Otherwise the program in
// buffer is walked (DS-1: 0-3 sections, 4 modulator count, 5 route count, 128 + k route, 256 + k
// modulator, 512 + k effect, 1024 + k chunk, 16 + k zone entry behind the chunk list, 6 the program's
// length; Session: the program's length for any selector). A selector not present in its list gives 0.
int64_t FindUnityProgramPart(const ByteBuffer& buffer, int32_t selector, int32_t type, const std::string& path = {});

// The file-level lists of a bank: the end of the programs (DS-1: + 8), the offsets of the sample entries
// (sample maps) and, DS-1 only, of the sample-data records.
struct UnityFileLists {
  int32_t type = kUnityDS1;
  int32_t programs = 0;
  int64_t end = 0;
  std::vector<int64_t> entries, records;
};
UnityFileLists WalkUnityFileLists(const std::string& path);

// The whole size of the sample entry at offset (DS-1 or Session layout), read from the file.
int64_t GetUnitySampleEntrySize(const std::string& path, int32_t type, int64_t offset);

// The route and modulator positions of one program, filled on the first lookup.
struct UnityRouteCache {
  bool filled = false;
  int64_t routeList = 0, routeCount = 0, modList = 0, modCount = 0;
};
// Whether the program has a route from source to destination (destinations 100..199 step 8 per index,
// 200..299 step 5), with its amount x 127 rounded. Fixed sources (0-8): 1 when found, else 0. Modulator
// sources (9 "enve", 10 "LFO", 11 "rand", 12 "ramp"): the offset of the routed modulator, else 0. A route
// of amount 0 never matches; amount holds the last route read.
int64_t FindUnityModRoute(const ByteBuffer& program, int32_t type, int32_t source, int32_t destination,
                          int32_t& amount, int32_t index, UnityRouteCache& cache);

}  // namespace velunor::soft
