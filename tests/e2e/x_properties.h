// What the X screen's own records tell beyond its window list: the
// properties Wine sets from a window's Windows styles.
#pragma once

#include <string>
#include <vector>

#include "x_screen.h"

// The names of the atoms a window's property of type ATOM holds, for example
// _NET_WM_STATE; empty when the window or the property is not there.
std::vector<std::string> AtomListProperty(XDisplay* display, unsigned long window,
                                          const std::string& property);
