#pragma once
// The one-line input that reads every value the user types.

#include <string>
#include <string_view>

#include "editor/console/console.h"

/// Starts at the cursor; the caller has set the colour and already printed
/// `initial_text`.  Ends on Enter, or when a key is typed into a full field
/// (that key is lost).  Returns the text exactly as typed.
std::string field_editor(Console& c, std::string_view initial_text, int maximum_length);
