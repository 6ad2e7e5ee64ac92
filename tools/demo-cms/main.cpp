// vexo-demo-cms: a stand-in for the operator's CMS on 127.0.0.1, for the
// client's demo run and its integration tests.
#include "DemoCms.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextStream>

// Exits with 2 for a bad port and with 1 when listening fails. Otherwise it runs the event loop
// until the process is stopped.
int main(int argc, char** argv)
{
    // Pictures are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication, not a QCoreApplication, because the web site's pictures paint text, which
    // needs fonts.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexo-demo-cms"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo CMS for Vexo HD, on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("8098"));
    const QString defaultStreams =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath("vexo-demo/streams");
    const QCommandLineOption streamsOption(QStringLiteral("streams"),
                                           QStringLiteral("Folder of the HLS segment pool (made when missing)."),
                                           QStringLiteral("dir"), defaultStreams);
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not print the requests."));
    parser.addOptions({portOption, streamsOption, quietOption});
    parser.process(app);

    bool portOk = false;
    // toUInt fails on negative or non-numeric text. Values above 65535 do not fit a TCP port, so
    // they are rejected as well.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        QTextStream(stderr) << "vexo-demo-cms: invalid port " << parser.value(portOption) << "\n";
        return 2;
    }

    QTextStream out(stdout);
    auto print = [&out](const QString& line) {
        out << line << Qt::endl;
    };
    democms::CmsOptions options;
    // The range check above guarantees the value fits in quint16.
    options.port = static_cast<quint16>(port);
    options.streamsDir = QDir(parser.value(streamsOption)).absolutePath();
    options.messageLog = print;
    // Messages and SMS codes share the same console printer.
    options.smsOutbox = print; // the codes go to the console instead of a phone
    // With --quiet, requestLog is left unset and requests are not printed.
    if (!parser.isSet(quietOption))
        options.requestLog = print;

    democms::DemoCms cms(options);
    if (!cms.start()) {
        QTextStream(stderr) << "vexo-demo-cms: cannot listen on 127.0.0.1:" << port << ": " << cms.errorString()
                            << "\n";
        return 1;
    }
    print(QStringLiteral("Vexo demo CMS on %1").arg(cms.baseUrl()));
    // The in-network and out-of-network entry URLs are formed by appending each path to the base
    // URL.
    print(QStringLiteral("Entry: %1%2 (in-network), %1%3 (out-of-network)")
              .arg(cms.baseUrl(), QLatin1String(democms::InEntryPath), QLatin1String(democms::OutEntryPath)));
    return app.exec();
}
