// The one boundary between the plain C exports and the C++ code behind them: nothing thrown inside may
// cross into the caller, so every export runs its body through Guarded and returns its failure value when
// anything escapes (in practice only an allocation failure).
#pragma once

#include <utility>

#include "durnix/durnix.h"

namespace durnix {

template <typename R, typename F>
R Guarded(R failure, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void GuardedVoid(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace durnix
