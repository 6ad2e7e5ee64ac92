// Pictures the demo CMS serves, drawn with QPainter: the menu icons, channel
// tiles, home cards and the start-up advertisement. Needs a QGuiApplication.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace democms {

class DataSet;

class Images {
public:
    explicit Images(const DataSet& data);

    // The image under /img/<name> ("menu/live.png", "channel/tv001.png",
    // "card/tv001.png", "ad/start.jpg"); empty when there is none.
    QByteArray find(const QString& name, QByteArray* contentType);

private:
    QByteArray draw(const QString& name, QByteArray* contentType) const;

    const DataSet& m_data;
    QHash<QString, QPair<QByteArray, QByteArray>> m_cache; // name -> (type, bytes)
};

} // namespace democms
