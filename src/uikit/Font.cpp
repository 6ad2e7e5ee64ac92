/*
 * Maps the platform's font names and the system font onto families installed here. It picks from
 * short candidate lists and falls back to the application's default family. Every font is built by
 * make, which sets a pixel size and a weight. Fonts in a family other than the system one get the
 * system family as a second family, so glyphs missing from the chosen family, such as Chinese
 * text, still draw.
 */
#include "uikit/Font.h"

#include <QFontDatabase>
#include <QHash>
#include <QGuiApplication>
#include <cmath>

namespace Font {

namespace {
bool hasFamily(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QFont make(const QString& family, double size, bool bold)
{
    QFont f(family);
    // Sizes round to whole pixels with a minimum of 1: 14.5 becomes 15 and 0.3 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setBold(bold);
    return f;
}
} // namespace

QString systemFamily()
{
    // The family is looked up once per process, so fonts installed later do not change the result.
    static const QString family = [] {
        for (const char* candidate : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei"})
            if (hasFamily(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        return QGuiApplication::font().family();
    }();
    return family;
}

QFont system(double size)
{
    return make(systemFamily(), size, false);
}

QFont boldSystem(double size)
{
    return make(systemFamily(), size, true);
}

QFont named(const QString& name, double size)
{
    QString family = name;
    bool bold = false;
    // "Helvetica-Bold" gives family Helvetica in bold, "ArialMT" gives Arial, and other names pass
    // unchanged.
    if (family.endsWith(QLatin1String("-Bold"))) {
        bold = true;
        family.chop(5);
    } else if (family.endsWith(QLatin1String("MT"))) {
        family.chop(2);
    }
    static const QHash<QString, QStringList> substitutes = {
        {QStringLiteral("Helvetica"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
    };
    QString chosen;
    if (hasFamily(family))
        chosen = family;
    else
        for (const QString& s : substitutes.value(family))
            if (hasFamily(s)) {
                chosen = s;
                break;
            }
    // When neither the family nor a substitute is installed, the system family is used, and then
    // no second family is added.
    if (chosen.isEmpty())
        chosen = systemFamily();
    QFont f = make(chosen, size, bold);
    // Chinese texts in a Latin font fall back to the system family.
    if (chosen != systemFamily())
        f.setFamilies({chosen, systemFamily()});
    return f;
}

QFont monospacedDigitSystem(double size, bool bold)
{
    for (const char* candidate : {"Noto Sans Mono CJK SC", "DejaVu Sans Mono"}) {
        const QString family = QString::fromLatin1(candidate);
        if (hasFamily(family)) {
            QFont f = make(family, size, bold);
            f.setFamilies({family, systemFamily()});
            return f;
        }
    }
    // When no candidate is installed, the plain system family is returned, and its digits need not
    // share one width.
    return make(systemFamily(), size, bold);
}

} // namespace Font
