#include "uikit/UIImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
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
    if (QFile::exists(base + QStringLiteral(".png")))
        return QPixmap(base + QStringLiteral(".png"));
    if (QFile::exists(base + QStringLiteral(".svg"))) {
        QSvgRenderer svg(base + QStringLiteral(".svg"));
        if (!svg.isValid())
            return {};
        // Drawn at one pixel per point: the layout takes sizes from images.
        const QSize size = svg.defaultSize();
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        return QPixmap::fromImage(img);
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
