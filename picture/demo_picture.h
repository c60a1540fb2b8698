// The demo's desktop: a desktop at dusk, in a few dozen flat colours, which a
// GIF palette holds, scaled down too, and which a test can compare against.
// The demo recorder puts it on its virtual screen and the web page starts from
// it; it needs nothing but the C++ library.
#pragma once

#include <cstdint>

// Draws the picture into width * height pixels, 0x00RRGGBB, rows top-down.
void DrawDemoPicture(uint32_t* pixels, int width, int height);
