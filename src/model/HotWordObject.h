// A hot search word.
#pragma once

#include "model/BaseObject.h"

class HotWordObject : public BaseObject {
    VEXO_RECORD(HotWordObject)
public:
    QString count;
    QString name; // the word shown
    QString pinyin, video_id;
};

using HotWordObjectPtr = std::shared_ptr<HotWordObject>;
