/*
 * Holds the one ExplorerState, built at the first call and shared by callers.
 */
#include "ui/explorer_globals.h"

namespace velunor {

ExplorerState& ExplorerGlobals() {
  static ExplorerState state;
  return state;
}

}  // namespace velunor
