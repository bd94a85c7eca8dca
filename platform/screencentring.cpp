#include "screencentring.h"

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
    , onX11_(X11Window::available())
    , lookSoon_(this, [this] { look(); })
{
    window->installEventFilter(this);
    if (!window->testAttribute(Qt::WA_WState_Created))
        step(Seen::Made);
}

ScreenCentring::~ScreenCentring()
{
    if (onX11_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void ScreenCentring::refitted()
{
    step(Seen::Refitted);
}

// The stages of a placement and what moves it from one to the next.
void ScreenCentring::step(Seen seen)
{
    enum class Then { Stay, Place, PlaceAnew, KeepMiddle };
    struct Row
    {
        Stage stage;
        Seen seen;
        Stage next;
        Then then;
    };
    static constexpr Row rows[] = {
        { Stage::Hidden, Seen::Made, Stage::Hidden, Then::PlaceAnew },
        { Stage::Hidden, Seen::Shown, Stage::Placing, Then::PlaceAnew },
        { Stage::Placing, Seen::Resized, Stage::Placing, Then::Place },
        { Stage::Placing, Seen::Refitted, Stage::Placing, Then::PlaceAnew },
        { Stage::Placing, Seen::Centred, Stage::Standing, Then::Stay },
        { Stage::Placing, Seen::Stands, Stage::Placing, Then::Place },
        { Stage::Placing, Seen::NewFrame, Stage::Placing, Then::PlaceAnew },
        { Stage::Placing, Seen::Asked, Stage::Placing, Then::Place },
        { Stage::Placing, Seen::Moved, Stage::Placing, Then::Place },
        { Stage::Standing, Seen::Refitted, Stage::Placing, Then::PlaceAnew },
        { Stage::Standing, Seen::Centred, Stage::Standing, Then::Stay },
        { Stage::Standing, Seen::Stands, Stage::Standing, Then::Stay },
        { Stage::Standing, Seen::NewFrame, Stage::Placing, Then::PlaceAnew },
        { Stage::Standing, Seen::Asked, Stage::Placing, Then::Place },
        { Stage::Standing, Seen::Moved, Stage::Released, Then::Stay },
        { Stage::Released, Seen::Refitted, Stage::Released, Then::KeepMiddle },
    };
    const auto row = std::find_if(std::begin(rows), std::end(rows), [this, seen](const Row &r) {
        return r.stage == stage_ && r.seen == seen;
    });
    if (row == std::end(rows))
        return;
    stage_ = row->next;
    switch (row->then) {
    case Then::Stay:
        return;
    case Then::PlaceAnew:
        tries_ = 0;
        place();
        return;
    case Then::Place:
        if (++tries_ > placementLimit)
            stage_ = Stage::Released;
        else
            place();
        return;
    case Then::KeepMiddle:
        keepMiddle();
        return;
    }
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show && stage_ == Stage::Hidden) {
            if (onX11_) {
                framing_.size = size();
                QCoreApplication::instance()->installNativeEventFilter(this);
            }
            step(Seen::Shown);
        } else if (event->type() == QEvent::Resize && !onX11_) {
            step(Seen::Resized);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ScreenCentring::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType == "xcb_generic_event_t"
        && X11Window::take(message, window_, framing_) == X11Window::News::Told)
        lookSoon();
    return false;
}

// The look waits until Qt has taken in the events of this round, so that
// Qt's idea of the window's screen and size is the window system's.
void ScreenCentring::lookSoon()
{
    if (stage_ != Stage::Released)
        lookSoon_.request();
}

void ScreenCentring::look()
{
    if (!framing_.mapped)
        return;
    const Frame now = frame(size());
    const Seen seen = seenIn(now);
    last_ = now;
    step(seen);
}

ScreenCentring::Seen ScreenCentring::seenIn(const Frame &now) const
{
    if (now.sides != last_.sides || now.holder != last_.holder)
        return Seen::NewFrame;
    const QPoint client = clientOf(now);
    if (client == centredPlace(now))
        return Seen::Centred;
    if (client == clientOf(last_))
        return Seen::Stands;
    return client == asked_ ? Seen::Asked : Seen::Moved;
}

void ScreenCentring::place()
{
    const Frame now = fitted();
    last_ = now;
    moveClient(centredPlace(now));
}

// The window keeps the middle of its frame where the user or the window
// manager put it, inside the monitor's free area.
void ScreenCentring::keepMiddle()
{
    // Where it stands now, at the size it had.
    const QRect before = frame(last_.outer.marginsRemoved(last_.sides).size()).outer;
    const Frame now = fitted();
    const QSize outer = now.outer.size();
    const QPoint corner = before.topLeft()
        + QPoint((before.width() - outer.width()) / 2, (before.height() - outer.height()) / 2);
    last_ = now;
    last_.outer.moveTopLeft(keptInside(corner, outer, freeArea(window_->screen())));
    moveClient(clientOf(last_));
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

// The window's client area, in screen pixels.
QSize ScreenCentring::size() const
{
    const qreal ratio = window_->devicePixelRatioF();
    return { qRound(window_->width() * ratio), qRound(window_->height() * ratio) };
}

// The window's frame with the client area of a size, as it is known: on X11
// from what the window system told once the window is on the screen, else as
// Qt knows it.
ScreenCentring::Frame ScreenCentring::frame(QSize size) const
{
    if (onX11_ && framing_.mapped) {
        const QMargins sides = framing_.sides();
        return { QRect(framing_.client(), size).marginsAdded(sides), sides,
                 framing_.frameWindow() };
    }
    // A window is framed on X11 only once it is mapped.
    if (onX11_)
        return { QRect(inScreenPixels(window_->geometry().topLeft(), monitor()), size), {}, 0 };
    const qreal ratio = window_->devicePixelRatioF();
    const QRect frame = window_->frameGeometry();
    const QRect inner = window_->geometry();
    const QMargins sides(qRound((inner.left() - frame.left()) * ratio),
                         qRound((inner.top() - frame.top()) * ratio),
                         qRound((frame.right() - inner.right()) * ratio),
                         qRound((frame.bottom() - inner.bottom()) * ratio));
    const QPoint client = inScreenPixels(inner.topLeft(), window_->screen());
    return { QRect(client, size).marginsAdded(sides), sides, 0 };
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
// its monitor's free area leaves it inside the frame. The frame keeps its
// sides around the new size: the window manager may not have drawn it anew
// yet.
ScreenCentring::Frame ScreenCentring::fitted()
{
    Frame now = frame(size());
    if (!fit_)
        return now;
    const QRect free = freeArea(monitor());
    const qreal ratio = window_->devicePixelRatioF();
    const QMargins &sides = now.sides;
    fit_(QSize(int(std::floor((free.width() - sides.left() - sides.right()) / ratio)),
               int(std::floor((free.height() - sides.top() - sides.bottom()) / ratio))));
    now.outer.setSize(size().grownBy(sides));
    return now;
}

// What panels and task bars leave of a monitor, in screen pixels.
QRect ScreenCentring::freeArea(const QScreen *screen)
{
    return inScreenPixels(screen->availableGeometry(), screen);
}

// Moves the window's client area to a place on the screen, in screen pixels.
void ScreenCentring::moveClient(QPoint target)
{
    asked_ = target;
    if (framing_.mapped) {
        X11Window::moveClient(window_, target);
        return;
    }
    if (onX11_) {
        // Placed by its client area, which asks nothing of the window
        // system; before the window exists, nothing at all.
        window_->setGeometry(QRect(inLogicalPixels(target, monitor()), window_->size()));
        framing_.inParent = target;
        return;
    }
    // move() places the frame that Qt knows of; where Qt knows the frame late
    // or not at all, that difference is made up here.
    const QPoint known = window_->geometry().topLeft() - window_->frameGeometry().topLeft();
    window_->move(inLogicalPixels(target, monitor()) - known);
}
