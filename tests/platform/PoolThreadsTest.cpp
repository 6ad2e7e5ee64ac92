// A pool's threads made up front: later tasks, however many at once, start
// no thread of their own.
#include "platform/PoolThreads.h"

#include <QDir>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

qsizetype threadsOfProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

TEST(PoolThreads, AllThreadsAreMadeAtOnceAndServeTheNextTasks)
{
    for (const int busyBefore : {0, 2}) {
        SCOPED_TRACE(busyBefore);
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        QSemaphore busy;
        for (int i = 0; i < busyBefore; ++i)
            pool.start([&busy] { busy.acquire(); });
        const qsizetype before = threadsOfProcess();
        startPoolThreads(&pool);
        EXPECT_EQ(threadsOfProcess(), before + 3 - busyBefore);
        busy.release(busyBefore);

        QSemaphore hold;
        for (int i = 0; i < 3; ++i)
            pool.start([&hold] { hold.acquire(); });
        EXPECT_EQ(threadsOfProcess(), before + 3 - busyBefore) << "a task started a thread";
        hold.release(3);
        pool.waitForDone();
    }
}
