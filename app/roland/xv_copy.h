// Copying an XV-5080 performance or patch from one .svd into another. When the two files lie in different
// folders, the user samples a patch plays through its key table come along: their partial and sample
// entries are appended to the destination's Sample/Smpl_prm.svp, their files copied into its Sample folder
// under their new numbers, and every reference renumbered. A performance brings its record alone.
//
// The record replaced is the one the user picks from the destination's list (setting
// RolandShowObjDestinationDialog, default 1; the list starts on the first "INIT PERFORM" or "INIT PATCH"
// record), or, with the setting 0, that first free record; without a free record the user is always asked.
// A used record is never replaced without the user choosing it. Every file is replaced atomically; the
// sample-parameter file gets its finishing pass.
#pragma once

#include <cstdint>
#include <string>

namespace velunor::roland {

// kind: 61 performance or 62 patch; recordOffset: the record's byte offset in the source. 2 copied, 1 when
// nothing was changed (cancelled, or a bad offset).
int32_t CopyXVObject(const std::string& sourceSvd, const std::string& destSvd, int32_t kind, int64_t recordOffset);

}  // namespace velunor::roland
