// What the stand-in's handles point at; only the stand-in looks inside them.
#pragma once

#include "platform.h"

struct HDC__ {
    const char* name;
    bool deletable;  // a live memory DC
    HGDIOBJ selected;
};
struct HGDIOBJ__ {
    const char* name;
};
