// A pool's threads made up front: later tasks, however many at once, start
// no thread of their own.
//
// Threads are told apart by their ids, never counted: other threads of the
// process may start or still be ending meanwhile (a joined thread can linger
// in /proc for a moment under load).
#include "platform/PoolThreads.h"

#include <QDir>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

QSet<qint64> threadsOfProcess()
{
    QSet<qint64> ids;
    for (const QString& id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(id.toLongLong());
    return ids;
}

// The ids of the threads that ran the tasks recorded in it.
struct Runners {
    std::mutex mutex;
    QSet<qint64> ids;
    QSemaphore started;

    void record()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ids.insert(qint64(gettid()));
        }
        started.release();
    }
};

} // namespace

TEST(PoolThreads, AllThreadsAreMadeAtOnceAndServeTheNextTasks)
{
    constexpr int Threads = 3;
    for (const int busyBefore : {0, 2}) {
        SCOPED_TRACE(busyBefore);
        QThreadPool pool;
        pool.setMaxThreadCount(Threads);
        // Threads the pool already has, running tasks.
        Runners busy;
        QSemaphore release;
        for (int i = 0; i < busyBefore; ++i)
            pool.start([&busy, &release] {
                busy.record();
                release.acquire();
            });
        ASSERT_TRUE(busy.started.tryAcquire(busyBefore, 30000));

        const QSet<qint64> before = threadsOfProcess();
        startPoolThreads(&pool);
        const QSet<qint64> made = threadsOfProcess();
        release.release(busyBefore);

        // As many tasks as threads, all held at once: each needs a thread of its own.
        Runners held;
        QSemaphore hold;
        for (int i = 0; i < Threads; ++i)
            pool.start([&held, &hold] {
                held.record();
                hold.acquire();
            });
        ASSERT_TRUE(held.started.tryAcquire(Threads, 30000));
        hold.release(Threads);
        pool.waitForDone();

        ASSERT_EQ(held.ids.size(), Threads);
        EXPECT_TRUE(QSet<qint64>(held.ids).subtract(made).isEmpty()) << "a task started a thread";
        EXPECT_EQ(QSet<qint64>(held.ids).intersect(before), busy.ids) << "the pool's other threads were made at once";
    }
}
