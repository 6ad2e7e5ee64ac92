#include "player/SoundLibraryLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

// Formats a message of a sound library, cut at a bound.
QByteArray formatted(const char* format, va_list args)
{
    char text[1024];
    const int n = format ? std::vsnprintf(text, sizeof text, format, args) : -1;
    return n < 0 ? QByteArray() : QByteArray(text).trimmed();
}

void logSound(QtMsgType type, const char* library, const QByteArray& text)
{
    const QLoggingCategory& category = soundLibraryCategory();
    if (!category.isEnabled(type))
        return;
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    if (type == QtWarningMsg)
        logger.warning("%s: %s", library, text.constData());
    else if (type == QtInfoMsg)
        logger.info("%s: %s", library, text.constData());
    else
        logger.debug("%s: %s", library, text.constData());
}

// ALSA's error handler (snd_lib_error_handler_t): its messages are errors.
void alsaMessage(const char* file, int line, const char* function, int err, const char* format, ...)
{
    if (!soundLibraryCategory().isWarningEnabled())
        return;
    va_list args;
    va_start(args, format);
    QByteArray text = formatted(format, args);
    va_end(args);
    if (err != 0)
        text += QByteArray(": ") + std::strerror(err < 0 ? -err : err);
    logSound(QtWarningMsg, "ALSA",
             QByteArray(file ? file : "?") + ':' + QByteArray::number(line) + " (" + (function ? function : "?") + ") "
                 + text);
}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

// PipeWire's logger: a spa_log interface of version 0 (levels, and log and
// logv), which PipeWire keeps when it is set before its first pw_init. Its
// last pw_deinit puts PipeWire's own logger (stderr) back for the next
// pw_init, and libmpv's PipeWire output pairs the two at every open; so the
// process holds one initialisation of its own for its life.
struct SpaCallbacks {
    const void* funcs;
    void* data;
};
struct SpaInterface {
    const char* type;
    uint32_t version;
    SpaCallbacks cb;
};
struct SpaLog {
    SpaInterface iface;
    int level;
};
struct SpaLogMethods {
    uint32_t version;
    void (*log)(void* object, int level, const char* file, int line, const char* func, const char* format, ...);
    void (*logv)(void* object, int level, const char* file, int line, const char* func, const char* format,
                 va_list args);
};

QtMsgType pipewireType(int level)
{
    // 1 error, 2 warning, 3 information, 4 debug, 5 trace.
    return level <= 2 ? QtWarningMsg : level == 3 ? QtInfoMsg : QtDebugMsg;
}

void pipewireLogv(void*, int level, const char*, int, const char*, const char* format, va_list args)
{
    const QtMsgType type = pipewireType(level);
    if (soundLibraryCategory().isEnabled(type))
        logSound(type, "PipeWire", formatted(format, args));
}

void pipewireLog(void* object, int level, const char* file, int line, const char* func, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    pipewireLogv(object, level, file, line, func, format, args);
    va_end(args);
}

const SpaLogMethods pipewireMethods{0, pipewireLog, pipewireLogv};
SpaLog pipewireLogger{{"Spa:Pointer:Interface:Log", 0, {&pipewireMethods, nullptr}}, 2};

// A symbol of a library the process has loaded already; null otherwise.
void* loadedSymbol(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    // Kept: the process loaded it anyway, and the handler stays set.
    return handle ? dlsym(handle, name) : nullptr;
}

} // namespace

const QLoggingCategory& soundLibraryCategory()
{
    // Made once, never destroyed: the libraries' threads may log as the
    // process exits.
    static const QLoggingCategory* category = new QLoggingCategory("vexo.player.sound", QtCriticalMsg);
    return *category;
}

void routeSoundLibraryMessages()
{
    static std::mutex mutex;
    static bool alsa = false;
    static bool pipewire = false;
    std::lock_guard lock(mutex);
    if (!alsa) {
        if (auto set = reinterpret_cast<int (*)(AlsaErrorHandler)>(
                loadedSymbol("libasound.so.2", "snd_lib_error_set_handler"))) {
            set(&alsaMessage);
            alsa = true;
        }
    }
    if (!pipewire) {
        auto set = reinterpret_cast<void (*)(SpaLog*)>(loadedSymbol("libpipewire-0.3.so.0", "pw_log_set"));
        auto init = reinterpret_cast<void (*)(int*, char***)>(loadedSymbol("libpipewire-0.3.so.0", "pw_init"));
        if (set && init) {
            set(&pipewireLogger);
            init(nullptr, nullptr);
            pipewire = true;
        }
    }
}
