/*
 * Runs helper programs and reads their output line by line. LineProcess splits stdout and stderr
 * into separate line lists as data arrives, and waitForLine scans those lists from a given index
 * until a pattern matches. ClientProcess puts a LineProcess around the client and writes "dump" to
 * its stdin. It then parses the "probe: " lines printed before "probe: end" into a ShownScreen of
 * widgets. waitFor repeats that dump until a predicate holds, and waitForStill also requires the
 * found widget to keep the same rect over two dumps in a row.
 */
#include "Programs.h"

#include "support/Wait.h"

LineProcess::LineProcess(QString name) : m_name(std::move(name))
{
    // Each signal appends whatever is readable to the matching line list, so m_out and m_err grow
    // as the program prints.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOut(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readErr(); });
}

// Stopping here means a program left running by a failed test is still ended.
LineProcess::~LineProcess() { stop(); }

bool LineProcess::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    m_process.setProcessEnvironment(env);
    m_process.start(program, arguments);
    // True once the program has started within 10 s; the output lists stay empty until it prints.
    return m_process.waitForStarted(10000);
}

void LineProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and waits up to 5 s, then kills and waits another 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Drains what the program wrote before exiting so that transcript() and lines() include its
    // last words.
    readOut();
    readErr();
}

namespace {

// partial carries text after the last newline across calls: with partial "ab" and more "c\nde",
// lines gains "abc" and partial becomes "de". A final line with no newline is never appended.
void splitLines(QByteArray& partial, const QByteArray& more, QStringList& lines)
{
    partial += more;
    for (qsizetype end; (end = partial.indexOf('\n')) >= 0;) {
        lines.append(QString::fromUtf8(partial.left(end)));
        partial.remove(0, end + 1);
    }
}

} // namespace

void LineProcess::readOut() { splitLines(m_outPartial, m_process.readAllStandardOutput(), m_out); }

void LineProcess::readErr() { splitLines(m_errPartial, m_process.readAllStandardError(), m_err); }

std::optional<QRegularExpressionMatch> LineProcess::waitForLine(const QRegularExpression& pattern, int timeoutMs,
                                                                int from, bool errors)
{
    // errors selects stderr; the client logs there, while the probe and the demo programs'
    // announcements come on stdout.
    const QStringList& lines = errors ? m_err : m_out;
    std::optional<QRegularExpressionMatch> found;
    // next survives between polls, so each line is tested once, and from lets callers ignore lines
    // printed before their action.
    int next = from;
    waitUntil(
        [&] {
            for (; next < lines.size(); ++next) {
                const QRegularExpressionMatch match = pattern.match(lines[next]);
                if (match.hasMatch()) {
                    found = match;
                    return true;
                }
            }
            // Ends the wait early when the program has exited, since no new line can come; found
            // stays empty then, as on timeout.
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

QString LineProcess::transcript(int lastLines) const
{
    // The last lastLines lines of each stream are kept. Probe lines are dropped after the cut, so
    // the output part may hold fewer lines than that.
    QStringList out = m_out.mid(std::max<qsizetype>(0, m_out.size() - lastLines));
    out.removeIf([](const QString& line) { return line.startsWith(QLatin1String("probe: ")); });
    const QStringList err = m_err.mid(std::max<qsizetype>(0, m_err.size() - lastLines));
    return QStringLiteral("--- %1 output:\n%2\n--- %1 errors:\n%3\n").arg(m_name, out.join('\n'), err.join('\n'));
}

// The pointer points into widgets and is valid only while this ShownScreen lives unchanged;
// callers that keep a widget copy it.
const ShownWidget* ShownScreen::first(const std::function<bool(const ShownWidget&)>& pred) const
{
    for (const ShownWidget& w : widgets)
        if (pred(w))
            return &w;
    return nullptr;
}

QList<ShownWidget> ShownScreen::all(const std::function<bool(const ShownWidget&)>& pred) const
{
    QList<ShownWidget> out;
    for (const ShownWidget& w : widgets)
        if (pred(w))
            out.append(w);
    return out;
}

// Exact text, and only widgets marked on top, so a label hidden under an overlay does not count.
const ShownWidget* ShownScreen::withText(const QString& text) const
{
    return first([&](const ShownWidget& w) { return w.onTop && w.text == text; });
}

// Unlike withText, this ignores onTop, so a covered widget is still found.
const ShownWidget* ShownScreen::named(const QString& objectName) const
{
    return first([&](const ShownWidget& w) { return w.objectName == objectName; });
}

bool ShownScreen::hasTextContaining(const QString& part) const
{
    return first([&](const ShownWidget& w) { return w.onTop && w.text.contains(part); }) != nullptr;
}

// Picks the leftmost on-top text field whose left edge is not left of the label's and whose centre
// lies within 20 px vertically. With a label at x=100 and fields on its row at x=250 and x=600,
// the field at 250 wins.
const ShownWidget* ShownScreen::fieldRightOf(const QString& labelText) const
{
    const ShownWidget* label = withText(labelText);
    if (!label)
        return nullptr;
    const ShownWidget* best = nullptr;
    for (const ShownWidget& w : widgets) {
        if (!w.onTop || (w.className != QLatin1String("TextField") && w.className != QLatin1String("QLineEdit")))
            continue;
        if (w.rect.left() < label->rect.left() || std::abs(w.center().y() - label->center().y()) > 20)
            continue;
        if (!best || w.rect.left() < best->rect.left())
            best = &w;
    }
    return best;
}

// Lists only widgets with text or an object name, one per line, marking covered ones " under"; the
// text fills %7 and the marker fills %8.
QString ShownScreen::describe() const
{
    QStringList out;
    for (const ShownWidget& w : widgets)
        if (!w.text.isEmpty() || !w.objectName.isEmpty())
            out.append(QStringLiteral("%1 %2 (%3,%4 %5x%6)%8 \"%7\"")
                           .arg(w.className, w.objectName)
                           .arg(w.rect.x())
                           .arg(w.rect.y())
                           .arg(w.rect.width())
                           .arg(w.rect.height())
                           .arg(w.text, w.onTop ? QString() : QStringLiteral(" under")));
    return out.join('\n');
}

ClientProcess::ClientProcess() : m_process(QStringLiteral("vexo-hd")) {}

bool ClientProcess::start(const QString& program, const QProcessEnvironment& env)
{
    QProcessEnvironment e = env;
    // The given environment is copied and VEXO_TEST_PROBE=1 is added before the start.
    e.insert(QStringLiteral("VEXO_TEST_PROBE"), QStringLiteral("1"));
    return m_process.start(program, {}, e);
}

ShownScreen ClientProcess::shown(int timeoutMs)
{
    // The line count is taken before writing, so only lines printed in answer to this dump are
    // read.
    const int from = int(m_process.lines().size());
    m_process.write("dump\n");
    ShownScreen screen;
    // On timeout the screen comes back with no widgets, which predicates see as nothing shown.
    const auto end = m_process.waitForLine(QRegularExpression(QStringLiteral("^probe: end$")), timeoutMs, from);
    if (!end)
        return screen;
    const QStringList& lines = m_process.lines();
    for (int i = from; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line == QLatin1String("probe: end"))
            break;
        if (!line.startsWith(QLatin1String("probe: ")))
            continue;
        // Expected layout after "probe: ": class, object name, "x y w h", "top" or another word,
        // then text, separated by tabs. Lines with fewer fields or a rect without four numbers are
        // skipped.
        const QStringList parts = line.mid(7).split(QLatin1Char('\t'));
        if (parts.size() < 5)
            continue;
        const QStringList r = parts[2].split(QLatin1Char(' '));
        if (r.size() != 4)
            continue;
        QString text = parts[4];
        // Undoes the escaping of newlines and backslashes in the text field.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        screen.widgets.append({parts[0], parts[1], QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()), text,
                                  parts[3] == QLatin1String("top")});
    }
    return screen;
}

bool ClientProcess::waitFor(const std::function<bool(const ShownScreen&)>& pred, int timeoutMs, ShownScreen* last)
{
    // The body runs at least once, so even a zero timeout gets one dump and one test of pred.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        ShownScreen screen = shown();
        const bool ok = pred(screen);
        // last receives the final dump whether or not pred held, so callers can inspect what
        // showed on failure.
        if (last)
            *last = std::move(screen);
        if (ok)
            return true;
        if (deadline.hasExpired() || !m_process.isRunning())
            return false;
        // 100 ms between dumps; the loop also ends when the client has exited.
        settle(100);
    }
}

std::optional<ShownWidget> ClientProcess::waitForText(const QString& text, int timeoutMs)
{
    // Built on withText, so the text must match exactly on an on-top widget, and that widget must
    // stay in place over two dumps.
    return waitForStill([&](const ShownScreen& s) { return s.withText(text); }, timeoutMs);
}

std::optional<ShownWidget> ClientProcess::waitForStill(const std::function<const ShownWidget*(const ShownScreen&)>& find,
                                                       int timeoutMs)
{
    std::optional<ShownWidget> before;
    std::optional<ShownWidget> still;
    waitFor(
        [&](const ShownScreen& s) {
            const ShownWidget* now = find(s);
            // A widget counts as still only when the previous dump found one with the same rect;
            // each dump the widget is missing from clears before, so the two matching dumps must
            // be consecutive.
            if (now && before && before->rect == now->rect)
                still = *now;
            before = now ? std::optional<ShownWidget>(*now) : std::nullopt;
            return still.has_value();
        },
        timeoutMs);
    return still;
}
