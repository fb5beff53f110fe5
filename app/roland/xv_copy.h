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
//
// An object package is one object with everything it uses: 0 the number of performances (0 or 1), 1 of
// patches, 2 of partial entries, 4 of sample entries (16-bit big-endian), 256 the source .svd's path; from
// 512 the performance record (its parts naming the package's patches by position), the patch records (key
// entries naming the package's partials from 1), per partial its 32-byte list entry and 128-byte record
// (sample references by package position), per sample its 32-byte list entry and 48-byte record.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "roland/roland_options.h"

namespace velunor::roland {

// kind: 61 performance or 62 patch; recordOffset: the record's byte offset in the source. 2 copied, 1 when
// nothing was changed (cancelled, or a bad offset).
// The destination record is asked for through asker (options.rolandShowObjDestinationDialog, or no free
// record).
int32_t CopyXVObject(const std::string& sourceSvd, const std::string& destSvd, int32_t kind, int64_t recordOffset,
                     const RolandOptions& options, Asker& asker);

// Packs the performance (with every patch its parts name, each once) or the patch at recordOffset of an
// XV-5080 .svd, with the partials their key tables name and the samples those play.
void BuildXVObjectPackage(const std::string& svdPath, int64_t recordOffset, int32_t kind, ByteBuffer& package);
// Puts a package into the first free performance and patch records of the destination (named "INIT ..."
// or empty), its partials and samples appended to the destination's Sample/Smpl_prm.svp and its sample
// files copied from the Sample folder beside the package's source. 2 done ("DONE!" shown), 1 when the
// destination has no room (nothing changed).
// The messages go to asker.
int32_t ImportXVObjectPackage(const std::string& destSvd, const ByteBuffer& package, Asker& asker);

}  // namespace velunor::roland
