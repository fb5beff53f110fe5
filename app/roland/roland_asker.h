// The asker of the Roland entry points kept with their old signatures, for callers that do not hand an
// asker of their own yet: each question goes to the prompter in force at the moment it is asked, as the
// module's own prompts did. Code that has an asker passes it instead.
#pragma once

#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor::roland {

class PrompterInForceAsker final : public Asker {
 public:
  Reply Put(const Question& q) override { return PrompterAsker(CurrentPrompter()).Put(q); }
};

// One for the whole program: it holds nothing.
inline Asker& PrompterInForce() {
  static PrompterInForceAsker asker;
  return asker;
}

}  // namespace velunor::roland
