// What the X screen's own records tell beyond its window list: the
// properties Wine sets from a window's Windows styles, and every window that
// was mapped, however briefly.
#pragma once

#include <string>
#include <vector>

#include "x_screen.h"

// The names of the atoms a window's property of type ATOM holds, for example
// _NET_WM_STATE; empty when the window or the property is not there.
std::vector<std::string> AtomListProperty(XDisplay* display, unsigned long window,
                                          const std::string& property);

// Starts noting the top-level windows mapped from now on: the X server
// queues each map, so none is missed between two looks.
void WatchTopLevelMaps(XDisplay* display);
// The top-level windows mapped since the watch began or the last call, with
// their X class as it is now ("" for one already gone).
std::vector<TopWindow> MappedTopWindows(XDisplay* display);
