/*
 * Holds the play-URL reply's field table and rewrites its two URLs. Both url and url_backup pass
 * through playlistUrl when set, so a URL whose path ends in ".ts" is stored in its ".m3u8" form.
 */
#include "model/PSMediaObject.h"

#include "model/RecordFields.h"

const RecordMeta& PSMediaObject::staticMeta()
{
    using Self = PSMediaObject;
    static const RecordMeta meta = recordMeta<Self>(
        "PSMediaObject",
        {VEXO_FIELD(id), VEXO_FIELD_SET(url, setUrl), VEXO_FIELD_SET(url_backup, setUrl_backup),
         VEXO_FIELD(filetype), VEXO_FIELD(quality), VEXO_FIELD(begin_play_time),
         VEXO_FIELD(ts_limit_min), VEXO_FIELD(ts_default_pos), VEXO_FIELD(play_time_len),
         VEXO_FIELD(dimensions), VEXO_FIELD(file_id), VEXO_FIELD(import_source),
         VEXO_FIELD(original_id)});
    return meta;
}

QString PSMediaObject::playlistUrl(const QString& url)
{
    // pathEnd stops at the first '?' or '#'. For "a/b.ts?x=1" it is 6, so the check sees "a/b.ts".
    // The replacement then covers positions 3 to 5 and gives "a/b.m3u8?x=1".
    qsizetype pathEnd = url.size();
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url.at(i) == u'?' || url.at(i) == u'#') {
            pathEnd = i;
            break;
        }
    }
    const QStringView path = QStringView(url).first(pathEnd);
    if (!path.endsWith(u".ts"))
        return url;
    QString out = url;
    out.replace(pathEnd - 3, 3, QStringLiteral(".m3u8"));
    return out;
}

void PSMediaObject::setUrl(const QString& url) { url_ = playlistUrl(url); }

void PSMediaObject::setUrl_backup(const QString& url) { url_backup_ = playlistUrl(url); }
