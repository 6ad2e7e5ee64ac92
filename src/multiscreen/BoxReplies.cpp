/*
 * Reads two kinds of box reply from the XMLParser tree: playStateFrom walks qv_tv_ac / arg_list /
 * argsArray and fills a PlayState by each arg's name, and playAcceptedFrom checks the result's
 * reason. Every lookup goes through Safe, so a missing or wrongly typed node gives default values.
 */
#include "multiscreen/BoxReplies.h"

#include "platform/Safe.h"

namespace BoxReplies {

PlayState playStateFrom(const QVariantMap& root)
{
    PlayState state;
    const QVariant args = Safe::objectForKeyInSafe(
        Safe::objectForKeyInSafe(root.value(QStringLiteral("qv_tv_ac")), QStringLiteral("arg_list")),
        QStringLiteral("argsArray"));
    // Anything but a list under argsArray returns the defaults: position 0, length 0, not live.
    if (!Safe::isList(args))
        return state;
    const QVariantList list = args.toList();
    for (const QVariant& arg : list) {
        const QVariant name = Safe::objectForKeyInSafe(arg, QStringLiteral("name"));
        // An arg without a string name is skipped, not treated as an error.
        if (!Safe::isString(name))
            continue;
        const QVariant value = Safe::objectForKeyInSafe(arg, QStringLiteral("value"));
        const QString n = name.toString();
        if (n == QLatin1String("now_pos")) {
            state.now_pos = Safe::integerValue(value);
        } else if (n == QLatin1String("time_len")) {
            state.time_len = Safe::integerValue(value);
        } else if (n == QLatin1String("type")) {
            const QString type = Safe::isString(value) ? value.toString() : QString();
            // Other types leave isLive as it is, so once a live or tstv arg is seen, a later type
            // cannot clear it.
            if (type == QLatin1String("live") || type == QLatin1String("tstv"))
                state.isLive = true;
        }
    }
    return state;
}

bool playAcceptedFrom(const QVariantMap& root)
{
    const QVariant result = Safe::objectForKeyInSafe(root.value(QStringLiteral("qv_tv_ac")),
                                                     QStringLiteral("result"));
    const QVariant reason = Safe::objectForKeyInSafe(result, QStringLiteral("reason"));
    return Safe::isString(reason) && reason.toString() == QLatin1String("OK");
}

} // namespace BoxReplies
