/*
 * Folds repeated requests into one queued call by means of a pending flag.
 */
#include "queuedcall.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

QueuedCall::QueuedCall(QObject *context, std::function<void()> call)
    : context_(context)
    , call_(std::move(call))
{ }

void QueuedCall::request()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            // Cleared before the call, so that a request made inside it queues another.
            pending_ = false;
            call_();
        },
        Qt::QueuedConnection);
}
