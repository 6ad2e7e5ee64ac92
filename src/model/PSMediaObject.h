// The play-URL reply.
#pragma once

#include "model/BaseObject.h"

class PSMediaObject : public BaseObject {
    VEXO_RECORD(PSMediaObject)
public:
    QString id;

    // The play URL. A ".ts" that ends the URL's path becomes ".m3u8" on set.
    const QString& url() const { return url_; }
    void setUrl(const QString& url);
    const QString& url_backup() const { return url_backup_; }
    void setUrl_backup(const QString& url);

    QString filetype, quality, begin_play_time, ts_limit_min, ts_default_pos, play_time_len,
        dimensions, file_id, import_source, original_id;

    // The playlist form of a play URL: ".ts" at the end of the path (before any
    // query or fragment) becomes ".m3u8"; anything else is left as it is.
    static QString playlistUrl(const QString& url);

private:
    QString url_, url_backup_;
};

using PSMediaObjectPtr = std::shared_ptr<PSMediaObject>;
