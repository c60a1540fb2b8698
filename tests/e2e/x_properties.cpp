/*
 * Asks the X server for a window's atom-list property and turns each atom into its name, leaving
 * the list empty if the property is missing.
 */
#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

std::vector<std::string> AtomListProperty(XDisplay* display, unsigned long window,
                                          const std::string& property) {
    std::vector<std::string> names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // True looks the name up without creating it; None means no window can have the property.
    const Atom name = XInternAtom(display, property.c_str(), True);
    if (name == None ||
        XGetWindowProperty(display, window, name, 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &left, &data) != Success) {
        return names;
    }
    // A missing property still reads as Success, but with type None, so it stops here.
    if (type == XA_ATOM && format == 32 && data != nullptr) {
        // Format 32 comes as longs, whatever their size.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* text = XGetAtomName(display, atoms[i]);
            if (text == nullptr) continue;
            names.push_back(text);
            XFree(text);
        }
    }
    if (data != nullptr) XFree(data);
    return names;
}
