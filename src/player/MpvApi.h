// libmpv, loaded at run time. The program does not link libmpv: its large tree
// of libraries would cost the dynamic loader a good part of the process's
// start. MpvLibrary dlopens it once, on a thread of its own when preloaded,
// and fills a table of the functions the player calls; the first user waits
// for a load in progress. Once loaded, libmpv stays loaded for the life of the
// process.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mutex>
#include <thread>

// The libmpv functions the player uses. The headers give the types only.
struct MpvApi {
    decltype(&::mpv_client_api_version) client_api_version;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_get_property_async) get_property_async;
    decltype(&::mpv_get_property_string) get_property_string;
    decltype(&::mpv_command) command;
    decltype(&::mpv_command_ret) command_ret;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_request_log_messages) request_log_messages;
    decltype(&::mpv_free) free;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
    decltype(&::mpv_render_context_get_info) render_context_get_info;
    decltype(&::mpv_render_context_render) render_context_render;
};

class MpvLibrary {
public:
    // The shared object to dlopen: a file name the dynamic loader searches
    // for, or a path.
    explicit MpvLibrary(QByteArray fileName);
    // Waits for a preload in progress.
    ~MpvLibrary();
    MpvLibrary(const MpvLibrary&) = delete;
    MpvLibrary& operator=(const MpvLibrary&) = delete;

    // The libmpv the program was built against (its SONAME). Never destroyed.
    static MpvLibrary& shared();

    // Starts loading on a thread of its own and returns at once. Does nothing
    // when the library is loading or loaded already.
    void preload();
    // The functions, once loaded (waits for a load in progress, or loads
    // here). Null when the library cannot be opened, lacks a function or
    // speaks another major version of the client API; that is logged once.
    const MpvApi* api();
    // Why api() is null; empty otherwise.
    QByteArray error();
    const QByteArray& fileName() const { return m_fileName; }

private:
    enum class State { Idle, Loading, Done };

    void load();
    void finish(const MpvApi* api, QByteArray error);

    const QByteArray m_fileName;
    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Idle;
    std::thread m_thread;
    MpvApi m_api{};
    bool m_ok = false;
    QByteArray m_error;
};
