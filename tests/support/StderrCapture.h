// What the process writes to its standard error while it lives, at the
// descriptor (Qt's log lines and what libraries write there themselves). The
// earlier standard error is put back when it goes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        if (m_file.open()) {
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops capturing; the lines written so far, without empty ones.
    QList<QByteArray> lines()
    {
        restore();
        m_file.seek(0);
        QList<QByteArray> result;
        for (const QByteArray& line : m_file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                result << line;
        return result;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
