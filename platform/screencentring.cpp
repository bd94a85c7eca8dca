#include "screencentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>

#ifdef KALVERO_X11
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace {

constexpr int frameWatchInterval = 10;
constexpr qint64 frameWatchLimit = 5000;

// The frame the window manager has put around the window, as it announces it
// on the window itself. Qt reads that announcement only when the window is
// configured, so it may learn of the frame late or, when the announcement
// comes last, not at all.
QMargins announcedFrame(const QWidget *window)
{
#ifdef KALVERO_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle())
        return {};
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t *connection = x11->connection();
    const auto freed = [](void *reply) { std::free(reply); };
    static const xcb_atom_t frameExtents = [&] {
        constexpr char name[] = "_NET_FRAME_EXTENTS";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(freed)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                                  nullptr),
            freed);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    const std::unique_ptr<xcb_get_property_reply_t, decltype(freed)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window->winId()),
                                                frameExtents, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        freed);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return {};
    const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return { int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]) };
#else
    Q_UNUSED(window);
    return {};
#endif
}

} // namespace

ScreenCentring::ScreenCentring(QWidget *window)
    : QObject(window)
    , window_(window)
{
    window->installEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            if (!sinceShown_.isValid()) {
                sinceShown_.start();
                frameWatch_.start(frameWatchInterval, this);
            }
            centre(frameMargins());
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (frameWatch_.isActive())
                centreIfNeeded();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentring::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != frameWatch_.timerId())
        return QObject::timerEvent(event);
    const QMargins margins = frameMargins();
    const bool settled = !margins.isNull() && centred(margins);
    if (!settled)
        centre(margins);
    if (settled || sinceShown_.hasExpired(frameWatchLimit))
        frameWatch_.stop();
}

QMargins ScreenCentring::knownMargins() const
{
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    return { client.left() - frame.left(), client.top() - frame.top(),
             frame.right() - client.right(), frame.bottom() - client.bottom() };
}

QMargins ScreenCentring::frameMargins() const
{
    const QMargins announced = announcedFrame(window_);
    return announced.isNull() ? knownMargins() : announced;
}

QPoint ScreenCentring::centredFrame(const QMargins &margins) const
{
    const QRect screen = window_->screen()->geometry();
    const QSize frame = window_->size().grownBy(margins);
    return { screen.x() + (screen.width() - frame.width()) / 2,
             screen.y() + (screen.height() - frame.height()) / 2 };
}

bool ScreenCentring::centred(const QMargins &margins) const
{
    return window_->geometry().topLeft() - QPoint(margins.left(), margins.top())
        == centredFrame(margins);
}

void ScreenCentring::centreIfNeeded()
{
    const QMargins margins = frameMargins();
    if (!centred(margins))
        centre(margins);
}

void ScreenCentring::centre(const QMargins &margins)
{
    // move() places the window where the frame Qt knows of would put it, so
    // where Qt knows the frame late or wrongly, the difference is made up.
    const QMargins known = knownMargins();
    window_->move(centredFrame(margins)
                  + QPoint(margins.left() - known.left(), margins.top() - known.top()));
}
