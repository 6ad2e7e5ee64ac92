/*
 * Runs a private Xvfb X server for journey tests and drives it as a user would. start picks a free
 * display number, launches Xvfb writing its frame buffer into a temporary folder, and opens an
 * Xlib connection that must offer XTest. tap, drag, type and key inject pointer and key events
 * through XTest, syncing and pausing after each so the programs can react, and screenshot reads
 * the frame buffer file back as an image. litShare and colourCount measure an area of such an
 * image. The input methods use the display start opened, and the destructor closes it and stops
 * the server.
 */
#include "Desktop.h"

#include "support/Wait.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtEndian>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The XWD header that Xvfb's frame buffer file starts with: 25 big-endian words.
enum XwdField {
    // Word indexes into the header; pixels start HeaderSize bytes in, after ColourCount colour
    // entries of 12 bytes each.
    HeaderSize = 0,
    PixmapWidth = 4,
    PixmapHeight = 5,
    ByteOrder = 7,
    BitsPerPixel = 11,
    BytesPerLine = 12,
    ColourCount = 19,
    FieldCount = 25
};

} // namespace

Desktop::Desktop() = default;

// The connection closes before the server stops; the server gets 3 s to end after terminate, then
// is killed.
Desktop::~Desktop()
{
    if (m_display)
        XCloseDisplay(m_display);
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
}

bool Desktop::start()
{
    if (!m_frameBufferDir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // A free display number: none with a lock file, and one the server takes.
    const int first = 200 + int(QRandomGenerator::global()->bounded(400));
    for (int n = first; n < first + 40; ++n) {
        // A lock file means another server holds this number.
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24"), QStringLiteral("-fbdir"), m_frameBufferDir.path(),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(5000)) {
            m_error = QStringLiteral("Xvfb does not start: ") + m_server.errorString();
            return false;
        }
        const QByteArray name = QStringLiteral(":%1").arg(n).toLatin1();
        waitUntil(
            [&] {
                // A server that exits, likely because the number was taken, ends the wait with no
                // connection, so the loop tries the next number.
                if (m_server.state() == QProcess::NotRunning)
                    return true;
                // The server's socket must exist before a connection is tried.
                if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                    return false;
                m_display = XOpenDisplay(name.constData());
                return m_display != nullptr;
            },
            10000);
        if (m_display) {
            int event = 0, error = 0, major = 0, minor = 0;
            if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
                m_error = QStringLiteral("the X server has no XTest extension");
                return false;
            }
            m_number = n;
            return true;
        }
        // No connection within 10 s: stop this server before trying the next number.
        m_server.kill();
        m_server.waitForFinished(3000);
    }
    // The output of the last server tried, as channels are merged.
    m_error = QStringLiteral("no free display for Xvfb: ") + QString::fromLocal8Bit(m_server.readAll());
    return false;
}

QImage Desktop::screenshot() const
{
    QFile file(m_frameBufferDir.filePath(QStringLiteral("Xvfb_screen0")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The header needs all 25 words.
    if (bytes.size() < FieldCount * 4)
        return {};
    auto field = [&](int i) { return qFromBigEndian<quint32>(bytes.constData() + 4 * i); };
    const quint32 width = field(PixmapWidth), height = field(PixmapHeight), stride = field(BytesPerLine);
    // With a HeaderSize of 100 and 256 colours the pixels start at 100 + 256 * 12 = 3172.
    const qint64 offset = qint64(field(HeaderSize)) + qint64(field(ColourCount)) * 12;
    // Only 32 bits per pixel in LSBFirst order, sizes 1 to 8192, rows of at least 4 bytes per
    // pixel and pixel data inside the file are read; anything else gives a null image.
    if (field(BitsPerPixel) != 32 || field(ByteOrder) != 0 /* LSBFirst */ || width == 0 || width > 8192
        || height == 0 || height > 8192 || stride < width * 4 || offset + qint64(stride) * height > bytes.size())
        return {};
    QImage image(reinterpret_cast<const uchar*>(bytes.constData() + offset), int(width), int(height), int(stride),
                 QImage::Format_RGB32);
    return image.copy(); // detach from the file's bytes
}

void Desktop::pause(int ms) const
{
    settle(ms); // the programs' events and our own go on
}

void Desktop::tap(QPoint at)
{
    // Move first, then press and release button 1, each synced and followed by a pause so the
    // press lands where the pointer is.
    XTestFakeMotionEvent(m_display, 0, at.x(), at.y(), CurrentTime);
    XSync(m_display, False);
    pause(40);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XSync(m_display, False);
    pause(60);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
    pause(60);
}

void Desktop::drag(QPoint from, QPoint to, int steps)
{
    XTestFakeMotionEvent(m_display, 0, from.x(), from.y(), CurrentTime);
    XSync(m_display, False);
    pause(40);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XSync(m_display, False);
    pause(40);
    for (int i = 1; i <= steps; ++i) {
        // From (500,100) to (500,450) in 10 steps, step 1 reaches (500,135) and step 10 ends
        // exactly on to; steps must be above zero.
        const QPoint p = from + (to - from) * i / steps;
        XTestFakeMotionEvent(m_display, 0, p.x(), p.y(), CurrentTime);
        XSync(m_display, False);
        pause(16);
    }
    pause(40);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
    pause(60);
}

void Desktop::pressKeysym(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    // A keysym with no key on the keyboard is skipped.
    if (code == 0)
        return;
    // Shifted when the keysym is the key's second level.
    const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym
                       && XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym;
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    XSync(m_display, False);
    pause(15);
}

void Desktop::type(const QString& text)
{
    for (const QChar c : text) {
        // For these characters the code is also the keysym, which pressKeysym relies on.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            continue; // printable ASCII only
        pressKeysym(c.unicode());
    }
    pause(60);
}

void Desktop::key(const char* keysymName)
{
    pressKeysym(XStringToKeysym(keysymName));
    pause(60);
}

double litShare(const QImage& image, const QRect& area)
{
    // The share of pixels in the area, clipped to the image, whose gray is above 40; a 10x10 area
    // with 25 such pixels gives 0.25, and no overlap gives 0.0.
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return 0.0;
    qint64 lit = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
    return double(lit) / (qint64(r.width()) * r.height());
}

int colourCount(const QImage& image, const QRect& area)
{
    const QRect r = area & image.rect();
    QSet<int> colours;
    // Every second pixel each way, with each channel cut to its top 4 bits, so close shades count
    // as one and the count is at most 4096; no overlap gives 0.
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            colours.insert((qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4));
        }
    return int(colours.size());
}
