/* A shared object that says it is libmpv, and has nothing else: built once
   with the client API major of the headers and once with the next one. */
#include <mpv/client.h>

unsigned long mpv_client_api_version(void)
{
    return MPV_MAKE_VERSION((MPV_CLIENT_API_VERSION >> 16) + FAKE_MPV_MAJOR_STEP, 0);
}
