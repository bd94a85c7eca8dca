#include "screencentring.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#ifdef KALVERO_X11
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>
#endif

namespace {

// Placements in a row that may fail to centre the window before it is left
// where the window manager keeps putting it.
constexpr int placementLimit = 6;

#ifdef KALVERO_X11

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template<typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return { reply, &std::free };
}

xcb_atom_t frameExtentsAtom()
{
    static const xcb_atom_t atom = [] {
        constexpr char name[] = "_NET_FRAME_EXTENTS";
        xcb_connection_t *c = connection();
        const auto reply = owned(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return atom;
}

// The sides of the frame as the window manager announces them on the window.
std::optional<QMargins> announcedSides(xcb_connection_t *c, xcb_window_t window)
{
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, frameExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

QPoint placeOnScreen(xcb_connection_t *c, xcb_window_t window, xcb_window_t root)
{
    const auto reply = owned(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

// The outermost window that holds the window: the frame a window manager has
// put it in, or the window itself where none has.
QRect outermost(xcb_connection_t *c, xcb_window_t window, xcb_window_t root, QRect client)
{
    xcb_window_t outer = window;
    for (;;) {
        const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, outer), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        outer = tree->parent;
    }
    if (outer == window)
        return client;
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, outer), nullptr));
    if (!geometry)
        return client;
    const int border = geometry->border_width;
    return { geometry->x, geometry->y, geometry->width + 2 * border,
             geometry->height + 2 * border };
}

#endif

} // namespace

ScreenCentring::ScreenCentring(QWidget *window)
    : QObject(window)
    , window_(window)
{
    window->installEventFilter(this);
}

ScreenCentring::~ScreenCentring()
{
    if (watchingX_ && stage_ != Stage::Released)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show && stage_ == Stage::Hidden)
            firstShown();
        else if (event->type() == QEvent::Resize && stage_ == Stage::Placing && !watchingX_)
            place(frame());
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentring::firstShown()
{
    stage_ = Stage::Placing;
#ifdef KALVERO_X11
    watchingX_ = QGuiApplication::platformName() == QLatin1String("xcb") && connection();
    if (watchingX_)
        QCoreApplication::instance()->installNativeEventFilter(this);
#endif
    place(frame());
}

bool ScreenCentring::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef KALVERO_X11
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const auto window = xcb_window_t(window_->internalWinId());
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window) {
            mapped_ = true;
            reviewSoon();
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == window)
            mapped_ = false;
        break;
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == window)
            reviewSoon();
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == window)
            reviewSoon();
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (change->window == window && change->atom == frameExtentsAtom())
            reviewSoon();
        break;
    }
    default:
        break;
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

// The review waits until Qt has taken in the events of this round, so that
// Qt's idea of the window's place is the window system's.
void ScreenCentring::reviewSoon()
{
    if (reviewPending_)
        return;
    reviewPending_ = true;
    QMetaObject::invokeMethod(this, &ScreenCentring::review, Qt::QueuedConnection);
}

void ScreenCentring::review()
{
    reviewPending_ = false;
    if (stage_ == Stage::Released || !mapped_)
        return;
    const Frame now = frame();
    if (stage_ == Stage::Standing) {
        if (now.sides == standing_.sides) {
            if (now.outer.topLeft() != standing_.outer.topLeft())
                release();
            return;
        }
        stage_ = Stage::Placing;
        placements_ = 0;
    }
    if (standsCentred(now)) {
        stage_ = Stage::Standing;
        standing_ = now;
    } else if (++placements_ > placementLimit) {
        release();
    } else {
        place(now);
    }
}

void ScreenCentring::release()
{
    stage_ = Stage::Released;
    if (watchingX_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    window_->removeEventFilter(this);
}

ScreenCentring::Frame ScreenCentring::frame() const
{
    const qreal ratio = window_->devicePixelRatioF();
    QRect client(QPoint(),
                 QSize(qRound(window_->width() * ratio), qRound(window_->height() * ratio)));
#ifdef KALVERO_X11
    if (watchingX_) {
        xcb_connection_t *c = connection();
        const auto window = xcb_window_t(window_->internalWinId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        client.moveTopLeft(placeOnScreen(c, window, root));
        if (const std::optional<QMargins> sides = announcedSides(c, window))
            return { client.marginsAdded(*sides), *sides };
        const QRect outer = outermost(c, window, root, client);
        return { outer,
                 { client.left() - outer.left(), client.top() - outer.top(),
                   outer.right() - client.right(), outer.bottom() - client.bottom() } };
    }
#endif
    const QRect frame = window_->frameGeometry();
    const QRect inner = window_->geometry();
    client.moveTopLeft(QPoint(qRound(inner.x() * ratio), qRound(inner.y() * ratio)));
    const QMargins sides(qRound((inner.left() - frame.left()) * ratio),
                         qRound((inner.top() - frame.top()) * ratio),
                         qRound((frame.right() - inner.right()) * ratio),
                         qRound((frame.bottom() - inner.bottom()) * ratio));
    return { client.marginsAdded(sides), sides };
}

// Where the window stands with its frame centred on the screen, as near as its
// logical pixels allow: its top-left corner in logical pixels.
QPoint ScreenCentring::centredPlace(const Frame &frame) const
{
    const qreal ratio = window_->devicePixelRatioF();
    const QRect screen = window_->screen()->geometry();
    const QSize outer = frame.outer.size();
    const qreal x = screen.x() * ratio + (screen.width() * ratio - outer.width()) / 2.0;
    const qreal y = screen.y() * ratio + (screen.height() * ratio - outer.height()) / 2.0;
    return { qRound((x + frame.sides.left()) / ratio), qRound((y + frame.sides.top()) / ratio) };
}

bool ScreenCentring::standsCentred(const Frame &frame) const
{
    const qreal ratio = window_->devicePixelRatioF();
    const QPoint place = centredPlace(frame);
    return frame.outer.topLeft() + QPoint(frame.sides.left(), frame.sides.top())
        == QPoint(qRound(place.x() * ratio), qRound(place.y() * ratio));
}

void ScreenCentring::place(const Frame &frame)
{
    // move() places the frame that Qt knows of; where Qt knows the frame late
    // or not at all, that difference is made up here.
    const QPoint known = window_->geometry().topLeft() - window_->frameGeometry().topLeft();
    window_->move(centredPlace(frame) - known);
}
