// Work queued for the main thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

// Runs fn later on the main thread, never inside the caller; nothing runs
// without an application object.
inline void queueOnMain(std::function<void()> fn)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
