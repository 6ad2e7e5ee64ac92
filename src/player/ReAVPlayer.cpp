/*
 * Drives a MediaEngine for one URL at a time and turns its signals into PlayerState reports, all
 * sent through updateVideoStateToTheCaller. ensureEngine creates the engine on the first
 * prepareToPlay or accepted URL; close and the destructor release it. setPlayUrl and replay bump
 * m_itemSerial, open the URL and start the time-out. ReadyToPlay starts the clock, whose ticks
 * report the end of buffering, the start of playing and the current second. A delegate may destroy
 * the player while it is being told a state, so each caller returns at once when a report returns
 * false.
 */
#include "player/ReAVPlayer.h"

#include "player/MpvEngine.h"
#include "player/SystemVolume.h"

#include <QEvent>
#include <QUrl>
#include <cmath>

namespace {

// Trims spaces and tabs (not line ends) from both ends.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    // For example, " \tx\n " gives "x\n": the trailing space is removed, and the newline stops the
    // scan.
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Only http and https URLs with a host are opened.
bool isPlayableUrl(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The URL with its scheme in lower case, as libmpv knows it.
QString withLowerCaseScheme(const QString& url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    return url.left(colon).toLower() + url.mid(colon);
}

// A time that is not a number counts as 0 once it becomes a whole number.
qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // Truncates toward zero: 12.9 gives 12 and -0.5 gives 0.
    return static_cast<qint64>(std::trunc(seconds));
}

} // namespace

ReAVPlayer::ReAVPlayer(QWidget* playerView, PlayerOptions options)
    : m_options(std::move(options))
    , m_playerView(playerView)
{
    m_timeoutTimer.setSingleShot(true);
    // If no report arrives within timeoutMs, loading stops and PlayerStateError is reported. Every
    // report stops this timer.
    connect(&m_timeoutTimer, &QTimer::timeout, this, [this] { reportFailure(PlayerStateError); });
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &ReAVPlayer::clockTick);
    // The filter sees the view's resizes and keeps the video surface filling the view.
    if (m_playerView)
        m_playerView->installEventFilter(this);
    connect(&SystemVolume::shared(), &SystemVolume::volumeChanged, this, &BasePlayer::volumeChanged);
}

ReAVPlayer::~ReAVPlayer()
{
    // The delegate is cleared first, so nothing during teardown reaches it.
    m_delegate = nullptr;
    if (m_playerView)
        m_playerView->removeEventFilter(this);
    releaseEngine();
}

double ReAVPlayer::duration() const
{
    if (!m_hasItem || !m_engine)
        return 0;
    const double d = m_engine->duration();
    // A NaN or non-positive duration reads as 0, which itemPlayedToEnd and itemLoadedRangeChanged
    // treat as having no length.
    if (std::isnan(d) || d <= 0)
        return 0;
    return d;
}

double ReAVPlayer::currentTime() const
{
    // Returns NaN, not 0, when no item is loaded.
    if (!m_hasItem || !m_engine)
        return std::nan("");
    return m_engine->currentTime();
}

bool ReAVPlayer::isLive() const
{
    const double d = (m_hasItem && m_engine) ? m_engine->duration() : std::nan("");
    // Anything without a positive duration counts as live, including when there is no item at all.
    return std::isnan(d) || d <= 0;
}

void ReAVPlayer::setPlayerViewFrame(const QRect& frame)
{
    if (!m_playerView)
        return;
    m_playerView->setGeometry(frame);
    if (m_videoSurface)
        m_videoSurface->setGeometry(m_playerView->rect());
}

bool ReAVPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_playerView && event->type() == QEvent::Resize && m_videoSurface)
        m_videoSurface->setGeometry(m_playerView->rect());
    return BasePlayer::eventFilter(watched, event);
}

void ReAVPlayer::prepareToPlay()
{
    if (!m_isClose)
        ensureEngine();
}

void ReAVPlayer::setPlayUrl(const QString& url)
{
    // After close, new URLs are ignored.
    if (m_isClose)
        return;
    // The new serial lets a ReadyToPlay handler notice that the item changed under it; stopping
    // the clock ends the old item's ticks.
    ++m_itemSerial;
    m_clock.stop();

    const QString trimmed = trimBlanks(url);
    // An empty or non-http(s) URL stops playback and reports PlayerStateFailed at once, with no
    // time-out and no engine created.
    if (trimmed.isEmpty() || !isPlayableUrl(trimmed)) {
        cancel();
        m_hasItem = false;
        m_url.clear();
        updateVideoStateToTheCaller(PlayerStateFailed);
        return;
    }

    ensureEngine();
    m_url = withLowerCaseScheme(trimmed);
    m_hasItem = true;
    m_engine->open(m_url);
    startTimeout();
}

void ReAVPlayer::play()
{
    if (m_engine)
        m_engine->play();
}

void ReAVPlayer::pause()
{
    m_isPlaying = false;
    if (m_engine)
        m_engine->pause();
    // Pause is reported even when no engine exists.
    updateVideoStateToTheCaller(PlayerStatePaused);
}

void ReAVPlayer::stop()
{
    m_isPlaying = false;
    // Unlike cancel, stop only pauses; the item stays loaded.
    if (m_engine)
        m_engine->pause();
    updateVideoStateToTheCaller(PlayerStateStopped);
}

void ReAVPlayer::replay()
{
    // Reopens the last accepted URL, which needs an engine and an item.
    if (m_isClose || !m_hasItem || !m_engine)
        return;
    ++m_itemSerial;
    m_clock.stop();
    m_engine->open(m_url);
    m_engine->play();
    startTimeout();
}

void ReAVPlayer::cancel()
{
    // Nothing is reported, and m_hasItem and m_url are kept.
    m_isPlaying = false;
    if (m_engine) {
        m_engine->pause();
        m_engine->stop();
    }
    m_clock.stop();
    m_timeoutTimer.stop();
}

void ReAVPlayer::seekToTime(double seconds)
{
    if (m_isClose)
        return;
    // Buffering is reported before the seek. If the delegate destroyed or closed the player during
    // that report, no seek happens.
    if (!updateVideoStateToTheCaller(PlayerStateBufferStart) || m_isClose)
        return;

    double target = std::isnan(seconds) ? 0 : seconds;
    if (target < 0) {
        target = 0;
    } else if (m_engine && m_hasItem) {
        const double itemDuration = m_engine->duration();
        // A target at or past the end is pulled back 10 seconds and then truncated: 125.4 in a
        // 120-second item seeks to 110, and 37.8 seeks to 37.
        if (!std::isnan(itemDuration) && target >= itemDuration)
            target = std::max(0.0, itemDuration - 10.0);
    }
    const qint64 whole = wholeSeconds(target);

    if (m_engine && m_hasItem) {
        m_engine->seek(static_cast<double>(whole));
    } else {
        // Nothing to seek in: the seek completes unfinished.
        QTimer::singleShot(0, this, &ReAVPlayer::itemSeekCompleted);
    }
}

QString ReAVPlayer::getNetworkSpeed()
{
    MediaEngine::AccessLog log;
    if (m_engine && m_hasItem)
        log = m_engine->accessLog();
    // With no item, the meter reads a default, empty log.
    return m_speed.read(log.eventCount, log.bytesTransferred);
}

void ReAVPlayer::close()
{
    BasePlayer::close();
    // Marking the player closed before cancelling stops setPlayUrl, prepareToPlay, seekToTime and
    // replay from working again. The delegate is cleared before the engine goes, so no late report
    // reaches it.
    m_isClose = true;
    cancel();
    m_delegate = nullptr;
    releaseEngine();
}

double ReAVPlayer::volume() const
{
    // The volume is the shared system volume, not the engine's.
    return SystemVolume::shared().volume();
}

void ReAVPlayer::setVolume(double volume)
{
    SystemVolume::shared().setVolume(volume);
}

void ReAVPlayer::ensureEngine()
{
    if (m_engine)
        return;
    if (m_options.engineFactory)
        m_engine = m_options.engineFactory();
    // A factory may return null, and then libmpv is used.
    if (!m_engine)
        m_engine = std::make_unique<MpvEngine>();

    MediaEngine* engine = m_engine.get();
    connect(engine, &MediaEngine::statusChanged, this, &ReAVPlayer::itemStatusChanged);
    connect(engine, &MediaEngine::playbackStalled, this, &ReAVPlayer::itemStalled);
    connect(engine, &MediaEngine::playedToEnd, this, &ReAVPlayer::itemPlayedToEnd);
    connect(engine, &MediaEngine::failedToPlayToEnd, this, &ReAVPlayer::itemFailedToPlayToEnd);
    connect(engine, &MediaEngine::loadedRangeChanged, this, &ReAVPlayer::itemLoadedRangeChanged);
    connect(engine, &MediaEngine::seekCompleted, this, &ReAVPlayer::itemSeekCompleted);
    connect(engine, &MediaEngine::firstPictureShown, this, [this] {
        if (m_delegate)
            m_delegate->firstPictureShown();
    });
    // Its audio device carries the program's volume; the engine's own stays full.
    AudioOutputVolume::shared().addOutput(engine);

    if (m_playerView) {
        // The surface is a child of the player view, sized to it and lowered beneath the overlay's
        // sibling widgets.
        m_videoSurface = engine->createVideoSurface(m_playerView);
        if (m_videoSurface) {
            m_videoSurface->setGeometry(m_playerView->rect());
            m_videoSurface->lower();
            m_videoSurface->show();
        }
    }
}

void ReAVPlayer::releaseEngine()
{
    if (!m_engine)
        return;
    // Disconnecting first means no signal the engine emits while it is destroyed reaches this
    // player.
    m_engine->disconnect(this);
    // The engine may be in the middle of emitting the signal that led here;
    // Qt copes with a sender destroyed during emission.
    m_engine.reset();
}

void ReAVPlayer::startTimeout()
{
    m_timeoutTimer.stop();
    m_timeoutTimer.start(m_options.timeoutMs);
}

void ReAVPlayer::installClock()
{
    m_clock.stop();
    m_clock.start(m_options.clockIntervalMs);
}

void ReAVPlayer::clockTick()
{
    if (!m_engine || !m_hasItem)
        return;
    // The clock fires every clockIntervalMs, but work is done only when the whole second changes.
    const qint64 s = wholeSeconds(m_engine->currentTime());
    if (s == m_nowPlayedTime)
        return;
    m_nowPlayedTime = s;

    // A pending buffering state ends at the first new second.
    if (m_isBufferLoading && !updateVideoStateToTheCaller(PlayerStateBufferEnd))
        return;
    if (!m_engine)
        return;
    // A non-zero rate means the engine is advancing. Playing is reported once, until a pause,
    // stall, end or new ReadyToPlay clears m_isPlaying.
    if (!m_isPlaying && m_engine->rate() != 0) {
        m_isPlaying = true;
        if (!updateVideoStateToTheCaller(PlayerStatePlaying))
            return;
    }
    // Live streams report a play time of 0.
    if (m_delegate)
        m_delegate->videoCurrentPlayTime(isLive() ? 0 : s);
}

bool ReAVPlayer::updateVideoStateToTheCaller(int code)
{
    // Any report counts as an answer, so the time-out stops.
    m_timeoutTimer.stop();
    // The guard detects a delegate that destroyed this player inside showPlayerState; no member is
    // touched afterwards.
    QPointer<ReAVPlayer> self(this);
    if (m_delegate)
        m_delegate->showPlayerState(code);
    if (!self)
        return false;
    if (code == PlayerStateBufferStart)
        m_isBufferLoading = true;
    else if (code == PlayerStateBufferEnd)
        m_isBufferLoading = false;
    return true;
}

void ReAVPlayer::itemStatusChanged(MediaEngine::ItemStatus status)
{
    switch (status) {
    case MediaEngine::ItemStatus::ReadyToPlay: {
        // The serial is taken before the report, so a setPlayUrl or replay made by the delegate
        // during it keeps the stale item from starting a clock.
        const quint64 serial = m_itemSerial;
        if (!updateVideoStateToTheCaller(PlayerStateReadyToPlay))
            return;
        // Cleared so that the first tick with a non-zero rate reports Playing.
        m_isPlaying = false;
        if (serial == m_itemSerial && m_engine && m_hasItem && !m_isClose)
            installClock();
        break;
    }
    case MediaEngine::ItemStatus::Failed:
        reportFailure(PlayerStateFailed);
        break;
    case MediaEngine::ItemStatus::Unknown:
        reportFailure(PlayerStateError);
        break;
    }
}

void ReAVPlayer::itemStalled()
{
    m_isPlaying = false;
    updateVideoStateToTheCaller(PlayerStateBufferStart);
}

void ReAVPlayer::itemPlayedToEnd()
{
    m_isPlaying = false;
    // A programme that stops the margin or more before its duration lost its stream.
    const double d = duration();
    if (d > 0) {
        const double t = currentTime();
        const double position = std::isnan(t) ? 0 : t;
        // With a margin of 3, ending at 100 of 120 seconds leaves 20 and is an error, while ending
        // at 118.5 leaves 1.5 and is a normal end.
        if (d - position >= m_options.earlyEndMargin) {
            reportFailure(PlayerStateError);
            return;
        }
    }
    updateVideoStateToTheCaller(PlayerStateDidEnd);
}

void ReAVPlayer::itemFailedToPlayToEnd()
{
    m_isPlaying = false;
    reportFailure(PlayerStateError);
}

void ReAVPlayer::reportFailure(int code)
{
    // Nothing more is loaded for a URL that failed or timed out; the owner
    // decides whether to try again.
    if (m_engine)
        m_engine->stop();
    updateVideoStateToTheCaller(code);
}

void ReAVPlayer::itemLoadedRangeChanged(double loadedEnd)
{
    // A NaN loaded end means nothing is buffered.
    if (std::isnan(loadedEnd)) {
        updateVideoStateToTheCaller(PlayerStateBufferStart);
        return;
    }
    const double d = duration();
    if (d <= 0)
        return;
    QPointer<ReAVPlayer> self(this);
    // Progress is the buffered fraction: 60 loaded of 120 seconds gives 0.5.
    if (m_delegate)
        m_delegate->videoCurrentProgress(loadedEnd / d);
    if (!self)
        return;
    // Buffering ends once more than 5 seconds are loaded ahead of the current position.
    if (loadedEnd > currentTime() + 5.0 && m_isBufferLoading)
        updateVideoStateToTheCaller(PlayerStateBufferEnd);
}

void ReAVPlayer::itemSeekCompleted()
{
    // Each completed seek reports BufferStart again and resumes play; the clock's next new second
    // then reports BufferEnd.
    if (!updateVideoStateToTheCaller(PlayerStateBufferStart))
        return;
    if (m_engine)
        m_engine->play();
}
