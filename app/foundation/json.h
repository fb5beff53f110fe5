// Text as a JSON string literal, for the dumps that the tools and the model write.
#pragma once

#include <string>
#include <string_view>

namespace velunor {

// The text in double quotes with '"', '\' and the control bytes escaped ("\n", "\r", "\t", else "\u00XX");
// every other byte, UTF-8 sequences included, is copied as it is.
std::string JsonString(std::string_view text);

}  // namespace velunor
