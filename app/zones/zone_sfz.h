// The SFZ region zone: one "<region>" block of an SFZ text instrument becomes a zone.
//
// Opcodes are "name=value" tokens. The block is cut at the next header of another kind ("<group>",
// "<global>", "<master>", "<control>" ...), so opcodes written after such a header belong to the regions
// that follow it: the driver passes the opcodes of the region's current <global>, <master> and <group>
// headers as `inherited`, and the region's own opcodes take precedence over them. The SFZ v2 spellings
// loop_mode, loop_start, loop_end and fil_type are read as loopmode, loopstart, loopend and filtype.
//
// Opcode                     zone field                rule
// loopmode                   OneShot, loops            one_shot, loop_sustain, loop_continuous, no_loop
// offset, end                SS, SE                    SE = end + 1 (SFZ "end" is the last frame played)
// loopstart, loopend         LS, LE
// lokey, hikey, key          LoKey, HiKey              numbers or note names (c4 = 60)
// lovel, hivel               LoVel, HiVel
// pitch_keycenter            RootKey                   number or note name
// transpose, tune            CoarseTune, FineTune      semitones; cents
// pitch_keytrack             KeyTrackAmt, KeyTrack
// volume, pan                Volume (-96..12 dB), Pan  pan x 1.27
// bendup, benddown           BendUp, BendDown
// amp_veltrack               VelAmp                    x 1.27
// filtype, cutoff, resonance Poles/FilterType, Cutoff/FilterEnable, Rez
// fil_veltrack               VelFilter                 cents x 127 / 9600
// A value that cannot be read for its opcode is skipped with a log line; the region is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/zone.h"
#include "model/zone_readers.h"
#include "zones/driver_output.h"

namespace velunor {

struct SfzOpcodes {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// The sample value of a block ("sample=" up to the first sample extension .wav, .ogg, .aif, .aiff or .aifc
// in any case), trimmed and with its extension; "" when there is none.
std::string SfzSampleValue(const std::string& block);
// The sample file that a sample value names, relative to the SFZ folder: either separator, the exact case
// first, then a case-insensitive match of each component. The folder joined with the value when no file
// matches.
std::string ResolveSfzSamplePath(const std::string& sfzFolder, const std::string& value);

// Tokens of a block (the steps of the region reader: "<region>" and the sample value taken out, line breaks
// and tabs made blanks, text after the last value dropped, split at blanks and at "=").
SfzOpcodes TokenizeSfzBlock(std::string block, const std::string& sampleValue);
// The headers before a region: the opcodes in force from <global>, <master> and <group> (group last).
std::string SfzInheritedOpcodes(const std::string& textBeforeRegion);

// One region as a zone. sfzText is not read (kept for the reader's signature).
CKontaktStruct GetKZFromSFZ(const std::string& sfzText, const std::string& sfzFolder, const std::string& block,
                            const WaveMap& waveMap, const std::string& inherited = {});

// The "<region>" blocks of an SFZ text, each trimmed; a text without "<region>" is one block.
std::vector<std::string> SfzRegionBlocks(const std::string& text);

// Calls visit(block, inherited) for each "<region>" block of blocks (SfzRegionBlocks of text), in order,
// with the opcodes of the headers in force before it (SfzInheritedOpcodes).
void ForEachSfzRegion(const std::string& text, const std::vector<std::string>& blocks,
                      const std::function<void(const std::string& block, const std::string& inherited)>& visit);

// The zone reader of SFZ files: a zone for each region whose sample can be read, the samples as the file
// names them (a zone's SampleNum is the row of its sample, rows in the order the regions first name
// them). A region whose sample cannot be read is left out with a log line. Returns the zones added.
int32_t ReadSfzZones(const ZoneSource& source, std::vector<CKontaktStruct>& zones);

}  // namespace velunor
