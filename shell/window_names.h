// The names vantrel's window goes by, its title and its class, written once:
// the program registers and creates the window by them (shell.h, as wide
// strings), the end-to-end harness finds it by them (tools/harness/
// vantrel_program.h, as narrow ones). Plain literals, so that both can take
// them without a conversion and this header needs no platform.
#pragma once

// Macros, not constants: a literal is what both spellings can be made from.
#define VANTREL_WINDOW_TITLE "Hello"         // NOLINT(cppcoreguidelines-macro-usage)
#define VANTREL_WINDOW_CLASS "VantrelClass"  // NOLINT(cppcoreguidelines-macro-usage)
