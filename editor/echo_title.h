#pragma once
// The title bar of the screens that work on one echo.

#include <string_view>

#include "editor/console/screen.h"

/// Title bar "Echo area # n. Name of Area is <name>." with the number and the
/// name as values; leaves the work area cleared.
void echo_title(Screen& s, int area_number, std::string_view area_name);
