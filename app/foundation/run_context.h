// What a lower-layer entry point that talks to the user is handed by the run above it: where to put its
// questions and where its progress goes.
#pragma once

#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

struct RunContext {
  Asker& asker;
  StatusSink& status;
};

}  // namespace velunor
