#include "uikit/UIImage.h"
#include "uikit/UIImageSvg.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QtDebug>

static void initUikitResources()
{
    Q_INIT_RESOURCE(uikit_resources);
}

namespace UIImage {

namespace {
void ensureResources()
{
    static const bool done = (initUikitResources(), true);
    Q_UNUSED(done);
}

QPixmap load(const QString& name)
{
    const QString base = QStringLiteral(":/images/") + name;
    // The program's SVG images come drawn to PNG at build time; a name only
    // held as SVG is drawn here.
    if (QFile::exists(base + QStringLiteral(".png")))
        return QPixmap(base + QStringLiteral(".png"));
    if (QFile::exists(base + QStringLiteral(".svg"))) {
        const QImage img = renderSvg(base + QStringLiteral(".svg"));
        return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
    }
    return {};
}
} // namespace

QPixmap imageNamed(const QString& name)
{
    ensureResources();
    static QHash<QString, QPixmap> cache;
    static QSet<QString> missing;
    if (name.isEmpty())
        return {};
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm = load(name);
    if (pm.isNull()) {
        if (!missing.contains(name)) {
            missing.insert(name);
            qWarning("image \"%s\" is not in the resources", qPrintable(name));
        }
        return {};
    }
    cache.insert(name, pm);
    return pm;
}

QIcon iconNamed(const QString& name)
{
    const QPixmap pm = imageNamed(name);
    return pm.isNull() ? QIcon() : QIcon(pm);
}

QStringList allNames()
{
    ensureResources();
    QStringList out;
    const QDir dir(QStringLiteral(":/images"));
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        out.append(dot > 0 ? file.left(dot) : file);
    }
    out.removeDuplicates();
    return out;
}

} // namespace UIImage
