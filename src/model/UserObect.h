// The logged-in user. Its archive holds "id", "reason", "state" and "name"; the
// token lives in the secure store (an archive that carries one is still read).
#pragma once

#include "model/BaseObject.h"

class UserObect : public BaseObject {
    VEXO_RECORD(UserObect)
public:
    QString id; // the mobile phone number; logged in when not empty
    QString reason, state, token;
    QString name; // nickname
};

using UserObectPtr = std::shared_ptr<UserObect>;
