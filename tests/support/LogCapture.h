// The Qt log lines written while it lives that its filter keeps (all by
// default), from any thread. One capture at a time; the handler before it is
// put back when it goes.
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <functional>
#include <utility>

class LogCapture {
public:
    using Filter = std::function<bool(QtMsgType, const char* category, const QString& text)>;

    explicit LogCapture(Filter filter = {})
        : m_filter(std::move(filter))
    {
        QMutexLocker lock(&mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return m_lines;
    }

    // Lines of one logging category.
    static Filter category(const char* name)
    {
        return [name](QtMsgType, const char* category, const QString&) {
            return category && std::strcmp(category, name) == 0;
        };
    }
    // Warnings whose text holds part.
    static Filter warningsWith(const QString& part)
    {
        return [part](QtMsgType type, const char*, const QString& text) {
            return type == QtWarningMsg && text.contains(part);
        };
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static LogCapture*& current()
    {
        static LogCapture* c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QMutexLocker lock(&mutex());
        LogCapture* c = current();
        if (c && (!c->m_filter || c->m_filter(type, context.category, text)))
            c->m_lines << text;
    }

    Filter m_filter;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Logging rules in force while it lives, such as "vexo.net.info=true" for the
// client's lines below warnings, which show only when asked.
class LogRules {
public:
    explicit LogRules(const QString& rules) { QLoggingCategory::setFilterRules(rules); }
    ~LogRules() { QLoggingCategory::setFilterRules(QString()); }
    LogRules(const LogRules&) = delete;
    LogRules& operator=(const LogRules&) = delete;
};
