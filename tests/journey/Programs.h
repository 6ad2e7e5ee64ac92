// The programs a journey runs: the demo peers and the client, each a real
// process whose output lines are kept, and the client's probe, which lists
// the widgets on display (see src/app/TestProbe.h).
#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <optional>

// A process whose output lines (standard output, and standard error apart) are kept.
class LineProcess {
public:
    explicit LineProcess(QString name);
    ~LineProcess();

    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    void write(const QByteArray& bytes) { m_process.write(bytes); }
    void stop();

    const QStringList& lines() const { return m_out; }
    const QStringList& errorLines() const { return m_err; }
    // The first match of pattern in a line of standard output (or standard
    // error when errors is set) from line index from on; waits up to timeoutMs.
    std::optional<QRegularExpressionMatch> waitForLine(const QRegularExpression& pattern, int timeoutMs,
                                                       int from = 0, bool errors = false);
    // Everything it printed, for failure messages.
    QString transcript(int lastLines = 40) const;

private:
    void readOut();
    void readErr();

    QString m_name;
    QProcess m_process;
    QByteArray m_outPartial, m_errPartial;
    QStringList m_out, m_err;
};

// One widget on display, as the probe lists it.
struct ShownWidget {
    QString className;
    QString objectName;
    QRect rect; // on screen, clipped to what shows
    QString text;
    bool onTop = false; // nothing covers its centre
    QPoint center() const { return rect.center(); }
};

// What the client shows at one moment.
class ShownScreen {
public:
    QList<ShownWidget> widgets;

    // The first widget on top with this text.
    const ShownWidget* withText(const QString& text) const;
    const ShownWidget* named(const QString& objectName) const;
    const ShownWidget* first(const std::function<bool(const ShownWidget&)>& pred) const;
    QList<ShownWidget> all(const std::function<bool(const ShownWidget&)>& pred) const;
    bool hasText(const QString& text) const { return withText(text) != nullptr; }
    bool hasTextContaining(const QString& part) const;
    // The input field on the same row as the label with this text, right of it.
    const ShownWidget* fieldRightOf(const QString& labelText) const;
    QString describe() const;
};

// The vexo-hd program with its probe.
class ClientProcess {
public:
    ClientProcess();
    bool start(const QString& program, const QProcessEnvironment& env);
    void stop() { m_process.stop(); }
    LineProcess& process() { return m_process; }

    // Asks the probe; an empty screen when it does not answer in time.
    ShownScreen shown(int timeoutMs = 5000);
    // Asks again (every 100 ms) until pred holds on what shows, up to timeoutMs;
    // what showed last is in *last.
    bool waitFor(const std::function<bool(const ShownScreen&)>& pred, int timeoutMs, ShownScreen* last = nullptr);
    // Waits until a widget shows this exact text on top and stands still
    // (no slide or move between two looks); it, or nothing.
    std::optional<ShownWidget> waitForText(const QString& text, int timeoutMs = 10000);
    // The same for the widget that find picks.
    std::optional<ShownWidget> waitForStill(const std::function<const ShownWidget*(const ShownScreen&)>& find,
                                            int timeoutMs = 10000);

private:
    LineProcess m_process;
};
