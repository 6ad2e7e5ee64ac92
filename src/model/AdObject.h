// A start-up advertisement.
#pragma once

#include "model/BaseObject.h"

class AdObject : public BaseObject {
    VEXO_RECORD(AdObject)
public:
    // The reply's media lists. Setting image_list derives imageUrl; setting the
    // image, video or animation list adds its "interval" to adTotalDuration.
    const QVariantMap& video_list() const { return video_list_; }
    void setVideo_list(const QVariantMap& list);
    const QVariantMap& image_list() const { return image_list_; }
    void setImage_list(const QVariantMap& list);
    const QVariantMap& text_list() const { return text_list_; }
    void setText_list(const QVariantMap& list);
    const QVariantMap& animate_list() const { return animate_list_; }
    void setAnimate_list(const QVariantMap& list);

    QString imageUrl; // image_list's "image"."url"
    QVariantMap playFiles;
    qint64 adTotalDuration = 0;
    QVariantList keys;

    // Each count is also appended, in the order set, to listNums().
    const QString& animate_list_num() const { return animate_list_num_; }
    void setAnimate_list_num(const QString& num);
    const QString& image_list_num() const { return image_list_num_; }
    void setImage_list_num(const QString& num);
    const QString& video_list_num() const { return video_list_num_; }
    void setVideo_list_num(const QString& num);
    const QString& text_list_num() const { return text_list_num_; }
    void setText_list_num(const QString& num);
    const QStringList& listNums() const { return listNums_; }

    QString id, name;

private:
    QVariantMap video_list_, image_list_, text_list_, animate_list_;
    QString animate_list_num_, image_list_num_, video_list_num_, text_list_num_;
    QStringList listNums_;
};

using AdObjectPtr = std::shared_ptr<AdObject>;
