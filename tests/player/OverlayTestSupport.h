// Fakes for the overlay tests: a SystemVolume that keeps its value in
// memory, and an owner that records what the overlay asks of it.
#pragma once

#include "TestStreams.h"
#include "player/PlayerControlView.h"
#include "player/SystemVolume.h"
#include "support/TestHttpServer.h"
#include "uikit/Geometry.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <functional>

// Serves the test segments and, at /vod/index.m3u8, a programme of all of them.
inline void serveProgramme(TestHttpServer& server, const QString& segmentsDir)
{
    server.serveDirectory("/media", segmentsDir);
    TestHttpServer::Response playlist;
    playlist.contentType = "application/vnd.apple.mpegurl";
    playlist.body = TestStreams::playlist("/media/", 0, TestStreams::kSegmentCount, true);
    server.route("/vod/index.m3u8", playlist);
}

class FakeSystemVolume : public SystemVolume {
public:
    explicit FakeSystemVolume(double value = 0.6)
        : m_value(value)
    {
    }
    double volume() const override { return m_value; }
    void setVolume(double volume) override
    {
        ++sets;
        const double v = std::clamp(volume, 0.0, 1.0);
        if (v == m_value)
            return;
        m_value = v;
        emit volumeChanged(v);
    }
    // A change made elsewhere (the desktop's mixer).
    void changeOutside(double v)
    {
        setVolume(v);
        --sets;
    }
    int sets = 0;

private:
    double m_value;
};

// Records each request as one line, such as "endSeekTo 0.5".
struct RecordingOwner : PlayerControlViewDelegate, PlaybackControlDelegate {
    QStringList calls;
    std::function<void(const QString&)> onCall;

    void record(const QString& call)
    {
        calls << call;
        if (onCall)
            onCall(call);
    }
    void clickBtnToPlayOrPauseVideoBy(bool play) override { record(QStringLiteral("play %1").arg(play)); }
    void startSeek() override { record(QStringLiteral("startSeek")); }
    void endSeekTo(double f) override { record(QStringLiteral("endSeekTo %1").arg(f)); }
    void fullScreen(bool full) override { record(QStringLiteral("fullScreen %1").arg(full)); }
    void replay() override { record(QStringLiteral("replay")); }
    void requestToPlay() override { record(QStringLiteral("requestToPlay")); }
    void channelClickedAt(int row) override { record(QStringLiteral("channel %1").arg(row)); }
    void definitionClickedAt(const QString& key) override { record(QStringLiteral("definition %1").arg(key)); }
    void dayBtnClicked(int day) override { record(QStringLiteral("day %1").arg(day)); }
    void programClicked(const ProgramObjectPtr& p, const DayProgramsObjectPtr& d) override
    {
        record(QStringLiteral("program %1 %2").arg(p ? p->text : QString(), d ? d->day : QString()));
    }
    void pushVideoToBoxBy(const DeviceObjectPtr& device) override
    {
        record(QStringLiteral("push %1").arg(device ? device->name : QString()));
    }
    void gotoLogin() override { record(QStringLiteral("gotoLogin")); }

    // Hears both what the overlay asks of its owner and of whoever plays.
    void own(PlayerControlView* overlay)
    {
        overlay->setDelegate(this);
        overlay->setPlaybackDelegate(this);
    }
};

// A full-screen overlay over parent with nothing on its curtain, and the live
// screen's look-back, channel and device buttons.
inline PlayerControlView* fullScreenOverlay(QWidget* parent, SystemVolume* volume, RecordingOwner* owner)
{
    auto* overlay =
        new PlayerControlView(QRect(0, 0, LandscapeScreenWidth, LandscapeScreenHeight), parent, volume);
    owner->own(overlay);
    overlay->setIsFullScreen(true);
    overlay->layoutSubviews();
    overlay->statuView()->setStatusBy(PlayerStatusTypeNone, QString());
    overlay->createLookBackButton();
    overlay->createChannelButton();
    overlay->createMultiScreenBtn();
    return overlay;
}
