#include "player/MpvRenderThread.h"

#include "player/MpvApi.h"
#include "player/VideoSurface.h"

#include <QtEndian>
#include <cstdlib>
#include <pthread.h>
#include <utility>
#include <vector>

namespace {

// libmpv writes an alpha of 255 into a format with an alpha channel, so the
// picture is a valid QImage::Format_RGB32 as it comes (0xffRRGGBB in native
// byte order). A "0" channel would be left undefined.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr char kPixelFormat[] = "bgra";
#else
constexpr char kPixelFormat[] = "argb";
#endif

std::atomic<int> runningCount{0};

// libmpv draws no video into a redraw that finds no frame, and leaves its
// alpha at 0 there.
void makeOpaque(QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] |= 0xff000000u;
    }
}

} // namespace

// Pixel buffers of the current size, reused once the UI thread lets go of a
// picture. Lines and buffers are aligned to 64 bytes, as libmpv's scalers like.
class PictureBuffers : public std::enable_shared_from_this<PictureBuffers> {
public:
    ~PictureBuffers()
    {
        for (uchar* data : m_free)
            std::free(data);
    }

    // A picture of the given size in a buffer of the pool; null when out of memory.
    QImage take(QSize size)
    {
        const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
        uchar* data = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (size != m_size) {
                for (uchar* old : m_free)
                    std::free(old);
                m_free.clear();
                m_size = size;
            }
            if (!m_free.empty()) {
                data = m_free.back();
                m_free.pop_back();
            }
        }
        if (!data)
            data = static_cast<uchar*>(std::aligned_alloc(64, size_t(stride) * size_t(size.height())));
        if (!data)
            return {};
        auto* lease = new Lease{shared_from_this(), data, size};
        return QImage(data, size.width(), size.height(), stride, QImage::Format_RGB32, &PictureBuffers::giveBack, lease);
    }

private:
    struct Lease {
        std::shared_ptr<PictureBuffers> owner;
        uchar* data;
        QSize size;
    };

    // Called on whichever thread drops the last copy of a picture.
    static void giveBack(void* info)
    {
        std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
        lease->owner->put(lease->data, lease->size);
    }

    void put(uchar* data, QSize size)
    {
        {
            std::lock_guard lock(m_mutex);
            if (size == m_size && m_free.size() < kKept) {
                m_free.push_back(data);
                return;
            }
        }
        std::free(data);
    }

    // One being drawn, one waiting for the UI thread, one on screen, one spare.
    static constexpr size_t kKept = 4;
    std::mutex m_mutex;
    QSize m_size;
    std::vector<uchar*> m_free;
};

MpvRenderThread::MpvRenderThread(const MpvApi& api, mpv_render_context* context)
    : m_api(api)
    , m_context(context)
    , m_buffers(std::make_shared<PictureBuffers>())
{
    // libmpv calls it once at once, so a frame already queued is not missed.
    m_api.render_context_set_update_callback(m_context, &MpvRenderThread::onUpdate, this);
    ++runningCount;
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "vexo-render");
}

MpvRenderThread::~MpvRenderThread()
{
    stop();
}

int MpvRenderThread::runningThreads()
{
    return runningCount;
}

void MpvRenderThread::setSurface(VideoSurface* surface)
{
    disconnect(m_surfaceConnection);
    disconnect(m_surfaceGone);
    m_surface = surface;
    if (surface) {
        m_surfaceConnection = connect(surface, &VideoSurface::displayChanged, this, &MpvRenderThread::surfaceChanged);
        m_surfaceGone = connect(surface, &QObject::destroyed, this, [this] { setTarget(QSize(), 1.0); });
    }
    surfaceChanged();
}

void MpvRenderThread::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Only now: no two render calls may overlap.
    m_api.render_context_set_update_callback(m_context, nullptr, nullptr);
    --runningCount;
    disconnect(m_surfaceConnection);
    disconnect(m_surfaceGone);
    std::lock_guard lock(m_pictureMutex);
    m_picture = QImage();
}

// Called by libmpv on its own threads: only wake the render thread.
void MpvRenderThread::onUpdate(void* context)
{
    auto* self = static_cast<MpvRenderThread*>(context);
    {
        std::lock_guard lock(self->m_mutex);
        self->m_updatePending = true;
    }
    self->m_wake.notify_one();
}

void MpvRenderThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_updatePending || m_redrawPending; });
        if (m_quit)
            return;
        const bool update = std::exchange(m_updatePending, false);
        const bool redraw = std::exchange(m_redrawPending, false);
        const QSize size = m_size;
        const qreal ratio = m_ratio;
        lock.unlock();

        // Every update callback is answered, and only a queued frame is
        // drawn. libmpv also queues the frame on screen again to have it
        // redrawn (on pause and play, at the end, after a seek); that picture
        // is shown already, so it is taken without drawing. A change of size
        // redraws the last frame.
        Frame frame = Frame::None;
        if (update && (m_api.render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME))
            frame = isRedrawRequest() && m_haveFrame ? Frame::Same : Frame::New;
        if (frame == Frame::New || (redraw && m_haveFrame && !size.isEmpty()))
            render(size, ratio, frame == Frame::New);
        else if (frame == Frame::Same)
            render(QSize(), ratio, false);

        lock.lock();
    }
}

bool MpvRenderThread::isRedrawRequest() const
{
    mpv_render_frame_info info{};
    mpv_render_param param = {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    return m_api.render_context_get_info(m_context, param) >= 0 && (info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
}

void MpvRenderThread::render(QSize size, qreal ratio, bool newFrame)
{
    if (size.isEmpty()) {
        // Nothing shows it: take the frame on time without drawing it.
        int skip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        m_api.render_context_render(m_context, params);
        m_haveFrame = true;
        return;
    }

    QImage picture = m_buffers->take(size);
    if (picture.isNull())
        return;
    int surfaceSize[2] = {size.width(), size.height()};
    size_t stride = size_t(picture.bytesPerLine());
    char format[sizeof kPixelFormat];
    std::copy(std::begin(kPixelFormat), std::end(kPixelFormat), format);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, picture.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // For a new frame this returns when the frame is due.
    if (m_api.render_context_render(m_context, params) < 0)
        return;
    if (!newFrame)
        makeOpaque(picture);
    picture.setDevicePixelRatio(ratio);
    m_haveFrame = true;
    ++m_rendered;
    publish(picture, newFrame);
}

void MpvRenderThread::publish(const QImage& picture, bool newFrame)
{
    {
        std::lock_guard lock(m_pictureMutex);
        // A picture the UI thread has not taken yet is dropped; a new frame
        // replaced by a redraw still counts as one.
        m_pictureIsNewFrame = newFrame || (m_pictureIsNewFrame && !m_picture.isNull());
        m_picture = picture;
    }
    // This object outlives the thread, so the queued call is safe to post.
    if (!m_deliveryQueued.exchange(true))
        QMetaObject::invokeMethod(this, &MpvRenderThread::deliver, Qt::QueuedConnection);
}

void MpvRenderThread::deliver()
{
    m_deliveryQueued = false;
    if (m_stopped)
        return;
    QImage picture;
    bool newFrame = false;
    {
        std::lock_guard lock(m_pictureMutex);
        picture = std::exchange(m_picture, QImage());
        newFrame = std::exchange(m_pictureIsNewFrame, false);
    }
    // libmpv announces a new item's video before it queues the item's first
    // frame, and this queued call comes after the announcement's: a picture
    // delivered while held was rendered before it.
    if (picture.isNull() || m_holding || (m_awaitingNewFrame && !newFrame))
        return;
    m_awaitingNewFrame = false;
    if (m_surface)
        m_surface->setFrame(picture);
}

void MpvRenderThread::holdPictures()
{
    m_holding = true;
    m_awaitingNewFrame = true;
}

void MpvRenderThread::showPictures()
{
    m_holding = false;
}

void MpvRenderThread::surfaceChanged()
{
    QSize size;
    qreal ratio = 1.0;
    if (m_surface && m_surface->isVisible() && !m_surface->size().isEmpty()) {
        ratio = m_surface->devicePixelRatioF();
        size = (QSizeF(m_surface->size()) * ratio).toSize();
    }
    setTarget(size, ratio);
}

void MpvRenderThread::setTarget(QSize size, qreal ratio)
{
    {
        std::lock_guard lock(m_mutex);
        if (size == m_size && ratio == m_ratio)
            return;
        m_size = size;
        m_ratio = ratio;
        m_redrawPending = !size.isEmpty();
    }
    m_wake.notify_one();
}
