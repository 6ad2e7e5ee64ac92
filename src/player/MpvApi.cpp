#include "player/MpvApi.h"

#include "platform/LogCategories.h"
#include "platform/PoolThreads.h"
#include "player/SoundLibraryLog.h"

#include <QThreadPool>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<int> aliveCount{0};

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

// A memory file holding data, read from its start; -1 when it cannot be made.
int memoryFile(const char* name, const QByteArray& data)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How long a warm-up may take before its core is ended anyway.
constexpr auto WarmUpLimit = std::chrono::seconds(5);

// Made once, never destroyed: messages may come from libmpv's threads as the
// process exits.
const QLoggingCategory& libavCategory()
{
    // Shown only when asked for (QT_LOGGING_RULES), never on the console by default.
    static const QLoggingCategory* category = new QLoggingCategory("vexo.player.libav", QtCriticalMsg);
    return *category;
}

// The log of the core that libav logs through, in the libav category: errors
// as warnings, warnings as information, the rest as debug lines.
void forwardLog(MpvApi api, mpv_handle* core)
{
    for (;;) {
        const mpv_event* event = api.wait_event(core, -1);
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            return;
        if (event->event_id != MPV_EVENT_LOG_MESSAGE || !event->data)
            continue;
        const auto* message = static_cast<const mpv_event_log_message*>(event->data);
        const QByteArray text = withoutUrlQueries(QByteArray(message->text).trimmed());
        const QtMsgType type = message->log_level <= MPV_LOG_LEVEL_ERROR ? QtWarningMsg
            : message->log_level <= MPV_LOG_LEVEL_WARN                   ? QtInfoMsg
                                                                         : QtDebugMsg;
        const QLoggingCategory& category = libavCategory();
        if (!category.isEnabled(type))
            continue;
        QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
        if (type == QtWarningMsg)
            logger.warning("%s: %s", message->prefix, text.constData());
        else if (type == QtInfoMsg)
            logger.info("%s: %s", message->prefix, text.constData());
        else
            logger.debug("%s: %s", message->prefix, text.constData());
    }
}

// libav takes the first core made in the process for its log, and writes to
// stderr once that core is destroyed: this one is made before any other, and
// lives as long as the process. Only made, not initialised: it plays nothing.
void makeLogCore(const MpvApi& api)
{
    static std::once_flag made;
    std::call_once(made, [&api] {
        mpv_handle* core = api.create();
        if (!core)
            return;
        api.request_log_messages(core, "v");
        std::thread reader(forwardLog, api, core);
        pthread_setname_np(reader.native_handle(), "vexo-mpvlog");
        reader.detach();
    });
}

} // namespace

QByteArray withoutUrlQueries(const QByteArray& line)
{
    auto schemeChar = [](char c) { return std::isalnum(uchar(c)) || c == '+' || c == '-' || c == '.'; };
    auto urlEnd = [](char c) { return std::isspace(uchar(c)) || c == '\'' || c == '"'; };
    QByteArray result;
    result.reserve(line.size());
    qsizetype from = 0;
    for (qsizetype at = line.indexOf("://"); at > 0; at = line.indexOf("://", at + 3)) {
        qsizetype start = at;
        while (start > from && schemeChar(line[start - 1]))
            --start;
        if (start == at)
            continue;
        qsizetype end = at + 3;
        while (end < line.size() && !urlEnd(line[end]) && line[end] != '?' && line[end] != '#')
            ++end;
        result += line.mid(from, end - from);
        while (end < line.size() && !urlEnd(line[end]))
            ++end;
        from = end;
        at = std::max(at, end - 3);
    }
    result += line.mid(from);
    return result;
}

MpvLibrary::MpvLibrary(QByteArray fileName)
    : m_fileName(std::move(fileName))
{
}

MpvLibrary::~MpvLibrary()
{
    releaseSpare();
    if (m_thread.joinable())
        m_thread.join();
    // Started by the load thread, which has ended.
    if (m_warmUpThread.joinable())
        m_warmUpThread.join();
}

MpvLibrary& MpvLibrary::shared()
{
    // Leaked: a preload may still run while the process exits.
    static MpvLibrary* library = new MpvLibrary(QByteArrayLiteral(VEXO_MPV_SONAME));
    return *library;
}

void MpvLibrary::preload()
{
    preload(MpvOptions());
}

void MpvLibrary::preload(const MpvOptions& spareOptions, QByteArray warmUpClip)
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Idle)
        return;
    m_state = State::Loading;
    // The shared pool decodes replies: no task of it may wait for the open.
    startPoolThreads(QThreadPool::globalInstance());
    if (!spareOptions.isEmpty()) {
        // libmpv needs the C locale for numbers: set on the caller's thread,
        // as an engine does, before the core is made on the other.
        std::setlocale(LC_NUMERIC, "C");
        m_makingSpare = true;
    }
    m_warmingUp = !warmUpClip.isEmpty();
    m_thread = std::thread([this, spareOptions, clip = std::move(warmUpClip)] { load(spareOptions, clip); });
    pthread_setname_np(m_thread.native_handle(), "vexo-mpvload");
}

const MpvApi* MpvLibrary::api()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::Idle) {
        m_state = State::Loading;
        lock.unlock();
        load({}, {});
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

void MpvLibrary::load(MpvOptions spareOptions, QByteArray warmUpClip)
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
    // libmpv brought the sound libraries: their messages go to a log category
    // before any audio output opens.
    routeSoundLibraryMessages();
    makeLogCore(api);
    finish(&api, {});
    if (!warmUpClip.isEmpty()) {
        // Made before the spare, so that the two cores open at the same time.
        m_warmUpThread = std::thread([this, api, spareOptions, warmUpClip] { warmUp(api, spareOptions, warmUpClip); });
        pthread_setname_np(m_warmUpThread.native_handle(), "vexo-mpvwarm");
    }
    if (spareOptions.isEmpty())
        return;

    const MpvCore spare = createCore(api, spareOptions);
    {
        std::lock_guard lock(m_mutex);
        m_spare = spare;
        m_spareOptions = std::move(spareOptions);
        m_makingSpare = false;
    }
    m_done.notify_all();
}

void MpvLibrary::finish(const MpvApi* api, QByteArray error)
{
    if (!api)
        qCWarning(lcPlayer, "player: libmpv could not be loaded: %s", error.constData());
    {
        std::lock_guard lock(m_mutex);
        if (api)
            m_api = *api;
        m_ok = api != nullptr;
        m_error = std::move(error);
        m_state = State::Done;
        if (!api) {
            m_makingSpare = false;
            m_warmingUp = false;
        }
    }
    m_done.notify_all();
}

void MpvLibrary::warmUp(const MpvApi& api, MpvOptions options, const QByteArray& clip)
{
    const int fd = memoryFile("vexo-warm-up", clip);
    options.append({QByteArray("vo"), QByteArray("null")});
    options.append({QByteArray("ao"), QByteArray("null")});
    MpvCore core{fd >= 0 ? initialisedCore(api, options, false) : nullptr, nullptr};
    if (core.mpv) {
        const QByteArray url = "fd://" + QByteArray::number(fd);
        const char* command[] = {"loadfile", url.constData(), nullptr};
        if (api.command(core.mpv, command) >= 0) {
            // Until its first frame is ready, or it could not be played.
            const auto deadline = std::chrono::steady_clock::now() + WarmUpLimit;
            for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
                const mpv_event* event = api.wait_event(core.mpv, std::chrono::duration<double>(deadline - now).count());
                if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                    m_warmedUp = true;
                    break;
                }
                if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN)
                    break;
            }
        }
        destroy(core);
    }
    if (fd >= 0)
        ::close(fd);
    endWarmUp();
}

void MpvLibrary::endWarmUp()
{
    {
        std::lock_guard lock(m_mutex);
        m_warmingUp = false;
    }
    m_done.notify_all();
}

void MpvLibrary::waitForWarmUp()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return !m_warmingUp; });
}

mpv_handle* MpvLibrary::initialisedCore(const MpvApi& api, const MpvOptions& options, bool counted)
{
    mpv_handle* mpv = api.create();
    if (!mpv) {
        qCWarning(lcPlayer, "player: libmpv could not be created");
        return nullptr;
    }
    if (counted)
        ++m_coresMade;
    ++aliveCount;
    for (const auto& [name, value] : options) {
        if (api.set_option_string(mpv, name.constData(), value.constData()) < 0)
            qCWarning(lcPlayer, "player: libmpv refused option %s", name.constData());
    }
    if (api.initialize(mpv) < 0) {
        qCWarning(lcPlayer, "player: libmpv could not be initialised");
        api.terminate_destroy(mpv);
        --aliveCount;
        return nullptr;
    }
    return mpv;
}

MpvCore MpvLibrary::createCore(const MpvApi& api, const MpvOptions& options)
{
    // Any thread may create it: the software renderer has no context to be current.
    MpvCore core{initialisedCore(api, options, true), nullptr};
    if (!core.mpv)
        return {};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (api.render_context_create(&core.render, core.mpv, params) < 0) {
        qCWarning(lcPlayer, "player: libmpv software renderer unavailable");
        core.render = nullptr;
    }
    return core;
}

MpvCore MpvLibrary::makeCore(const MpvOptions& options)
{
    const MpvApi* api = this->api();
    if (!api)
        return {};
    // libmpv needs the C locale for numbers; Qt sets the user's.
    std::setlocale(LC_NUMERIC, "C");
    MpvCore spare;
    bool sameOptions = false;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return !m_makingSpare; });
        spare = std::exchange(m_spare, MpvCore());
        sameOptions = m_spareOptions == options;
    }
    if (spare.mpv) {
        if (sameOptions)
            return spare;
        destroy(spare);
    }
    return createCore(*api, options);
}

void MpvLibrary::destroy(MpvCore& core)
{
    // A core exists only once the library is loaded, and the table stays.
    if (core.render)
        m_api.render_context_free(core.render);
    if (core.mpv) {
        m_api.terminate_destroy(core.mpv);
        --aliveCount;
    }
    core = MpvCore();
}

void MpvLibrary::releaseSpare()
{
    MpvCore spare;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return !m_makingSpare; });
        spare = std::exchange(m_spare, MpvCore());
    }
    destroy(spare);
}

int MpvLibrary::coresMade() const
{
    return m_coresMade;
}

int MpvLibrary::coresAlive()
{
    return aliveCount;
}
