// Remapping the zones of Reason NN-XT patches: each rule moves every zone whose key range holds its "from"
// key by the difference to its "to" key.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velunor {

class Asker;

// The rule pairs of the rules dialog's text: the from key in decimal digits, a NUL, the to key, a NUL and one
// more character, then the next pair.
std::vector<std::pair<int32_t, int32_t>> ParseRemapRules(const std::string& text);

// files: .sxt paths (emptied on return). rules: the dialog's result text, read and then emptied; when empty
// nothing is done. A changed patch is rewritten through a temporary file; the closing message goes to the
// asker. Returns 2.
int32_t RemapSamples(Asker& asker, std::vector<std::string>& files, std::string& rules);

}  // namespace velunor
