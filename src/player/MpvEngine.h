// MediaEngine over libmpv. Video goes through libmpv's software render API,
// on a render thread of its own, into pictures that a VideoSurface paints, so
// it works without a display server and other widgets draw over the picture.
// libmpv's event callback only queues work onto the main thread, where events
// are drained. Video is decoded in software.
//
// The engine runs without configuration files, scripts or helper programs,
// and opens http(s) only: its demuxer by its protocols, and every item libmpv
// loads (the entries of a playlist it expands too) by a hook that refuses
// other schemes before anything connects. An item that loads the same URL
// again and again, or more entries than any stream needs, fails; so does one
// for which libav opens more files than any stream needs before it plays (an
// HLS playlist naming itself as its variant is followed inside libav).
// Every https file it opens, a playlist's segments included, verifies the
// server's certificate and host name.
#pragma once

#include "player/MediaEngine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;
struct mpv_event_end_file;
struct mpv_event_start_file;
struct MpvApi;
class MpvLibrary;
class MpvRenderThread;
class VideoSurface;

class MpvEngine : public MediaEngine {
    Q_OBJECT
public:
    // Seconds libmpv reads ahead of what plays: live streams, and programmes
    // once loaded (as far as libmpv's memory bound allows).
    static constexpr double LiveReadAheadSeconds = 2;
    static constexpr double ProgrammeReadAheadSeconds = 3600;
    // Bytes libmpv keeps of a stream ahead of what plays, and behind it for
    // seeking back. A programme on a fast link fills them in seconds, and what
    // the heap took for them stays with the process after the programme.
    static constexpr qint64 ReadAheadBytes = qint64(64) << 20;
    static constexpr qint64 KeptBehindBytes = qint64(32) << 20;
    // Loads of one URL, and of any URLs, that one open() allows.
    static constexpr int MaxLoadsOfOneUrl = 3;
    static constexpr int MaxLoads = 8;
    // Files (playlists, keys, segments) libav may open for one open() before
    // the item is ready to play.
    static constexpr int MaxFilesBeforeReady = 100;
    struct Options {
        // libmpv's "ao": "null" for none. Empty: the environment variable
        // VEXO_AUDIO, else the system's default output; either falls back to
        // no sound when no device can be opened.
        QString audioOutput;
        // The libmpv to use; null: MpvLibrary::shared(). Outlives the engine.
        MpvLibrary* library = nullptr;
        // For tests: a PEM file of the certificate authorities that https
        // servers are verified against instead of the system's. Empty: the
        // system's trust store.
        QString trustedCaFile = {};
    };

    MpvEngine();
    explicit MpvEngine(const Options& options);
    ~MpvEngine() override;

    // False when libmpv could not be loaded or set up; every open() then fails.
    bool isValid() const { return m_mpv != nullptr; }

    // The libmpv options every engine is created with, in order.
    static QList<QPair<QByteArray, QByteArray>> engineOptions(const QString& audioOutput,
                                                              const QString& trustedCaFile = {});
    // libmpv handles the engines of this process hold now.
    static int handlesAlive();
    // For tests: the decoding the next engine chooses is logged as in a new
    // process.
    static void forgetLoggedDecoding();

    void open(const QString& url) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    void stop() override;

    double duration() const override;
    double currentTime() const override;
    double rate() const override { return m_paused ? 0.0 : 1.0; }
    AccessLog accessLog() const override;

    double volume() const override { return m_volume; }
    void setVolume(double volume) override;

    // libmpv's ao-volume and ao-mute: the stream volume of the audio output.
    bool hasAudioDevice() const override { return m_deviceOpen; }
    double deviceVolume() const override { return m_deviceVolume; }
    bool deviceMuted() const override { return m_deviceMuted; }
    void setDeviceVolume(double volume, bool muted) override;
    void refreshDeviceVolume() override;

    QWidget* createVideoSurface(QWidget* parent) override;
    VideoSurface* videoSurface() const;

    // Pictures rendered by this engine so far.
    int renderedFrames() const;
    // Times libmpv's events woke the main thread so far.
    int eventDrains() const { return m_eventDrains; }
    // The text of a libmpv property or option as the running engine has it;
    // null when there is none.
    QByteArray propertyText(const char* name) const;

private:
    // A seek command sent to libmpv and the seek() calls it answers.
    struct SeekCommand {
        quint64 id;
        int calls;
        bool accepted;
    };

    static void onWakeup(void* context);

    void drainEvents();
    // One libmpv event, to its handler.
    void handleEvent(const mpv_event& event);
    void fileStarted(const mpv_event_start_file* start);
    void fileLoaded();
    void videoReconfigured();
    void fileEnded(const mpv_event_end_file* end);
    void playbackRestarted();
    void handlePropertyChange(const mpv_event& event);
    void sendSeek(double seconds, int calls);
    void seekReplied(quint64 id, bool accepted);
    void finishPendingSeeks(bool finished);
    void completeSeeks(int calls, bool finished);
    void deactivate();
    // libmpv's position in the item; NaN when it has none.
    double readTimePos() const;
    // Loads m_openPath, replacing whatever plays; false when libmpv refused.
    bool loadEntry();
    void reloadIfDropped();
    // libmpv is about to load an item: lets it go on, or refuses it and
    // fails the open.
    void itemLoading(quint64 hookId);
    // Counts the files libav opens until the item is ready, from libmpv's
    // trace, which is asked for only meanwhile.
    void watchFileOpens(bool watch);
    void logMessage(const mpv_event& event);
    void addInputRate(double bytesPerSecond);
    void audioOutputChanged(bool open);
    void readDevice();
    void deviceReply(const mpv_event& event);

    MpvLibrary* m_library = nullptr;
    const MpvApi* m_api = nullptr;
    mpv_handle* m_mpv = nullptr;
    mpv_render_context* m_render = nullptr;
    std::unique_ptr<MpvRenderThread> m_renderThread;
    std::atomic<bool> m_drainQueued{false};
    int m_eventDrains = 0;

    QPointer<VideoSurface> m_surface;

    // The item: the playlist entry of the latest open().
    qint64 m_currentEntry = 0;
    QByteArray m_openPath;
    quint64 m_openSerial = 0;
    bool m_active = false;      // started and neither ended nor stopped
    bool m_loaded = false;      // ready to play was reported
    bool m_pictureShown = false; // since ready: firstPictureShown was emitted
    bool m_live = false;        // no duration when it became ready
    bool m_stalled = false;
    bool m_ended = false;
    double m_duration;
    mutable double m_timePos; // read while active, then kept
    bool m_paused = true;
    double m_volume = 1.0;
    // URLs libmpv loaded for the latest open(), and how often.
    QHash<QByteArray, int> m_loads;
    int m_loadCount = 0;
    bool m_watchingFileOpens = false;
    int m_fileOpens = 0;

    // The audio output (any, the null one too) and its volume control.
    bool m_aoOpen = false;
    bool m_deviceOpen = false;
    double m_deviceVolume = 1.0;
    bool m_deviceMuted = false;
    // Reads of the device carry the serial they were sent under; a set or a
    // change of output starts a new one, and replies to older reads are stale.
    // One read at a time: a slow device never has a queue of them.
    quint64 m_deviceSerial = 1;
    bool m_deviceReadPending = false;

    // Seeks: calls waiting for the item to load (the latest target wins), and
    // commands sent, in order.
    std::optional<double> m_queuedSeek;
    int m_queuedSeekCalls = 0;
    QList<SeekCommand> m_seekCommands;
    quint64 m_seekSerial = 0;

    // Bytes read from the network for the item: libmpv's input rate, each
    // rate holding from its report until the next one.
    QElapsedTimer m_elapsed;
    qint64 m_logEvents = 0;
    double m_bytes = 0;     // up to m_rateSinceMs
    double m_rate = 0;      // bytes per second since then
    qint64 m_rateSinceMs = 0;
};
