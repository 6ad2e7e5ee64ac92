#include "platform/PoolThreads.h"

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

void startPoolThreads(QThreadPool* pool)
{
    // Each task holds its thread until all are made, so none is reused.
    const auto made = std::make_shared<QSemaphore>();
    const int count = pool->maxThreadCount();
    for (int i = 0; i < count; ++i)
        pool->start([made] { made->acquire(); });
    made->release(count);
}
