#include "common/ui/TaskBar.h"

#include <QWidget>

#if VELODNA_HAVE_XCB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace velodna {

#if VELODNA_HAVE_XCB
namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The two names the hint needs, asked for once per connection.
struct HintAtoms {
    xcb_connection_t* connection = nullptr;
    xcb_intern_atom_cookie_t stateCookie{};
    xcb_intern_atom_cookie_t skipCookie{};
    bool asked = false; // and not yet read
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
};

HintAtoms& hintAtoms()
{
    static HintAtoms atoms;
    return atoms;
}

// Both names are asked for before either answer is read: one round trip to
// the display server instead of two.
void ask(xcb_connection_t* c)
{
    HintAtoms& a = hintAtoms();
    auto intern = [c](const char* name) {
        return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    };
    a = HintAtoms{};
    a.connection = c;
    a.stateCookie = intern("_NET_WM_STATE");
    a.skipCookie = intern("_NET_WM_STATE_SKIP_TASKBAR");
    a.asked = true;
}

// The answers, read once; false when the server lacks either name.
bool answered(xcb_connection_t* c)
{
    HintAtoms& a = hintAtoms();
    if (a.connection != c)
        ask(c);
    if (a.asked) {
        auto read = [c](xcb_intern_atom_cookie_t cookie) -> xcb_atom_t {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
            const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(r);
            return atom;
        };
        a.state = read(a.stateCookie);
        a.skipTaskbar = read(a.skipCookie);
        a.asked = false;
    }
    return a.state != XCB_ATOM_NONE && a.skipTaskbar != XCB_ATOM_NONE;
}

} // namespace
#endif

void prepareTaskBarHint()
{
#if VELODNA_HAVE_XCB
    if (xcb_connection_t* c = x11Connection(); c && hintAtoms().connection != c) {
        ask(c);
        xcb_flush(c);
    }
#endif
}

void keepOutOfTaskBar(QWidget* w)
{
#if VELODNA_HAVE_XCB
    xcb_connection_t* c = x11Connection();
    if (!c || !answered(c))
        return;
    const xcb_atom_t state = hintAtoms().state;
    const xcb_atom_t skipTaskbar = hintAtoms().skipTaskbar;
    const auto window = static_cast<xcb_window_t>(w->winId());
    // Keep the states already set; the window system adds its own to them.
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        atoms.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    if (std::find(atoms.begin(), atoms.end(), skipTaskbar) == atoms.end())
        atoms.push_back(skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
#else
    Q_UNUSED(w);
#endif
}

} // namespace velodna
