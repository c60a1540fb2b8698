// A recorded demo of vantrel for a machine without a desktop: a private Xvfb
// with a colourful picture on it, the real vantrel.exe under Wine, a scripted
// pointer, button and key, the screen grabbed about 15 times a second, and an
// animated GIF made from the grabs by ImageMagick and gifsicle.
//
//   demo_recorder --exe vantrel.exe --dir WORKDIR --out demo.gif [--size WxH] [--scale PERCENT]
//
// WORKDIR keeps the Wine prefix from one recording to the next, and this
// recording's logs; the grabbed frames last only until the GIF is made.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The options' defaults and limits (kDefaultDemoWidth, kSmallestDemoSide,
// kLargestGifPercent and the others), made from demo_options.env, which
// scripts/run reads too, and which says why each is what it is.
#include "demo_options.h"
#include "picture.h"

struct DemoSettings {
    std::string exePath;  // vantrel.exe
    std::string dir;      // the session, its logs and the grabbed frames
    int width = kDefaultDemoWidth;    // the virtual screen's
    int height = kDefaultDemoHeight;
    int gifPercent = kDefaultGifPercent;  // of the screen's width and height
};

int GifWidth(const DemoSettings& settings);
int GifHeight(const DemoSettings& settings);

// Told a few words at the start of every stage.
using ProgressReport = void (*)(const std::string& stage);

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

// A desktop at dusk, in a few dozen flat colours: a GIF palette holds them,
// scaled down too, and a test can compare against it.
Picture MakeDemoPicture(int width, int height);

// Each pixel the mean of the screen pixels it covers.
Picture ScaleDown(const Picture& picture, int width, int height);

// Draws the mouse pointer with its tip at (x, y). Screen grabs leave the
// pointer out, and a viewer needs to see what moves the swarm; a held button
// fills the arrow yellow.
void DrawPointer(Picture& picture, int x, int y, bool buttonHeld);

// Runs the whole show; a signal that StopAtSignals (stopping.h) notes cuts
// it short at its next step. The first frame is the desktop before vantrel starts,
// then come the grabs while its window is up, and the last frame is the
// desktop it left, held a moment. On failure the list is empty, error says
// why, and nothing is left running and no frame on disk.
std::vector<GrabbedFrame> RecordDemo(const DemoSettings& settings, ProgressReport progress,
                                     std::string& error);

// Empty when a GIF can be written at gifPath, else why not: the path is tried
// before anything is recorded. Its folder is made if need be.
std::string CheckGifPath(const std::string& gifPath);

// Turns the frames into a looping GIF at gifPath, replacing whatever was
// there, and removes the frames; on failure nothing of the GIF is left.
bool MakeGif(const std::vector<GrabbedFrame>& frames, const std::string& gifPath,
             const std::string& logPath, std::string& error);
