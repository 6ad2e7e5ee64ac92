/*
 * Maps class names to screen factories in one process-wide hash and maps menu actions to class
 * names. registerClass fills or clears an entry, isRegistered and makeViewController read it, and
 * getViewControllerNameByAction gives the name that is then looked up.
 */
#include "app/ScreenRegistry.h"

#include <QHash>

namespace ScreenRegistry {

namespace {
QHash<QString, Factory>& factories()
{
    static QHash<QString, Factory> table;
    return table;
}
} // namespace

void registerClass(const QString& className, Factory factory)
{
    // Empty names are ignored, so an unknown action's "" can never match an entry.
    if (className.isEmpty())
        return;
    // A non-null factory replaces any earlier one for the name; a null one removes the entry.
    if (factory)
        factories().insert(className, std::move(factory));
    else
        factories().remove(className);
}

bool isRegistered(const QString& className) { return factories().contains(className); }

ViewController* makeViewController(const QString& className)
{
    const auto it = factories().constFind(className);
    // Each call runs the factory again, so each lookup gives a new screen; an unknown name gives
    // null without a call.
    return it == factories().constEnd() ? nullptr : (*it)();
}

} // namespace ScreenRegistry

QString getViewControllerNameByAction(const QString& action)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("show_video_list"), QStringLiteral("VideoViewController")},
        {QStringLiteral("show_live_list"), QStringLiteral("LiveViewController")},
        {QStringLiteral("show_cp_list"), QStringLiteral("CpListViewController")},
        {QStringLiteral("show_more_menu"), QStringLiteral("MoreTypeViewController")},
        {QStringLiteral("go_std_web"), QStringLiteral("DiscoverViewController")},
    };
    return table.value(action, QStringLiteral(""));
}
