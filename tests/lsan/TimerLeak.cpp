// A program that leaks from a timer slot, the way a fault in the client's own
// code would: the memory is allocated below Qt's event loop and lost. The
// sanitizer build runs it to show that the suppressions do not hide such a leak.
#include <QCoreApplication>
#include <QTimer>

namespace {

// Allocates and forgets.
Q_NEVER_INLINE void leakFromTimerSlot()
{
    for (int i = 0; i < 4; ++i) {
        auto* lost = new QByteArray(4096, 'x');
        lost->detach();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] { leakFromTimerSlot(); });
    QTimer::singleShot(20, &app, &QCoreApplication::quit);
    return app.exec();
}
