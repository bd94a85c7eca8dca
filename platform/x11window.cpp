#include "x11window.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>

#ifdef KALVERO_X11
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace X11Window {

#ifdef KALVERO_X11

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template<typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return { reply, &std::free };
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_atom_t frameExtentsAtom()
{
    static const xcb_atom_t frameExtents = atom("_NET_FRAME_EXTENTS");
    return frameExtents;
}

xcb_window_t idOf(const QWidget *window)
{
    return xcb_window_t(window->internalWinId());
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// The Motif window manager hints: which functions the window manager offers
// and which parts of the frame it draws.
struct MotifHints
{
    enum : std::uint32_t { functionsGiven = 1u << 0, decorationsGiven = 1u << 1 };
    enum : std::uint32_t { move = 1u << 2, minimise = 1u << 3, close = 1u << 5 };
    enum : std::uint32_t {
        border = 1u << 1,
        title = 1u << 3,
        menu = 1u << 4,
        minimiseButton = 1u << 5
    };

    std::uint32_t flags;
    std::uint32_t functions;
    std::uint32_t decorations;
    std::int32_t inputMode;
    std::uint32_t status;
};

} // namespace

bool available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && connection();
}

void announceFixedFrame(QWidget *window)
{
    if (!available())
        return;
    // Qt offers resizing to every window with a title; this one has a fixed
    // size.
    const MotifHints hints { MotifHints::functionsGiven | MotifHints::decorationsGiven,
                             MotifHints::move | MotifHints::minimise | MotifHints::close,
                             MotifHints::border | MotifHints::title | MotifHints::menu
                                 | MotifHints::minimiseButton,
                             0, 0 };
    const xcb_atom_t name = atom("_MOTIF_WM_HINTS");
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, idOf(window), name, name, 32, 5,
                        &hints);
}

void keepOffTaskbars(QWidget *window)
{
    if (!available())
        return;
    // Before a window is mapped it states its own _NET_WM_STATE; Qt adds its
    // own states to those it finds there when it shows the window.
    const xcb_atom_t states[]
        = { atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER") };
    xcb_change_property(connection(), XCB_PROP_MODE_APPEND, idOf(window), atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
}

bool tellsOfFrame(const void *message, const QWidget *window, std::uint32_t frameWindow,
                  bool &mapped)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const xcb_window_t id = idOf(window);
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (static_cast<const xcb_map_notify_event_t *>(message)->window != id)
            return false;
        mapped = true;
        return true;
    case XCB_UNMAP_NOTIFY:
        if (static_cast<const xcb_unmap_notify_event_t *>(message)->window == id)
            mapped = false;
        return false;
    case XCB_REPARENT_NOTIFY:
        return static_cast<const xcb_reparent_notify_event_t *>(message)->window == id;
    case XCB_CONFIGURE_NOTIFY: {
        const xcb_window_t changed
            = static_cast<const xcb_configure_notify_event_t *>(message)->window;
        return changed == id || (frameWindow != 0 && changed == frameWindow);
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        return change->window == id && change->atom == frameExtentsAtom();
    }
    default:
        return false;
    }
}

Framing framing(const QWidget *window, QSize size)
{
    xcb_connection_t *c = connection();
    const xcb_window_t id = idOf(window);
    const auto placeAsked = xcb_translate_coordinates(c, id, root(), 0, 0);
    const auto extentsAsked
        = xcb_get_property(c, 0, id, frameExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4);
    Framing found;
    if (const auto place = owned(xcb_translate_coordinates_reply(c, placeAsked, nullptr)))
        found.client = QPoint(place->dst_x, place->dst_y);
    const auto extents = owned(xcb_get_property_reply(c, extentsAsked, nullptr));

    // The outermost window that holds the window, below the root.
    xcb_window_t outer = id;
    for (;;) {
        const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, outer), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        outer = tree->parent;
    }
    // Each side is the wider of the one announced and the one drawn: a frame
    // window may be drawn wider than announced (a window manager that scales
    // its frame but not its announcement), and while the window manager is
    // still building a frame, its window may not hold the window yet.
    QMargins announced;
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
        const auto *sides
            = static_cast<const std::uint32_t *>(xcb_get_property_value(extents.get()));
        announced = { int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]) };
    }
    QMargins drawn;
    if (outer != id) {
        found.frameWindow = outer;
        const std::uint32_t watched = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, outer, XCB_CW_EVENT_MASK, &watched);
        const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, outer), nullptr));
        if (geometry) {
            const int border = geometry->border_width;
            const QRect frame(geometry->x, geometry->y, geometry->width + 2 * border,
                              geometry->height + 2 * border);
            const QRect client(found.client, size);
            drawn = { client.left() - frame.left(), client.top() - frame.top(),
                      frame.right() - client.right(), frame.bottom() - client.bottom() };
        }
    }
    found.sides
        = { std::max(announced.left(), drawn.left()), std::max(announced.top(), drawn.top()),
            std::max(announced.right(), drawn.right()),
            std::max(announced.bottom(), drawn.bottom()) };
    return found;
}

void moveClient(QWidget *window, QPoint place)
{
    // Qt has told the window manager that a place is the client area's
    // (static gravity), as this request is.
    const std::int32_t values[] = { place.x(), place.y() };
    xcb_configure_window(connection(), idOf(window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    xcb_flush(connection());
}

#else

bool available()
{
    return false;
}

void announceFixedFrame(QWidget *) { }

void keepOffTaskbars(QWidget *) { }

bool tellsOfFrame(const void *, const QWidget *, std::uint32_t, bool &)
{
    return false;
}

Framing framing(const QWidget *, QSize)
{
    return {};
}

void moveClient(QWidget *, QPoint) { }

#endif

} // namespace X11Window
