// A recorded demo of vantrel for a machine without a desktop: a private Xvfb
// with a colourful picture on it, the real vantrel.exe under Wine, a scripted
// pointer, button and key, the screen grabbed about 15 times a second, and an
// animated GIF made from the grabs by ImageMagick and gifsicle (demo_gif.h).
//
//   demo_recorder --exe vantrel.exe --dir WORKDIR --out demo.gif [--size WxH] [--scale PERCENT]
//
// WORKDIR keeps the Wine prefix from one recording to the next, and this
// recording's logs; the grabbed frames last only until the GIF is made.
#pragma once

#include <string>
#include <vector>

// The options, their defaults and limits (kDemoOptions, kDemoSizeDefaultWidth,
// kDemoScaleHighest and the others), made from demo_options.env, which
// scripts/run reads too, and which says why each is what it is.
#include "demo_frames.h"
#include "demo_options.h"

struct DemoSettings {
    std::string exePath;  // vantrel.exe
    std::string dir;      // the session, its logs and the grabbed frames
    int width = kDemoSizeDefaultWidth;  // the virtual screen's
    int height = kDemoSizeDefaultHeight;
    int gifPercent = kDemoScaleDefault;  // of the screen's width and height
};

int GifWidth(const DemoSettings& settings);
int GifHeight(const DemoSettings& settings);

// Told a few words at the start of every stage.
using ProgressReport = void (*)(const std::string& stage);

// Runs the whole show; a signal that StopAtSignals (stopping.h) notes cuts
// it short at its next step. The first frame is the desktop before vantrel starts,
// then come the grabs while its window is up, and the last frame is the
// desktop it left, held a moment. On failure the list is empty, error says
// why, and nothing is left running and no frame on disk.
std::vector<GrabbedFrame> RecordDemo(const DemoSettings& settings, ProgressReport progress,
                                     std::string& error);

