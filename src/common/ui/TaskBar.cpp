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

void keepOutOfTaskBar(QWidget* w)
{
#if VELODNA_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    // Both names are asked for before either answer is read: one round trip
    // to the display server instead of two.
    auto ask = [c](const char* name) {
        return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    };
    auto answer = [c](xcb_intern_atom_cookie_t cookie) -> xcb_atom_t {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_intern_atom_cookie_t stateCookie = ask("_NET_WM_STATE");
    const xcb_intern_atom_cookie_t skipCookie = ask("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t state = answer(stateCookie);
    const xcb_atom_t skipTaskbar = answer(skipCookie);
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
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
