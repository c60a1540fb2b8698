// What the harness knows of vantrel.exe from the outside: the names its window
// goes by, and how long it may take at the most to come up and to end.
//
// The names are the program's own, from the header its window is made with.
#pragma once

#include <chrono>

#include "../../shell/window_names.h"

inline constexpr char kCoverTitle[] = VANTREL_WINDOW_TITLE;
inline constexpr char kCoverClassName[] = VANTREL_WINDOW_CLASS;
// Wine names a program's X windows' class after its file, so the window can be
// found by what it is, not by the title a test checks.
inline constexpr char kCoverXClass[] = "vantrel.exe";

// Far beyond what a loaded machine needs: a wait that runs out means the
// program is stuck, not slow.
inline constexpr std::chrono::seconds kStartDeadline{60};
inline constexpr std::chrono::seconds kEndDeadline{60};
