#include "x11window.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#ifdef KALVERO_X11
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace X11Window {

QPoint Framing::client() const
{
    QPoint place = inParent;
    for (const Holder &holder : holders)
        place += holder.geometry.topLeft() + QPoint(holder.border, holder.border);
    return place;
}

std::uint32_t Framing::frameWindow() const
{
    return holders.empty() ? 0 : holders.back().id;
}

QMargins Framing::sides() const
{
    if (holders.empty())
        return announced ? extents : QMargins();
    const Holder &frame = holders.back();
    const QRect outer(frame.geometry.topLeft(),
                      frame.geometry.size() + QSize(2 * frame.border, 2 * frame.border));
    const QRect inner(client(), size);
    const QMargins held(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!announced)
        return held;
    if (frame.translucent)
        return extents;
    return { std::max(extents.left(), held.left()), std::max(extents.top(), held.top()),
             std::max(extents.right(), held.right()), std::max(extents.bottom(), held.bottom()) };
}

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

// The names the program uses beside Qt's, asked for all at once.
struct Atoms
{
    xcb_atom_t motifHints;
    xcb_atom_t frameExtents;
    xcb_atom_t state;
    xcb_atom_t skipTaskbar;
    xcb_atom_t skipPager;
};

const Atoms &atoms()
{
    static const Atoms known = [] {
        constexpr const char *names[]
            = { "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" };
        xcb_connection_t *c = connection();
        xcb_intern_atom_cookie_t asked[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            asked[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t found[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const auto reply = owned(xcb_intern_atom_reply(c, asked[i], nullptr));
            found[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        return Atoms { found[0], found[1], found[2], found[3], found[4] };
    }();
    return known;
}

xcb_window_t idOf(const QWidget *window)
{
    return xcb_window_t(window->internalWinId());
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

// The windows that hold a window, from its parent up to the root's child,
// each watched from now on for its own configures. One round trip for each.
// The root is not watched here: the events the program asks of it are Qt's,
// which a mask set here would replace.
std::vector<Holder> holdersFrom(xcb_window_t parent)
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<Holder> holders;
    const std::uint32_t watched = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    while (parent != XCB_WINDOW_NONE && parent != root) {
        // Watched before it is looked at: a change after the look is told.
        xcb_change_window_attributes(c, parent, XCB_CW_EVENT_MASK, &watched);
        const auto geometryAsked = xcb_get_geometry(c, parent);
        const auto treeAsked = xcb_query_tree(c, parent);
        const auto geometry = owned(xcb_get_geometry_reply(c, geometryAsked, nullptr));
        const auto tree = owned(xcb_query_tree_reply(c, treeAsked, nullptr));
        if (!geometry || !tree)
            break;
        if (tree->parent == XCB_WINDOW_NONE)
            break; // the root itself
        holders.push_back({ parent,
                            QRect(geometry->x, geometry->y, geometry->width, geometry->height),
                            geometry->border_width, geometry->depth == 32 });
        if (tree->parent == tree->root)
            break;
        parent = tree->parent;
    }
    return holders;
}

void readExtents(xcb_window_t window, Framing &framing)
{
    xcb_connection_t *c = connection();
    const auto extents = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atoms().frameExtents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    framing.announced
        = extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16;
    if (!framing.announced) {
        framing.extents = {};
        return;
    }
    const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(extents.get()));
    framing.extents = { int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]) };
}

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
    const xcb_atom_t name = atoms().motifHints;
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, idOf(window), name, name, 32, 5,
                        &hints);
}

void keepOffTaskbars(QWidget *window)
{
    if (!available())
        return;
    // Before a window is mapped it states its own _NET_WM_STATE; Qt adds its
    // own states to those it finds there when it shows the window.
    const xcb_atom_t states[] = { atoms().skipTaskbar, atoms().skipPager };
    xcb_change_property(connection(), XCB_PROP_MODE_APPEND, idOf(window), atoms().state,
                        XCB_ATOM_ATOM, 32, 2, states);
}

News take(const void *message, const QWidget *window, Framing &framing)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const xcb_window_t id = idOf(window);
    const auto holding = [&framing](xcb_window_t changed) {
        return std::find_if(framing.holders.begin(), framing.holders.end(),
                            [changed](const Holder &holder) { return holder.id == changed; });
    };
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (static_cast<const xcb_map_notify_event_t *>(message)->window != id)
            return News::None;
        framing.mapped = true;
        return News::Told;
    case XCB_UNMAP_NOTIFY:
        if (static_cast<const xcb_unmap_notify_event_t *>(message)->window == id)
            framing.mapped = false;
        return News::None;
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = static_cast<const xcb_reparent_notify_event_t *>(message);
        if (reparent->window == id) {
            framing.inParent = QPoint(reparent->x, reparent->y);
            framing.holders = holdersFrom(reparent->parent);
            return News::Told;
        }
        const auto holder = holding(reparent->window);
        if (holder == framing.holders.end())
            return News::None;
        // A window that holds the window moved into another: the holders
        // from there up are new.
        const auto kept = std::size_t(holder - framing.holders.begin());
        Holder moved = *holder;
        moved.geometry.moveTopLeft(QPoint(reparent->x, reparent->y));
        framing.holders.resize(kept);
        framing.holders.push_back(moved);
        const std::vector<Holder> above = holdersFrom(reparent->parent);
        framing.holders.insert(framing.holders.end(), above.begin(), above.end());
        return News::Told;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = static_cast<const xcb_configure_notify_event_t *>(message);
        if (configure->window == id) {
            // A window manager tells a framed window where it stands on the
            // screen with a synthetic configure, the server where it stands
            // in its parent with a real one. Qt hands over only the last of
            // the configures of a window that have come in.
            const QPoint place = QPoint(configure->x, configure->y)
                + QPoint(configure->border_width, configure->border_width);
            const bool synthetic = (event->response_type & 0x80) != 0;
            framing.inParent = synthetic ? place - (framing.client() - framing.inParent) : place;
            framing.size = QSize(configure->width, configure->height);
            return News::Told;
        }
        const auto holder = holding(configure->window);
        if (holder == framing.holders.end())
            return News::None;
        holder->geometry = QRect(configure->x, configure->y, configure->width, configure->height);
        holder->border = configure->border_width;
        return News::Told;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        if (change->window != id || change->atom != atoms().frameExtents)
            return News::None;
        if (change->state == XCB_PROPERTY_DELETE) {
            framing.announced = false;
            framing.extents = {};
        } else {
            readExtents(id, framing);
        }
        return News::Told;
    }
    default:
        return News::None;
    }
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

News take(const void *, const QWidget *, Framing &)
{
    return News::None;
}

void moveClient(QWidget *, QPoint) { }

#endif

} // namespace X11Window
