#pragma once

#include <string_view>

// The FidoNet address check of the origin and from fields.

namespace checker {

// True when address, read as runs of ":", "/" and "." between its parts, reads zone ":" net
// "/" node with an optional "." point, each part a number text (values not range-checked;
// delimiters before the zone and whatever follows the point are not looked at). A double
// quote is an ordinary character, which no number holds. Any thread may call it.
bool IsFidoAddress(std::string_view address);

}  // namespace checker
