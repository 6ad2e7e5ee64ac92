/*
 * Builds the channel category's field table once and returns the same table on every later call.
 * The reply key "virtual" is a C++ keyword, so it is bound by hand to the member virtual_.
 */
#include "model/LiveCategoryObject.h"

#include "model/RecordFields.h"

const RecordMeta& LiveCategoryObject::staticMeta()
{
    using Self = LiveCategoryObject;
    static const RecordMeta meta = recordMeta<Self>(
        "LiveCategoryObject", {VEXO_FIELD(id), VEXO_FIELD(name), VEXO_FIELD(parent),
                               VEXO_FIELD(ui_style), field::make("virtual", &Self::virtual_)});
    return meta;
}
