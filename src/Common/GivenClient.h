// The CMS client a screen or view was given, or the shared one when it was
// given none.
#pragma once

#include "net/NetRequestClient.h"

inline NetRequestClient& givenOrSharedClient(NetRequestClient* given)
{
    return given ? *given : NetRequestClient::sharedClient();
}
