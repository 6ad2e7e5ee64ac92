// The demo CMS with its HLS streams, for tests that play against it: small
// pools (four segments each) made once per build tree by the project's stream
// script, and libmpv without an audio device under the client's players.
#pragma once

#include "DemoCms.h"
#include "player/MpvEngine.h"
#include "player/PlayerManager.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

struct DemoStreams {
    QTemporaryDir scratch;

    ~DemoStreams() { PlayerManager::manager().setDefaultOptions(PlayerOptions()); }

    static bool available() { return !QStandardPaths::findExecutable("ffmpeg").isEmpty(); }

    // CMS options that serve the pools (the CMS makes them when they are missing).
    bool configure(democms::CmsOptions& options)
    {
        options.streamsDir = QStringLiteral(VEXO_BUILD_DIR "/test-streams/demo-cms-4");
        options.streamsScript = QDir(scratch.path()).filePath("make.sh");
        QFile wrapper(options.streamsScript);
        if (!wrapper.open(QIODevice::WriteOnly))
            return false;
        wrapper.write("exec bash '" + QByteArray(VEXO_DEMO_STREAMS_SCRIPT) + "' \"$@\" --segments 4\n");
        return true;
    }

    // Waits until the started CMS has its pools, and plays with libmpv without sound.
    static bool ready(democms::DemoCms& cms)
    {
        QSignalSpy made(&cms, &democms::DemoCms::streamsReady);
        if (cms.isMakingStreams() && !made.wait(120000))
            return false;
        if (!cms.streams().isReady())
            return false;
        PlayerOptions player;
        player.engineFactory = [] { return std::make_unique<MpvEngine>(MpvEngine::Options{QStringLiteral("null")}); };
        PlayerManager::manager().setDefaultOptions(player);
        return true;
    }
};
