#include "screencentring.h"

#include "screenscale.h"
#include "x11window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Placements in a row, in a frame of the same sides, that may fail to centre
// the window before it is left where the window manager keeps putting it. A
// frame with other sides starts the count anew: while a window manager builds
// a frame, its frame window may stand and measure otherwise for a moment.
constexpr int placementLimit = 6;

// Qt scales what stands on a monitor from the monitor's top-left corner,
// which has the same coordinates in logical and in screen pixels.
QPoint inScreenPixels(QPoint logical, const QScreen *screen)
{
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    return origin
        + QPoint(qRound((logical.x() - origin.x()) * ratio),
                 qRound((logical.y() - origin.y()) * ratio));
}

QPoint inLogicalPixels(QPoint pixels, const QScreen *screen)
{
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    return origin
        + QPoint(qRound((pixels.x() - origin.x()) / ratio),
                 qRound((pixels.y() - origin.y()) / ratio));
}

QRect inScreenPixels(const QRect &logical, const QScreen *screen)
{
    const qreal ratio = screen->devicePixelRatio();
    return { inScreenPixels(logical.topLeft(), screen),
             QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)) };
}

// The top-left corner of a frame of a size at a place, moved as little as
// puts the frame inside an area, or its top-left corner where it is larger.
QPoint keptInside(QPoint corner, QSize outer, const QRect &area)
{
    return { std::max(area.left(), std::min(corner.x(), area.right() + 1 - outer.width())),
             std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - outer.height())) };
}

} // namespace

ScreenCentring::ScreenCentring(QWidget *window, Fit fit)
    : QObject(window)
    , window_(window)
    , fit_(std::move(fit))
{
    window->installEventFilter(this);
    if (QWindow *handle = window->windowHandle()) {
        watchDensity(handle->screen());
        connect(handle, &QWindow::screenChanged, this, &ScreenCentring::watchDensity);
        // A screen of another scale is a change of density to the window,
        // looked at after the news that moved the window there.
        connect(handle, &QWindow::screenChanged, this,
                [this, scale = ScreenScale::of(handle->screen()).design](QScreen *screen) mutable {
                    const double now = ScreenScale::of(screen).design;
                    if (now == scale)
                        return;
                    scale = now;
                    QMetaObject::invokeMethod(this, &ScreenCentring::densityChanged,
                                              Qt::QueuedConnection);
                });
    }
}

void ScreenCentring::watchDensity(QScreen *screen)
{
    disconnect(densityWatch_);
    if (screen)
        densityWatch_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                                &ScreenCentring::densityChanged);
}

// The window fits itself to the new density; where the program places it, it
// is centred again, else the middle of its frame stays where it was.
void ScreenCentring::densityChanged()
{
    if (stage_ == Stage::Hidden)
        return;
    const Frame before = frame();
    const Frame now = fitted(before);
    if (stage_ == Stage::Released && now.outer.size() == before.outer.size())
        return;
    if (stage_ != Stage::Released) {
        stage_ = Stage::Placing;
        placements_ = 0;
        place(now);
        return;
    }
    // Kept on the monitor that holds it.
    const QSize outer = now.outer.size();
    const QRect free = freeArea(window_->screen());
    const QPoint corner = before.outer.topLeft()
        + QPoint((before.outer.width() - outer.width()) / 2,
                 (before.outer.height() - outer.height()) / 2);
    moveClient(keptInside(corner, outer, free) + QPoint(now.sides.left(), now.sides.top()));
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
            place(fitted(frame()));
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentring::firstShown()
{
    stage_ = Stage::Placing;
    watchingX_ = X11Window::available();
    if (watchingX_)
        QCoreApplication::instance()->installNativeEventFilter(this);
    place(fitted(frame()));
}

bool ScreenCentring::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType == "xcb_generic_event_t"
        && X11Window::tellsOfFrame(message, window_, frameWindow_, mapped_))
        reviewSoon_.request();
    return false;
}

void ScreenCentring::review()
{
    if (stage_ == Stage::Released || !mapped_)
        return;
    Frame now = frame();
    if (stage_ == Stage::Standing) {
        // Held as it was, the window stays where it stands; a move is the
        // user's or the window manager's, unless it is to where the program
        // last asked for, on news older than that of the frame it now has.
        const bool moved = now.outer.topLeft() != standing_.outer.topLeft();
        if (now.sides == standing_.sides && now.holder == standing_.holder
            && (!moved || clientOf(now) != asked_)) {
            if (moved)
                release();
            return;
        }
        stage_ = Stage::Placing;
        placements_ = 0;
    }
    now = fitted(now);
    if (clientOf(now) == centredPlace(now)) {
        stage_ = Stage::Standing;
        standing_ = now;
        return;
    }
    if (now.sides != placedIn_) {
        placedIn_ = now.sides;
        placements_ = 0;
    }
    if (++placements_ > placementLimit)
        release();
    else
        place(now);
}

void ScreenCentring::release()
{
    stage_ = Stage::Released;
    if (watchingX_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    window_->removeEventFilter(this);
}

// A window stands on the primary monitor, a dialog on the monitor that holds
// the middle of its window.
QScreen *ScreenCentring::monitor() const
{
    if (const QWidget *parent = window_->parentWidget()) {
        const QWidget *owner = parent->window();
        if (QScreen *screen = QGuiApplication::screenAt(owner->frameGeometry().center()))
            return screen;
        return owner->screen();
    }
    return QGuiApplication::primaryScreen();
}

ScreenCentring::Frame ScreenCentring::frame() const
{
    const qreal ratio = window_->devicePixelRatioF();
    QRect client(QPoint(),
                 QSize(qRound(window_->width() * ratio), qRound(window_->height() * ratio)));
    QMargins sides;
    std::uint32_t holder = 0;
    if (watchingX_) {
        const X11Window::Framing framing = X11Window::framing(window_, client.size());
        frameWindow_ = holder = framing.frameWindow;
        client.moveTopLeft(framing.client);
        sides = framing.sides;
    } else {
        const QRect frame = window_->frameGeometry();
        const QRect inner = window_->geometry();
        client.moveTopLeft(inScreenPixels(inner.topLeft(), window_->screen()));
        sides = QMargins(qRound((inner.left() - frame.left()) * ratio),
                         qRound((inner.top() - frame.top()) * ratio),
                         qRound((frame.right() - inner.right()) * ratio),
                         qRound((frame.bottom() - inner.bottom()) * ratio));
    }
    return { client.marginsAdded(sides), sides, holder };
}

QPoint ScreenCentring::clientOf(const Frame &frame)
{
    return frame.outer.topLeft() + QPoint(frame.sides.left(), frame.sides.top());
}

// Where the window's client area stands with its frame centred on its
// monitor, within the monitor's free area: its top-left corner, in screen
// pixels.
QPoint ScreenCentring::centredPlace(const Frame &frame) const
{
    const QScreen *screen = monitor();
    const QRect whole = inScreenPixels(screen->geometry(), screen);
    const QRect free = freeArea(screen);
    const QSize outer = frame.outer.size();
    const int x = whole.x() + (whole.width() - outer.width()) / 2;
    const int y = whole.y() + (whole.height() - outer.height()) / 2;
    const QPoint corner = keptInside(QPoint(x, y), outer, free);
    return corner + QPoint(frame.sides.left(), frame.sides.top());
}

// The window's frame once the window has fitted itself into the room that
// its monitor's free area leaves it inside the frame.
ScreenCentring::Frame ScreenCentring::fitted(const Frame &frame) const
{
    if (!fit_)
        return frame;
    const QRect free = freeArea(monitor());
    const qreal ratio = window_->devicePixelRatioF();
    const QSize before = window_->size();
    const QMargins &sides = frame.sides;
    fit_(QSize(int(std::floor((free.width() - sides.left() - sides.right()) / ratio)),
               int(std::floor((free.height() - sides.top() - sides.bottom()) / ratio))));
    if (window_->size() == before)
        return frame;
    // The frame keeps its sides around the new size; the window manager may
    // not have drawn it anew yet.
    const QSize size(qRound(window_->width() * ratio), qRound(window_->height() * ratio));
    return { QRect(frame.outer.marginsRemoved(sides).topLeft(), size).marginsAdded(sides), sides,
             frame.holder };
}

// What panels and task bars leave of a monitor, in screen pixels.
QRect ScreenCentring::freeArea(const QScreen *screen)
{
    return inScreenPixels(screen->availableGeometry(), screen);
}

void ScreenCentring::place(const Frame &frame)
{
    moveClient(centredPlace(frame));
}

// Moves the window's client area to a place on the screen, in screen pixels.
void ScreenCentring::moveClient(QPoint target)
{
    asked_ = target;
    if (mapped_) {
        X11Window::moveClient(window_, target);
        return;
    }
    // move() places the frame that Qt knows of; where Qt knows the frame late
    // or not at all, that difference is made up here.
    const QPoint known = window_->geometry().topLeft() - window_->frameGeometry().topLeft();
    window_->move(inLogicalPixels(target, monitor()) - known);
}
