// vexo-demo-box: a set-top box for trying the client and for its tests.
#include "DemoBox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // The application object must exist before the parser processes the arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexo-demo-box"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A demo set-top box on 127.0.0.1: announces itself to the client's discovery ports "
        "and answers the box HTTP API, printing every command it receives."));
    parser.addHelpOption();
    // Values are read as text and checked after process(); these defaults match those of
    // DemoBoxOptions.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The client's first discovery port (default 3300)."),
                                  QStringLiteral("port"), QStringLiteral("3300"));
    const QCommandLineOption portCount(QStringLiteral("port-count"),
                                       QStringLiteral("How many ports from --port on it announces to: "
                                                      "the client takes the next one when a port is taken "
                                                      "(default 10, as the client tries)."),
                                       QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"),
                                      QStringLiteral("Port of the box's HTTP API on 127.0.0.1, 0 for "
                                                     "any free one (default 8320)."),
                                      QStringLiteral("port"), QStringLiteral("8320"));
    // name and mac have no default value, so when unset they read as empty strings and DemoBox
    // picks them from its number.
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("Display name of the box (default \"Vexo demo box\"; "
                                                 "\"Vexo demo box 2\" and on for further boxes running at "
                                                 "once for the same --port)."),
                                  QStringLiteral("name"));
    const QCommandLineOption mac(QStringLiteral("mac"),
                                 QStringLiteral("Hardware address it announces (default 02:56:58:00:00:01, "
                                                "ending in 02 and on for further boxes)."),
                                 QStringLiteral("mac"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Milliseconds between announcements (default 3000)."),
                                      QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Also print every play-state query."));
    parser.addOptions({port, portCount, httpPort, name, mac, interval, verbose});
    // process() handles --help and unknown options itself and ends the program on them.
    parser.process(app);

    DemoBoxOptions options;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const uint discovery = parser.value(port).toUInt(&ok1);
    const int count = parser.value(portCount).toInt(&ok4);
    const uint http = parser.value(httpPort).toUInt(&ok2);
    const int ms = parser.value(interval).toInt(&ok3);
    // Each value must parse and be in range: discovery port nonzero, count 1 to 100, last
    // announced port at most 65535 (3300 with 10 ends at 3309), HTTP port 0 to 65535, interval at
    // least 10 ms. A discovery value over 65535 also fails the last-port check.
    if (!ok1 || discovery == 0 || !ok4 || count < 1 || count > 100 || discovery + uint(count) - 1 > 65535 || !ok2
        || http > 65535 || !ok3 || ms < 10) {
        QTextStream(stderr) << "vexo-demo-box: bad --port, --port-count, --http-port or --interval\n";
        // Exit code 2 means bad arguments; 1 below means the box could not start.
        return 2;
    }
    // After the checks above, these narrowing casts cannot truncate.
    options.discoveryPort = quint16(discovery);
    options.discoveryPortCount = count;
    options.httpPort = quint16(http);
    options.name = parser.value(name);
    options.mac = parser.value(mac);
    options.announceMs = ms;
    // timeLen keeps its default, since no option sets it.
    options.verbose = parser.isSet(verbose);

    // The box lives on main's stack for the whole event loop, which drives its timer and sockets.
    DemoBox box(options);
    if (!box.start())
        return 1;
    return app.exec();
}
