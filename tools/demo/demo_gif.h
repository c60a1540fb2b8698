// The demo's GIF, made from the recording's frames by ImageMagick and gifsicle.
#pragma once

#include <string>
#include <vector>

#include "demo_frames.h"

// Empty when a GIF can be written at gifPath, else why not: the path is tried
// before anything is recorded. Its folder is made if need be.
std::string CheckGifPath(const std::string& gifPath);

// What a GIF file holds, read from the file itself.
struct GifLength {
    size_t images = 0;     // gifsicle folds a frame that changes nothing into the one before
    int centiseconds = 0;  // the delays added up
};

// Turns the frames into a looping GIF at gifPath, replacing whatever was
// there, and removes the frames; written is what the file holds. On failure
// nothing of the GIF is left.
bool MakeGif(const std::vector<GrabbedFrame>& frames, const std::string& gifPath,
             const std::string& logPath, GifLength& written, std::string& error);
