/*
 * Runs a line-based command reader for tests. Probe is parented to the application and watches
 * standard input with a socket notifier. It splits the input into lines and answers "dump" with a
 * walk of every visible top-level widget, writing to standard output. An application-wide event
 * filter hooks each VideoSurface as it is shown, so the first painted frame is reported once.
 * startTestProbeFromEnvironment creates the probe only when Settings enables it, and it needs qApp
 * to exist because qApp is Probe's parent.
 */
#include "app/TestProbe.h"

#include "platform/Settings.h"
#include "player/VideoSurface.h"
#include "uikit/Slider.h"
#include "uikit/ViewHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

// Backslashes are escaped before newlines, so a literal backslash-n in the text stays distinct
// from an escaped newline. Tabs become spaces because tabs separate the fields.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

QString textOf(const QWidget* widget)
{
    // Specific widget kinds are checked before the generic text property, because a slider or a
    // video surface reports its state rather than text.
    if (const auto* surface = qobject_cast<const VideoSurface*>(widget))
        return QStringLiteral("painted=%1").arg(surface->paintedFrames());
    if (const auto* slider = qobject_cast<const Slider*>(widget))
        return QStringLiteral("value=%1/%2").arg(slider->value(), 0, 'f', 2).arg(slider->maximumValue(), 0, 'f', 2);
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        // A field with any non-normal echo mode shows one bullet per character, which gives the
        // length but never the content.
        if (field->echoMode() != QLineEdit::Normal)
            return QString(field->text().size(), QChar(0x2022));
        // An empty field reports its placeholder instead.
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    }
    const QVariant text = widget->property("text");
    // A widget without a text property convertible to a string reports empty text.
    return text.canConvert<QString>() ? text.toString() : QString();
}

// Alpha below 0.02 counts as not showing, the same cutoff dumpWidget applies.
bool shows(const QWidget* widget) { return widget->isVisible() && UI::alpha(widget) >= 0.02; }

// The topmost widget that shows at a point on screen, within widget.
const QWidget* topAt(const QWidget* widget, QPoint global)
{
    if (!shows(widget) || !QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global))
        return nullptr;
    // Children are scanned last to first, so a later sibling, which paints over earlier ones, wins
    // the hit; child windows are skipped.
    const QObjectList& children = widget->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (const auto* w = qobject_cast<const QWidget*>(*it); w && !w->isWindow())
            if (const QWidget* hit = topAt(w, global))
                return hit;
    // When no child covers the point, the widget itself is topmost.
    return widget;
}

// The widget and what shows of it: visible, not transparent, inside its
// parents; "top" when what shows at its centre is the widget or its content.
void dumpWidget(const QWidget* top, const QWidget* widget, QRect clip, double alpha, QByteArray& out)
{
    if (!widget->isVisible())
        return;
    // Alpha multiplies down the tree; for example, a 0.5 parent and a 0.5 child give 0.25, so a
    // faded parent can hide its children too.
    alpha *= UI::alpha(widget);
    if (alpha < 0.02)
        return;
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The clip narrows to the intersection with each ancestor, so the reported rectangle is only
    // the part inside every parent.
    clip &= global;
    if (clip.isEmpty())
        return;
    // The hit test starts from the top-level widget at the clipped centre; a hit on a descendant
    // counts as the widget's own content.
    const QWidget* hit = topAt(top, clip.center());
    const bool onTop = hit && (hit == widget || widget->isAncestorOf(hit));
    // The fields are separated by tabs: class, object name, "x y w h", top or under, and the
    // escaped text.
    out += QStringLiteral("probe: %1\t%2\t%3 %4 %5 %6\t%7\t%8\n")
               .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
               .arg(clip.x())
               .arg(clip.y())
               .arg(clip.width())
               .arg(clip.height())
               .arg(onTop ? QStringLiteral("top") : QStringLiteral("under"), oneLine(textOf(widget)))
               .toUtf8();
    for (const QObject* child : widget->children())
        if (const auto* w = qobject_cast<const QWidget*>(child); w && !w->isWindow())
            dumpWidget(top, w, clip, alpha, out);
}

void answer(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

class Probe : public QObject {
public:
    Probe() : QObject(qApp), m_input(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Probe::readInput);
        // An application-wide filter sees every object's events, which is how each VideoSurface is
        // caught as it is shown.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the first picture has been reported, Show events are no longer examined.
        if (event->type() == QEvent::Show && !m_picturePainted) {
            if (auto* surface = qobject_cast<VideoSurface*>(watched)) {
                connect(surface, &VideoSurface::frameInPlace, this, [this] {
                    // Several surfaces may be connected; the flag lets only the first frameInPlace
                    // print.
                    if (!m_picturePainted)
                        answer("probe: picture painted\n");
                    m_picturePainted = true;
                });
            }
        }
        // Never consumes an event.
        return false;
    }

private:
    void readInput()
    {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // End of input or a read error disables the notifier, so a closed stream does not keep
        // triggering reads.
        if (n <= 0) {
            m_input.setEnabled(false); // closed: no more commands
            return;
        }
        m_pending.append(chunk, int(n));
        // Once more than 4096 bytes are buffered, the whole buffer is discarded before parsing,
        // including any complete lines in it.
        if (m_pending.size() > 4096)
            m_pending.clear();
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
            // Trimmed, so " dump" or "dump\r" also match; an empty line gets the unknown-command
            // answer.
            const QByteArray command = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (command == "dump")
                dump();
            else
                answer("probe: unknown command\n");
        }
    }

    void dump()
    {
        QByteArray out;
        // Each visible top-level window is dumped with itself as the hit-test root, starting at
        // full opacity and at its own screen rectangle.
        for (const QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                dumpWidget(top, top, QRect(top->mapToGlobal(QPoint(0, 0)), top->size()), 1.0, out);
        out += "probe: end\n";
        // The whole dump goes out in one write and one flush, ending with "probe: end" so a reader
        // knows where it stops.
        answer(out);
    }

    QSocketNotifier m_input;
    QByteArray m_pending;
    bool m_picturePainted = false;
};

} // namespace

void startTestProbeFromEnvironment()
{
    // The bare new is owned through its qApp parent.
    if (Settings::testProbe())
        new Probe;
}
