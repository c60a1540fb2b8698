// The recording's frames: the grabs on disk that become the GIF, and what is
// drawn to make them.
#pragma once

#include <chrono>
#include <string>

#include "picture.h"

// One grab on disk, scaled to the GIF's size with the pointer drawn in, and
// when it was taken, counted from the first grab of the window.
struct GrabbedFrame {
    std::string path;
    std::chrono::milliseconds at{0};
    // How long the GIF shows it, if not until the next grab.
    std::chrono::milliseconds held{0};
    // The desktop, and any frame that one GIF palette holds exactly: its
    // colours are kept as they are. The swarm's are not.
    bool keepColors = false;
};

// The demo's desktop (demo_picture.h) as a picture of width x height.
Picture MakeDemoPicture(int width, int height);

// Each pixel the mean of the screen pixels it covers.
Picture ScaleDown(const Picture& picture, int width, int height);

// Draws the mouse pointer with its tip at (x, y). Screen grabs leave the
// pointer out, and a viewer needs to see what moves the swarm; a held button
// fills the arrow yellow.
void DrawPointer(Picture& picture, int x, int y, bool buttonHeld);
