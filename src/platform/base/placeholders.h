#pragma once
// Texts with places to fill: "Stage {stage}" and the like, where the data gives the words and the
// code the number.

#include <string>
#include <string_view>

namespace cf {

// Every `key` in `text` replaced by `with` (what `with` brings in is not searched again).
void fillIn(std::string& text, std::string_view key, std::string_view with);

}  // namespace cf
