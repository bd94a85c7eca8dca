#pragma once

// A call that waits for the event loop: asked for while an event is being
// handled, it is made once the events already queued have been delivered, and
// however often it is asked for before then, it is made once. It belongs to a
// context object and is dropped with it.

#include <functional>

class QObject;

class QueuedCall
{
public:
    QueuedCall(QObject *context, std::function<void()> call);

    QueuedCall(const QueuedCall &) = delete;
    QueuedCall &operator=(const QueuedCall &) = delete;

    void request();

private:
    QObject *context_;
    std::function<void()> call_;
    bool pending_ = false;
};
