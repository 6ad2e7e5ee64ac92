// What the live screen's benchmarks share: the client's tabs in this process
// with the real player and libmpv (no sound), against vexo-demo-cms running
// as a process of its own on loopback; taps on channel tiles, timed to the
// first picture of the new channel painted; the process's memory and
// descriptors.
#pragma once

#include "DemoCmsProcess.h"
#include "app/AppRoot.h"
#include "app/TabBarViewController.h"
#include "live/LiveViewController.h"
#include "net/PollingManager.h"
#include "platform/Settings.h"
#include "player/MpvEngine.h"
#include "player/PlayerManager.h"
#include "player/VideoSurface.h"
#include "screenkit/LiveLogic.h"
#include "support/Wait.h"
#include "support/ui/UITest.h"
#include "uikit/CollectionView.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <malloc.h>
#include <memory>
#include <optional>

class LiveBench {
public:
    // Starts the demo CMS, the tabs on the live tab, and waits until its first
    // channel plays; false (and said why) otherwise.
    bool start()
    {
        if (!m_cms.start())
            return false;
        openTabs(QStringLiteral("127.0.0.1:%1").arg(m_cms.port()));
        if (!waitUntil([this] { return live() && live()->gridAt(0) && LiveLogic::gridHasData(live()->gridAt(0)); },
                       20000)
            || !waitUntil([this] { return frames() > 0; }, 20000)) {
            std::fprintf(stderr, "the live tab did not start playing\n");
            return false;
        }
        return true;
    }

    // Shows the tabs on the live tab against the CMS at host ("127.0.0.1:port"),
    // without waiting for anything.
    void openTabs(const QString& host)
    {
        qputenv("VEXO_CMS_IN_HOST", host.toUtf8());
        qputenv("VEXO_CMS_OUT_HOST", host.toUtf8());
        setCMSEntranceUrl(Settings::CMSInNetworkEntranceUrl());
        PlayerOptions player;
        player.engineFactory = [] { return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")}); };
        PlayerManager::manager().setDefaultOptions(player);

        m_window = std::make_unique<Window>();
        m_tabs = new TabBarViewController;
        m_window->setRootViewController(m_tabs);
        m_window->makeKeyAndVisible();
    }

    ~LiveBench()
    {
        m_window.reset();
        PlayerManager::manager().setDefaultOptions(PlayerOptions());
    }

    QString baseUrl() const { return m_cms.baseUrl(); }
    TabBarViewController* tabs() const { return m_tabs; }

    LiveViewController* live() const
    {
        auto* nav = m_tabs ? qobject_cast<NavigationController*>(m_tabs->viewControllers().value(1)) : nullptr;
        return nav ? qobject_cast<LiveViewController*>(nav->viewControllers().value(0)) : nullptr;
    }

    VideoSurface* surface() const
    {
        LiveViewController* screen = live();
        return screen && screen->playerView() ? screen->playerView()->findChild<VideoSurface*>() : nullptr;
    }

    int frames() const
    {
        VideoSurface* s = surface();
        return s ? s->paintedFrames() : 0;
    }

    // The stream URL the demo CMS gives for channel item of the first grid's
    // first section, in the quality playing now.
    QString streamUrl(int item) const
    {
        const ItemObjectPtr channel = LiveLogic::channelAt(live()->gridAt(0), 0, item);
        return channel ? QStringLiteral("%1/hls/live/%2/%3/index.m3u8")
                             .arg(m_cms.baseUrl(), channel->video_id, live()->playFlow()->mediaType())
                       : QString();
    }

    // Taps the tile of channel item (first grid, first section) as a user
    // would, and waits for that channel's first picture painted: a picture
    // painted once its stream is loaded, so neither the previous channel's
    // last pictures nor the loading status count. Milliseconds from the
    // press; nothing when the tile is not on screen or no picture came in 20 s.
    std::optional<double> tapChannel(int item)
    {
        LiveViewController* screen = live();
        CustomCollectionView* grid = screen ? screen->gridAt(0) : nullptr;
        QWidget* cell = grid ? grid->cellForItemAtIndexPath(IndexPath::forItem(item, 0)) : nullptr;
        const ItemObjectPtr channel = LiveLogic::channelAt(grid, 0, item);
        if (!cell || !channel || !cell->isVisible())
            return std::nullopt;
        QPointer<VideoSurface> watched = surface();
        if (!watched)
            return std::nullopt;
        QElapsedTimer clock;
        std::optional<double> painted;
        const QMetaObject::Connection connection = QObject::connect(watched, &VideoSurface::framePainted, watched, [&] {
            const ItemObjectPtr chosen = screen->nowSelectedChannelObj();
            if (!painted && screen->playerIsReady() && chosen && chosen->video_id == channel->video_id)
                painted = clock.nsecsElapsed() / 1e6;
        });
        clock.start();
        UITest::tap(cell);
        waitUntil([&] { return painted.has_value(); }, 20000);
        QObject::disconnect(connection);
        return painted;
    }

    // The process's resident memory, in KiB.
    static qint64 residentKiB()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

    // The same after handing the allocator's free pages back to the system:
    // the memory still in use, without what malloc keeps for reuse (libmpv's
    // threads, made anew for each stream, leave free memory in arenas of
    // their own).
    static qint64 residentInUseKiB()
    {
        malloc_trim(0);
        return residentKiB();
    }

    // The process's open file descriptors.
    static int openDescriptors()
    {
        return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
    }

private:
    DemoCmsProcess m_cms;
    std::unique_ptr<Window> m_window;
    QPointer<TabBarViewController> m_tabs;
    AppRoot m_root; // the program's links, as the launch installs them
};
