// The whole client on the bench's X display: the vexo-hd program with its test
// probe against a demo CMS of this process whose streams are a 1080p30 test
// stream, put in full screen with a tap through XTest; and a player of libmpv's
// own X11 output as a process on the same display and stream. CPU is read
// from /proc, for the programs and for the X server.
#pragma once

#include "DemoCms.h"
#include "PlayerBench.h"
#include "support/ClientEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <optional>

namespace clientx11 {

// CPU seconds so far of a process's threads, summed by thread name.
inline QMap<QString, double> threadSeconds(qint64 pid)
{
    QMap<QString, double> out;
    for (const QString& tid : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(tid));
        if (comm.open(QIODevice::ReadOnly))
            out[QString::fromUtf8(comm.readAll().trimmed())] += std::max(0.0, cpuSeconds(pid, tid.toLongLong()));
    }
    return out;
}

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Repeats until done holds or timeoutMs pass, running the event loop between tries.
template <typename F>
bool waitFor(F done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        runFor(50);
    }
    return true;
}

// A demo CMS pool whose every quality (and the radio's) is the segments of one test stream.
inline bool makePool(const QString& segments, const QString& pool)
{
    QDir dir(pool);
    for (const char* kind : {"low", "std", "hd", "radio"}) {
        if (!dir.mkpath(kind))
            return false;
        QFile made(QDir(segments).filePath(QStringLiteral("made.m3u8")));
        if (!made.open(QIODevice::ReadOnly))
            return false;
        const QByteArray playlist = made.readAll();
        QFile index(dir.filePath(QStringLiteral("%1/index.m3u8").arg(kind)));
        if (!index.open(QIODevice::WriteOnly) || index.write(playlist) != playlist.size())
            return false;
        for (const QString& name : QDir(segments).entryList({QStringLiteral("seg*.ts")}))
            QFile::link(QDir(segments).filePath(name), dir.filePath(QStringLiteral("%1/%2").arg(kind, name)));
    }
    QFile stamp(dir.filePath(QStringLiteral("pool.txt")));
    return stamp.open(QIODevice::WriteOnly) && stamp.write("bench pool\n") > 0;
}

// Mouse taps on the display through XTest.
class Pointer {
public:
    Pointer() : m_display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isValid() const { return m_display != nullptr; }
    void tap(QPoint at)
    {
        XTestFakeMotionEvent(m_display, 0, at.x(), at.y(), CurrentTime);
        XFlush(m_display);
        runFor(30);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XFlush(m_display);
        runFor(60);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

// One widget of the probe's list: class, object name, rectangle, text.
struct Shown {
    QString className, objectName, text;
    QRect rect;
};

// The vexo-hd program and its probe.
class Client {
public:
    bool start(const QString& program, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_out += m_process.readAllStandardOutput();
            m_pictureInPlace = m_pictureInPlace || m_out.contains("probe: picture painted");
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_process.readAllStandardError(); });
        m_process.start(program, {});
        return m_process.waitForStarted(5000);
    }
    ~Client()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    qint64 pid() const { return m_process.processId(); }
    // Whether the probe said that the first picture was painted (or is in place under a cover).
    bool pictureInPlace() const { return m_pictureInPlace; }

    // What shows now; empty when the probe does not answer within 3 s.
    QList<Shown> shown()
    {
        m_out.clear();
        m_process.write("dump\n");
        if (!waitFor([this] { return m_out.contains("probe: end\n"); }, 3000))
            return {};
        QList<Shown> list;
        for (const QByteArray& raw : m_out.split('\n')) {
            const QList<QByteArray> f = QString::fromUtf8(raw).toUtf8().split('\t');
            if (f.size() < 5 || !f[0].startsWith("probe: "))
                continue;
            const QList<QByteArray> r = f[2].split(' ');
            if (r.size() != 4)
                continue;
            list.append({QString::fromUtf8(f[0].mid(7)), QString::fromUtf8(f[1]), QString::fromUtf8(f[4]),
                         QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt())});
        }
        return list;
    }

private:
    QProcess m_process;
    QByteArray m_out;
    bool m_pictureInPlace = false;
};

inline const Shown* find(const QList<Shown>& list, const std::function<bool(const Shown&)>& pred)
{
    for (const Shown& s : list)
        if (pred(s))
            return &s;
    return nullptr;
}

// The bottom bar's full-screen button: its rightmost button.
inline std::optional<QPoint> fullScreenButton(const QList<Shown>& list)
{
    const Shown* bar = find(list, [](const Shown& s) { return s.className == QLatin1String("PlayerBottomBar"); });
    if (!bar)
        return std::nullopt;
    const Shown* right = nullptr;
    for (const Shown& s : list)
        if (s.className == QLatin1String("ALButton") && bar->rect.contains(s.rect.center())
            && (!right || s.rect.x() > right->rect.x()))
            right = &s;
    return right ? std::optional(right->rect.center()) : std::nullopt;
}

inline int paintedFrames(const QList<Shown>& list)
{
    const Shown* surface = find(list, [](const Shown& s) { return s.className == QLatin1String("VideoSurface"); });
    return surface ? surface->text.mid(QStringLiteral("painted=").size()).toInt() : -1;
}

} // namespace clientx11
