// A private X display for driving the real program as a person would: an
// Xvfb server of 1024 x 768 whose frame buffer is read for screenshots, and
// mouse and keyboard input sent to it through the XTest extension.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct _XDisplay;

class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the server on a free display number; false (with errorString) when it cannot.
    bool start();
    QString errorString() const { return m_error; }
    // ":N", for the programs' DISPLAY.
    QString displayName() const { return QStringLiteral(":%1").arg(m_number); }

    // What the screen shows now.
    QImage screenshot() const;

    void tap(QPoint at);
    // Press at from, move to to in steps, release.
    void drag(QPoint from, QPoint to, int steps = 12);
    // Types printable ASCII text.
    void type(const QString& text);
    // A key by its X name ("Return", "BackSpace").
    void key(const char* keysymName);

private:
    void pressKeysym(unsigned long keysym);
    void pause(int ms) const;

    QProcess m_server;
    QTemporaryDir m_frameBufferDir;
    _XDisplay* m_display = nullptr;
    int m_number = -1;
    QString m_error;
};

// Share of the pixels of area whose brightness is above 40 of 255 (0..1).
double litShare(const QImage& image, const QRect& area);
// How many distinct colours (in steps of 16 per channel) area holds.
int colourCount(const QImage& image, const QRect& area);
