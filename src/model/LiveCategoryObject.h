// A channel category.
#pragma once

#include "model/BaseObject.h"

class LiveCategoryObject : public BaseObject {
    VEXO_RECORD(LiveCategoryObject)
public:
    QString id, name, parent, ui_style;
    QString virtual_; // the field "virtual"
};

using LiveCategoryObjectPtr = std::shared_ptr<LiveCategoryObject>;
