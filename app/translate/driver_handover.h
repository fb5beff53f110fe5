// Grouped hand-over of zones (drivers whose zones carry dimensions beyond key and velocity) and the
// coarse/fine tuning of a Roland sample record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

class Asker;

// Targets that take each zone as an object: every zone handed over, one object returned. Others: release
// trigger zones left out (except 303), zones grouped by their dimension settings, one object per group
// named object name + " " + the dimension text. True when the output object took an object.
bool HandOverZones(Asker& asker, OutputObject& out, const std::string& destFolder,
                   const std::string& folderName, const std::string& objectName,
                   std::vector<CKontaktStruct>& zones, int32_t targetType, int32_t objectIndex,
                   int32_t lastObjectIndex, const std::string& prefix, const std::string& suffix,
                   bool kontaktMultis, bool motifMultis, const std::string& statusLine);

// Coarse and fine tune of cents + (key - rootKey) x 100 (coarse -48..48, fine moved into -50..50), stored
// at recordOffset + 5 and + 6 as bytes. The key byte lies at (u32 BE at byte 72 of the sample-parameter
// image) + sampleIndex x 48 + 61.
void ComputeCoarseFineTune(const ByteBuffer& sampleParams, int32_t sampleIndex, ByteBuffer& record,
                           int64_t recordOffset, int32_t rootKey, int32_t cents);
// The arithmetic of the step: coarse and fine for a total in cents.
void CoarseFineOfCents(int32_t cents, int32_t& coarse, int32_t& fine);

}  // namespace velunor
