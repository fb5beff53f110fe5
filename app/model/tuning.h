// How a zone's pitch reaches a writer. Zone readers carry every tuning of their source (a keygroup's tune,
// a zone's tune, the sample's own pitch) in the zone's RootKey, CoarseTune and FineTune; every target keeps
// the pitch as a root key and a tuning of its own shape. These routines are the one place where the three
// fields are folded into that shape, so that every target plays a sample at the same pitch.
#pragma once

#include <cstdint>

#include "model/wavfileinfo.h"

namespace velunor {

// The cents a sample must be tuned by when the target keeps it with the root key sampleRoot (the key at
// which it plays untransposed): 100 x (CoarseTune + sampleRoot - RootKey) + FineTune. A target that keeps
// the zone's own root passes RootKey.
int32_t ZoneTuneCents(const CWAVFileInfo& w, int32_t sampleRoot);

// The key that plays the sample untransposed when the whole semitones of the zone's tuning move into the
// root: RootKey - CoarseTune (the fine tune stays as it is).
int32_t ZoneFoldedRoot(const CWAVFileInfo& w);

struct CoarseFine {
  int32_t coarse = 0;  // semitones
  int32_t fine = 0;    // cents, -50..50 unless the coarse part was limited
};

// Splits a tuning in cents: coarse = the whole semitones (toward zero) limited to -coarseLimit..coarseLimit,
// fine = the remainder (with the sign of cents); a fine part beyond +-50 moves one semitone into the coarse
// part (which may so reach coarseLimit + 1).
CoarseFine SplitTuneCents(int32_t cents, int32_t coarseLimit);

}  // namespace velunor
