#include "player/MpvApi.h"

#include <QSemaphore>
#include <QThreadPool>
#include <dlfcn.h>
#include <memory>
#include <pthread.h>
#include <utility>

namespace {

// Fills slot with the function called name; false, with dlerror's text, when
// the library has none.
template <typename Function>
bool resolve(void* handle, const char* name, Function& slot, QByteArray& error)
{
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        const char* text = dlerror();
        error = text ? QByteArray(text) : QByteArray(name) + ": no such function";
        return false;
    }
    slot = reinterpret_cast<Function>(symbol);
    return true;
}

} // namespace

MpvLibrary::MpvLibrary(QByteArray fileName)
    : m_fileName(std::move(fileName))
{
}

MpvLibrary::~MpvLibrary()
{
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

// While libmpv is being opened the dynamic loader's lock is held, and a thread
// started meanwhile waits for the whole open. The shared pool, which decodes
// replies and pictures, makes all its threads first (they stay for its expiry
// time): each task holds its thread until all are made.
void startPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const auto made = std::make_shared<QSemaphore>();
    const int count = pool->maxThreadCount();
    for (int i = 0; i < count; ++i)
        pool->start([made] { made->acquire(); });
    made->release(count);
}

} // namespace

MpvLibrary& MpvLibrary::shared()
{
    // Leaked: a preload may still run while the process exits.
    static MpvLibrary* library = new MpvLibrary(QByteArrayLiteral(VEXO_MPV_SONAME));
    return *library;
}

void MpvLibrary::preload()
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Idle)
        return;
    m_state = State::Loading;
    startPoolThreads();
    m_thread = std::thread([this] { load(); });
    pthread_setname_np(m_thread.native_handle(), "vexo-mpvload");
}

const MpvApi* MpvLibrary::api()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::Idle) {
        m_state = State::Loading;
        lock.unlock();
        load();
        lock.lock();
    }
    m_done.wait(lock, [this] { return m_state == State::Done; });
    return m_ok ? &m_api : nullptr;
}

QByteArray MpvLibrary::error()
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void MpvLibrary::load()
{
    void* handle = dlopen(m_fileName.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        finish(nullptr, text ? QByteArray(text) : m_fileName + ": cannot be opened");
        return;
    }

    MpvApi api{};
    QByteArray error;
    // The version first: the other functions are only known by their names
    // in the major version the headers describe.
    if (resolve(handle, "mpv_client_api_version", api.client_api_version, error)) {
        const unsigned long version = api.client_api_version();
        if (version >> 16 != MPV_CLIENT_API_VERSION >> 16)
            error = m_fileName + ": client API " + QByteArray::number(quint64(version >> 16)) + '.'
                + QByteArray::number(quint64(version & 0xffff)) + ", the player needs "
                + QByteArray::number(quint64(MPV_CLIENT_API_VERSION >> 16)) + ".x";
    }
    bool ok = error.isEmpty();
#define VEXO_MPV_RESOLVE(name) ok = ok && resolve(handle, "mpv_" #name, api.name, error);
    VEXO_MPV_FUNCTIONS(VEXO_MPV_RESOLVE)
#undef VEXO_MPV_RESOLVE
    if (!ok) {
        dlclose(handle);
        finish(nullptr, error);
        return;
    }
    finish(&api, {});
}

void MpvLibrary::finish(const MpvApi* api, QByteArray error)
{
    if (!api)
        qWarning("player: libmpv could not be loaded: %s", error.constData());
    {
        std::lock_guard lock(m_mutex);
        if (api)
            m_api = *api;
        m_ok = api != nullptr;
        m_error = std::move(error);
        m_state = State::Done;
    }
    m_done.notify_all();
}
