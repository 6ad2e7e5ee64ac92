/*
 * Declares the user record's five fields; the final key list names id, reason, state and name, but
 * not token.
 */
#include "model/UserObect.h"

#include "model/RecordFields.h"

const RecordMeta& UserObect::staticMeta()
{
    using Self = UserObect;
    static const RecordMeta meta = recordMeta<Self>(
        "UserObect",
        {VEXO_FIELD(id), VEXO_FIELD(reason), VEXO_FIELD(state), VEXO_FIELD(token), VEXO_FIELD(name)},
        {}, {}, {"id", "reason", "state", "name"});
    return meta;
}
