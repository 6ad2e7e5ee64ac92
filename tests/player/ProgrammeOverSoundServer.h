// A test with a sound server of its own and the test programme served on
// loopback (under /vod/index.m3u8). Skipped where the sound server cannot run.
#pragma once

#include "OverlayTestSupport.h"
#include "PrivateSoundServer.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

class ProgrammeOverSoundServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { segments = TestStreams::segmentsDir(QStringLiteral(VEXO_BUILD_DIR "/test-streams")); }

    void SetUp() override
    {
        QString why;
        if (!sound.start(&why))
            GTEST_SKIP() << qPrintable(why);
        ASSERT_FALSE(segments.isEmpty()) << "ffmpeg could not make the test streams";
        serveProgramme(http, segments);
        ASSERT_TRUE(http.listen());
    }
    // Whether a derived SetUp goes on after this one.
    bool started() const { return !IsSkipped() && !HasFatalFailure(); }

    static inline QString segments;
    PrivateSoundServer sound;
    TestHttpServer http;
};
