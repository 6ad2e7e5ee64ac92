// libmpv's software renderer on a thread of its own. libmpv's update callback
// wakes the thread; it renders each new frame once, at the size the picture
// is shown (scaling included), into a buffer of its own, waits there until the
// frame is due, and hands the finished picture to the UI thread, where the
// VideoSurface paints it. The UI thread only tells the size and paints.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_render_context;
struct MpvApi;
class VideoSurface;
class PictureBuffers;

class MpvRenderThread : public QObject {
    Q_OBJECT
public:
    // Takes the render context's update callback and starts the thread. The
    // context stays the caller's; free it only after stop().
    MpvRenderThread(const MpvApi& api, mpv_render_context* context);
    ~MpvRenderThread() override;

    // The widget the pictures go to; its size in device pixels is the render
    // size. Without one (or while it is hidden) frames are taken from libmpv
    // on time but not drawn.
    void setSurface(VideoSurface* surface);

    // Removes the update callback and ends the thread (waiting for a render in
    // progress). Afterwards nothing is rendered or delivered. Idempotent.
    void stop();

    // While an item is replaced: pictures delivered from now on are dropped,
    // since libmpv still plays, or redraws, the item before.
    void holdPictures();
    // The new item's video is set up: its frames are shown from the next new
    // one on (a redraw may still be of the item before).
    void showPictures();

    // Pictures rendered so far: each new frame once, plus a redraw after a
    // change of size.
    int renderedFrames() const { return m_rendered; }
    // Render threads running in the process.
    static int runningThreads();

private:
    enum class Frame { None, New, Same };

    static void onUpdate(void* context);
    void run();
    bool isRedrawRequest() const;
    void render(QSize size, qreal ratio, bool newFrame);
    void publish(const QImage& picture, bool newFrame);
    void deliver();
    void surfaceChanged();
    void setTarget(QSize size, qreal ratio);

    const MpvApi& m_api;
    mpv_render_context* m_context;
    std::shared_ptr<PictureBuffers> m_buffers;
    std::thread m_thread;
    bool m_stopped = false;

    // Shared with the thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_updatePending = false;
    bool m_redrawPending = false;
    QSize m_size;           // device pixels; empty: nothing to draw into
    qreal m_ratio = 1.0;

    // Render thread only.
    bool m_haveFrame = false;
    std::atomic<int> m_rendered{0};

    // The finished picture waiting for the UI thread, under m_pictureMutex.
    std::mutex m_pictureMutex;
    QImage m_picture;
    bool m_pictureIsNewFrame = false;
    std::atomic<bool> m_deliveryQueued{false};

    // UI thread only.
    bool m_holding = false;
    bool m_awaitingNewFrame = false;
    QPointer<VideoSurface> m_surface;
    QMetaObject::Connection m_surfaceConnection;
    QMetaObject::Connection m_surfaceGone;
};
