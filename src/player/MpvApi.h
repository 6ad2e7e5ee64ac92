// libmpv, loaded at run time. The program does not link libmpv: its large tree
// of libraries would cost the dynamic loader a good part of the process's
// start. MpvLibrary dlopens it once, on a thread of its own when preloaded,
// and fills a table of the functions the player calls; the first user waits
// for a load in progress. Once loaded, libmpv stays loaded for the life of the
// process.
//
// libav logs through the first libmpv core made in the process, and straight
// to stderr once that core is gone. The library therefore makes a core of its
// own before any other and keeps it for the life of the process; its log goes
// to the "vexo.player.libav" category, which shows nothing unless asked. So do
// the sound libraries' messages (player/SoundLibraryLog.h), once loaded.
//
// A preload can also make one libmpv core ready on its thread (created with
// the engine's options, initialised, with its software renderer), which the
// first engine asking with the same options takes instead of making its own.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <atomic>
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <thread>

// The libmpv functions the player uses, each named without its "mpv_"
// prefix. The headers give the types only.
#define VEXO_MPV_FUNCTIONS(X)                                                                                 \
    X(create) X(initialize) X(terminate_destroy) X(set_option_string) X(observe_property)                     \
    X(set_property_string) X(set_property_async) X(get_property) X(get_property_async) X(get_property_string) X(command)             \
    X(command_ret) X(command_async) X(wait_event) X(set_wakeup_callback) X(request_log_messages) X(free)        \
    X(free_node_contents) X(render_context_create) X(render_context_free) X(render_context_set_update_callback) \
    X(render_context_update) X(render_context_get_info) X(render_context_render) X(hook_add) X(hook_continue)

struct MpvApi {
    decltype(&::mpv_client_api_version) client_api_version;
#define VEXO_MPV_SLOT(name) decltype(&::mpv_##name) name;
    VEXO_MPV_FUNCTIONS(VEXO_MPV_SLOT)
#undef VEXO_MPV_SLOT
};

// A log line with the query and fragment of every URL in it cut off.
QByteArray withoutUrlQueries(const QByteArray& line);

// libmpv options, in the order they are set.
using MpvOptions = QList<QPair<QByteArray, QByteArray>>;

// A libmpv core: its handle, initialised, and its software render context
// (null when libmpv has none). Both null when it could not be made.
struct MpvCore {
    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
};

class MpvLibrary {
public:
    // The shared object to dlopen: a file name the dynamic loader searches
    // for, or a path.
    explicit MpvLibrary(QByteArray fileName);
    // Waits for a preload in progress and destroys a spare core nobody took.
    ~MpvLibrary();
    MpvLibrary(const MpvLibrary&) = delete;
    MpvLibrary& operator=(const MpvLibrary&) = delete;

    // The libmpv the program was built against (its SONAME). Never destroyed.
    static MpvLibrary& shared();

    // Starts loading on a thread of its own and returns at once. Does nothing
    // when the library is loading or loaded already.
    void preload();
    // The same, and once loaded, makes a spare core with these options on
    // that thread. Sets the C locale for numbers, which libmpv needs.
    // With a clip (a media file's bytes), another thread meanwhile plays it
    // on a core of its own, with these options but no picture or sound, up
    // to its first frame, and destroys that core: libmpv's demuxers and
    // decoders open the next stream faster, their code paged in and their
    // tables made.
    void preload(const MpvOptions& spareOptions, QByteArray warmUpClip = {});
    // Waits until a preload's clip has played and its core is gone (at once
    // when there is none).
    void waitForWarmUp();
    // Whether the clip played up to its first frame.
    bool warmedUp() const { return m_warmedUp; }
    // The functions, once loaded (waits for a load in progress, or loads
    // here). Null when the library cannot be opened, lacks a function or
    // speaks another major version of the client API; that is logged once.
    const MpvApi* api();
    // Why api() is null; empty otherwise.
    QByteArray error();
    const QByteArray& fileName() const { return m_fileName; }

    // A core made with options, the caller's to destroy(): the spare when it
    // was made with the same options (waits for a preload still making it),
    // else a new one; a spare of other options is destroyed. Null cores when
    // libmpv cannot be loaded, created or initialised; that is logged.
    MpvCore makeCore(const MpvOptions& options);
    // Frees the render context, then ends and destroys the core.
    void destroy(MpvCore& core);
    // Destroys a spare core nobody took, waiting for a preload in progress.
    void releaseSpare();

    // Cores this library has created so far, the spare included (the
    // warm-up's core is not).
    int coresMade() const;
    // Cores of any library alive in the process now.
    static int coresAlive();

private:
    enum class State { Idle, Loading, Done };

    void load(MpvOptions spareOptions, QByteArray warmUpClip);
    void warmUp(const MpvApi& api, MpvOptions options, const QByteArray& clip);
    void endWarmUp();
    void finish(const MpvApi* api, QByteArray error);
    // A core created with options and initialised, alive until destroy();
    // null when libmpv refused, which is logged. Counted as made when asked.
    mpv_handle* initialisedCore(const MpvApi& api, const MpvOptions& options, bool counted);
    MpvCore createCore(const MpvApi& api, const MpvOptions& options);

    const QByteArray m_fileName;
    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Idle;
    std::thread m_thread;
    MpvApi m_api{};
    bool m_ok = false;
    QByteArray m_error;

    // The preload's core: being made, then kept until taken or released.
    bool m_makingSpare = false;
    MpvCore m_spare;
    MpvOptions m_spareOptions;
    std::atomic<int> m_coresMade{0};

    // The warm-up: from the preload that asks for it until its core is gone.
    bool m_warmingUp = false;
    std::atomic<bool> m_warmedUp{false};
    std::thread m_warmUpThread;
};
