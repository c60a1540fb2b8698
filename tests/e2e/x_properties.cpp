#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<std::string> AtomListProperty(XDisplay* display, unsigned long window,
                                          const std::string& property) {
    std::vector<std::string> names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, property.c_str(), True);
    if (name == None ||
        XGetWindowProperty(display, window, name, 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &left, &data) != Success) {
        return names;
    }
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

void WatchTopLevelMaps(XDisplay* display) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

std::vector<TopWindow> MappedTopWindows(XDisplay* display) {
    std::vector<TopWindow> mapped;
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify) continue;
        TopWindow window;
        window.id = event.xmap.window;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) != 0) {
            window.width = attributes.width;
            window.height = attributes.height;
        }
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, event.xmap.window, &hint) != 0) {
            if (hint.res_class != nullptr) window.resourceClass = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        mapped.push_back(window);
    }
    return mapped;
}
