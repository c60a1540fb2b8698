// Compiled in the Windows build only, to fail it when the harness's names for
// vantrel's window are no longer the program's.
#include <cstddef>

#include "shell.h"
#include "vantrel_program.h"

namespace {

template <size_t kNarrow, size_t kWide>
constexpr bool SameName(const char (&narrow)[kNarrow], const wchar_t (&wide)[kWide]) {
    if (kNarrow != kWide) return false;
    for (size_t i = 0; i < kNarrow; ++i) {
        if (static_cast<wchar_t>(narrow[i]) != wide[i]) return false;
    }
    return true;
}

static_assert(SameName(kCoverTitle, kWindowTitle), "the harness looks for another window title");
static_assert(SameName(kCoverClassName, kWindowClassName),
              "the harness knows another window class");

}  // namespace
