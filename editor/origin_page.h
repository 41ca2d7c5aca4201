#pragma once
// The origin page that viewing, editing and deleting origin lines share: the
// open echo's origin lines behind the letters A to J, ten to a page, under a
// title bar that names the echo.

#include <string_view>

#include "editor/editor.h"
#include "editor/pager.h"

/// The title bar `caption` followed by the open echo's area name and ".",
/// and the work area cleared.
void origin_title(Editor& e, const char* caption);

/// The origin page of the open echo with the prompt that follows "Press (A-"
/// and the last letter, or, when `letters_choose` is false, the whole prompt.
/// The page refers to the open echo's lines, which must outlive it.
LetteredPage origin_page(Editor& e, bool letters_choose, std::string_view prompt);
