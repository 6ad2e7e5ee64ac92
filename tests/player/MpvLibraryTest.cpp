// libmpv loaded at run time: every function of the real library is found,
// however many threads ask at once, and a library that cannot serve (missing,
// lacking functions, another major version) leaves the engine invalid and the
// player reporting failure, with the reason logged once. A preload's spare
// core goes to the first asking for its options, and never outlives the
// library; a warm-up clip plays on a core of its own that is gone afterwards.
#include "RecordingDelegate.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "player/MpvApi.h"
#include "player/MpvEngine.h"
#include "player/ReAVPlayer.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Asks for the functions from several threads at once; the answers.
std::vector<const MpvApi*> askAtOnce(MpvLibrary& library)
{
    std::vector<const MpvApi*> answers(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& answer : answers)
        threads.emplace_back([&library, &answer] { answer = library.api(); });
    for (auto& thread : threads)
        thread.join();
    return answers;
}


} // namespace

TEST(MpvLibrary, FindsEveryFunctionOfTheRealLibraryOnceForAllThreads)
{
    for (const bool preload : {true, false}) {
        SCOPED_TRACE(preload ? "preloaded" : "loaded by the first user");
        MpvLibrary library(MpvLibrary::shared().fileName());
        if (preload)
            library.preload();
        const std::vector<const MpvApi*> answers = askAtOnce(library);
        const MpvApi* api = answers.front();
        ASSERT_NE(api, nullptr) << library.error().constData();
        for (const MpvApi* answer : answers)
            EXPECT_EQ(answer, api);
        EXPECT_TRUE(library.error().isEmpty());

        // No entry of the table is left unfilled.
        static_assert(sizeof(MpvApi) % sizeof(void*) == 0);
        std::array<void*, sizeof(MpvApi) / sizeof(void*)> entries;
        std::memcpy(entries.data(), api, sizeof(MpvApi));
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_NE(entries[i], nullptr) << "entry " << i;
        EXPECT_EQ(api->client_api_version() >> 16, MPV_CLIENT_API_VERSION >> 16);
    }
}

TEST(MpvLibrary, UnusableLibraryFailsTheEngineAndThePlayer)
{
    struct Case {
        const char* what;
        QByteArray fileName;
        QByteArray reason; // in the error and the warning
    };
    const Case cases[] = {
        {"missing", "libvexo-no-such-mpv.so.9", "libvexo-no-such-mpv.so.9"},
        {"without the functions", VEXO_FAKE_MPV_SAME_MAJOR, "mpv_create"},
        {"another major version", VEXO_FAKE_MPV_NEXT_MAJOR,
         "client API " + QByteArray::number((MPV_CLIENT_API_VERSION >> 16) + 1) + ".0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture warnings(LogCapture::warningsWith(QStringLiteral("libmpv")));
        MpvLibrary library(c.fileName);
        library.preload();
        for (const MpvApi* answer : askAtOnce(library))
            EXPECT_EQ(answer, nullptr);
        EXPECT_TRUE(library.error().contains(c.reason)) << library.error().constData();

        MpvEngine engine(MpvEngine::Options{QStringLiteral("null"), &library});
        EXPECT_FALSE(engine.isValid());

        QWidget view;
        view.resize(320, 200);
        RecordingDelegate recorder;
        PlayerOptions options;
        options.engineFactory = [&library] {
            return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null"), &library});
        };
        ReAVPlayer player(&view, options);
        player.setDelegate(&recorder);
        player.setPlayUrl(QStringLiteral("http://127.0.0.1:9/live/index.m3u8"));
        player.play();
        ASSERT_TRUE(waitUntil([&] { return bool(!recorder.states.isEmpty()); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(recorder.states, QList<int>{PlayerStateFailed});

        // Two engines and a player later, the reason was told once.
        ASSERT_EQ(warnings.lines().size(), 1) << warnings.lines().join(" | ").toStdString();
        EXPECT_TRUE(warnings.lines().first().toUtf8().contains(c.reason)) << warnings.lines().first().toStdString();
    }
}

TEST(MpvLibrary, PreloadedCoreGoesToTheFirstAskingForItsOptions)
{
    const MpvOptions options = MpvEngine::engineOptions(QStringLiteral("null"));
    MpvOptions other = options;
    other.append(qMakePair(QByteArray("volume"), QByteArray("50")));
    struct Case {
        const char* what;
        std::function<void(MpvLibrary&)> prepare;
        QList<MpvOptions> asked;
        int made; // cores the library creates in all
    };
    const Case cases[] = {
        // Asked at once: the preload is still loading or making it.
        {"asked while the preload makes it", [&](MpvLibrary& l) { l.preload(options); }, {options}, 1},
        {"asked twice", [&](MpvLibrary& l) { l.preload(options); }, {options, options}, 2},
        {"asked with other options", [&](MpvLibrary& l) { l.preload(options); }, {other}, 2},
        {"released before asked", [&](MpvLibrary& l) { l.preload(options); l.releaseSpare(); }, {options}, 2},
        {"preloaded without one", [](MpvLibrary& l) { l.preload(); }, {options}, 1},
        {"not preloaded", [](MpvLibrary&) {}, {options}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int aliveBefore = MpvLibrary::coresAlive();
        {
            MpvLibrary library(MpvLibrary::shared().fileName());
            c.prepare(library);
            QList<MpvCore> cores;
            QSet<mpv_handle*> handles;
            for (const MpvOptions& asked : c.asked) {
                const MpvCore core = library.makeCore(asked);
                ASSERT_NE(core.mpv, nullptr);
                EXPECT_NE(core.render, nullptr);
                cores.append(core);
                handles.insert(core.mpv);
            }
            EXPECT_EQ(library.coresMade(), c.made);
            EXPECT_EQ(handles.size(), c.asked.size());
            // A spare not taken was destroyed when the other was made.
            EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore + int(c.asked.size()));
            for (MpvCore& core : cores)
                library.destroy(core);
        }
        EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore);
    }
}

TEST(MpvLibrary, WarmUpClipPlaysOnACoreOfItsOwnThatGoesAway)
{
    Q_INIT_RESOURCE(player);
    QFile resource(QStringLiteral(":/player/warm-up.ts"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray clip = resource.readAll();
    const MpvOptions options = MpvEngine::engineOptions(QStringLiteral("null"));
    struct Case {
        const char* what;
        QByteArray clip;
        bool takeSpare;
        bool played;
    };
    const Case cases[] = {
        {"the program's clip", clip, true, true},
        {"the library destroyed while it plays", clip, false, true},
        {"bytes that are no media", QByteArray(4096, 'x'), true, false},
        {"a clip cut short", clip.left(600), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int aliveBefore = MpvLibrary::coresAlive();
        {
            MpvLibrary library(MpvLibrary::shared().fileName());
            library.preload(options, c.clip);
            if (!c.takeSpare)
                continue; // the destructor waits for both threads
            MpvCore spare = library.makeCore(options);
            ASSERT_NE(spare.mpv, nullptr);
            library.waitForWarmUp();
            EXPECT_EQ(library.warmedUp(), c.played);
            // Only the spare was counted as made, and only it is alive now.
            EXPECT_EQ(library.coresMade(), 1);
            EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore + 1);
            library.destroy(spare);
        }
        EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore);
    }
}

TEST(MpvLibrary, UntakenSpareGoesWithTheLibrary)
{
    for (const int lifeMs : {0, 300}) {
        SCOPED_TRACE(lifeMs);
        const int aliveBefore = MpvLibrary::coresAlive();
        {
            MpvLibrary library(MpvLibrary::shared().fileName());
            library.preload(MpvEngine::engineOptions(QStringLiteral("null")));
            QTest::qWait(lifeMs);
        }
        EXPECT_EQ(MpvLibrary::coresAlive(), aliveBefore);
    }
}

TEST(MpvLibrary, SpareAndWarmUpOfAnUnusableLibraryAreNotWaitedFor)
{
    LogCapture warnings(LogCapture::warningsWith(QStringLiteral("libmpv")));
    MpvLibrary library("libvexo-no-such-mpv.so.9");
    library.preload(MpvEngine::engineOptions(QStringLiteral("null")), QByteArray("clip"));
    const MpvCore core = library.makeCore(MpvEngine::engineOptions(QStringLiteral("null")));
    EXPECT_EQ(core.mpv, nullptr);
    library.waitForWarmUp();
    EXPECT_FALSE(library.warmedUp());
    EXPECT_EQ(library.coresMade(), 0);
    EXPECT_EQ(warnings.lines().size(), 1);
}

TEST(MpvLibrary, PreloadMakesTheSharedPoolsThreadsFirst)
{
    // A thread started while the library opens waits for the whole open, so
    // the pool must not need a new one for its next tasks. Run in a process
    // of its own (as ctest does), the pool starts with no thread.
    // The process's threads by id: the library's load thread may still be
    // ending, so only a thread that was not there before counts.
    const auto threads = [] {
        const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(ids.begin(), ids.end());
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    MpvLibrary library(MpvLibrary::shared().fileName());
    library.preload();
    ASSERT_NE(library.api(), nullptr);
    const QSet<QString> before = threads();
    QSemaphore hold;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&hold] { hold.acquire(); });
    EXPECT_TRUE(threads().subtract(before).isEmpty()) << "a task needed a new thread";
    hold.release(pool->maxThreadCount());
    pool->waitForDone();
}

TEST(MpvLibrary, LogLinesNameUrlsWithoutTheirQueries)
{
    const QList<QPair<QByteArray, QByteArray>> cases = {
        {"hls: Opening 'http://127.0.0.1:8080/live/59.ts?token=ab&uid=7' for reading",
         "hls: Opening 'http://127.0.0.1:8080/live/59.ts' for reading"},
        {"Failed to open HTTPS://cms.example/a.m3u8?k=v.", "Failed to open HTTPS://cms.example/a.m3u8"},
        {"tcp: Connection to tcp://127.0.0.1:9?tcp_nodelay=0 failed", "tcp: Connection to tcp://127.0.0.1:9 failed"},
        {"two: http://a/b?c=1 and \"https://d/e#f\" end", "two: http://a/b and \"https://d/e\" end"},
        {"http://a/b?c=http://d/e?f", "http://a/b"},
        {"no address? no://? here", "no address? no:// here"},
        {"://x?y and ?z", "://x?y and ?z"},
        {"", ""},
    };
    for (const auto& [line, logged] : cases)
        EXPECT_EQ(withoutUrlQueries(line), logged) << line.constData();
}
