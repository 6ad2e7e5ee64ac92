// The process-wide discovery instance, kept apart so that code using its own
// device list does not need the session data.
#include "multiscreen/API.h"

#include "net/NetRequestComData.h"

API& API::shareAPI()
{
    // Lives as long as the process.
    static API* const api = new API(NetRequestComData::shareComData().mutltiDevices());
    return *api;
}
