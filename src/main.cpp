// vexo-hd: the client. Hands control to the application's main loop with the
// AppDelegate; a URL given on the command line is handed to it as an incoming URL.
#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/TestProbe.h"
#include "player/MallocArenas.h"
#include "uikit/UIImage.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    limitMallocArenas();
    // Qt WebEngine, loaded with the first web page, composes through OpenGL
    // contexts shared with the application's, which only an application
    // started with this attribute has.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(AppSettings::ApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(AppSettings::ShortVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vexo HD, the IPTV client."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("An incoming URL for the share client."),
                                 QStringLiteral("[url...]"));
    parser.process(app);
    // The launch's images decode on worker threads while the window is made.
    UIImage::preloadLaunchImages();

    AppDelegate delegate;
    startTestProbeFromEnvironment();
    delegate.didFinishLaunchingWithOptions();
    for (const QString& argument : parser.positionalArguments())
        delegate.handleOpenURL(QUrl(argument));
    return app.exec();
}
