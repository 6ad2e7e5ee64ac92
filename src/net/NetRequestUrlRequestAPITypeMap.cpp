/*
 * Maps a request type to the session field that holds its URL and to the type whose reply must
 * teach that URL. urlForRequestAPIType reads the base entrance from CMSEntranceUrl and every other
 * type through a member pointer into NetRequestComData, so a field filled by a parse is seen on
 * the next lookup.
 */
#include "net/NetRequestUrlRequestAPITypeMap.h"

#include "net/NetRequestComData.h"
#include "net/PollingManager.h"

namespace {

// Prerequisite of types 0..40.
constexpr RequestAPIType Prerequisites[RequestAPITypeMax + 1] = {
    0, 0, 0, 2, 2, 2, 3, 3, 3, 0, 2, 3, 3, 3, 3, 3, 3, 3, // 0..17
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,                // 18..30
    0, 0, 0, 0, 0,                                        // 31..35
    2, 2, 2, 2, 2,                                        // 36..40
};

using UrlField = QString NetRequestComData::*;

// Learnt URL of types 3..40 (type 2 uses the entry URL); null where a type has none.
UrlField urlField(RequestAPIType type)
{
    // Several types share one field; for example, 6 to 10 and 18 to 23 all read n3_a_a.
    switch (type) {
    case 3: return &NetRequestComData::EPGEntranceUrl;
    case 4:
    case 5: return &NetRequestComData::homePageOrCategoryUrl;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: return &NetRequestComData::n3_a_a;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return &NetRequestComData::n3_a_d;
    case 16:
    case 17: return &NetRequestComData::n3_a_g;
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23: return &NetRequestComData::n3_a_a;
    case 24:
    case 25:
    case 26: return &NetRequestComData::zanVideoUrl;
    case 27:
    case 28: return &NetRequestComData::hotWordUrl;
    case 29: return &NetRequestComData::checkUpdateUrl;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: return &NetRequestComData::checkValidUrl;
    case 36: return &NetRequestComData::devicesListUrl;
    case 37: return &NetRequestComData::scoreUrl;
    case 38: return &NetRequestComData::authorizeUrl;
    case 39:
    case 40: return &NetRequestComData::adValidUrl;
    default: return nullptr;
    }
}

} // namespace

QString NetRequestUrlRequestAPITypeMap::urlForRequestAPIType(RequestAPIType type, const NetRequestComData& comData)
{
    if (type == RequestAPITypeBaseEntrance)
        return CMSEntranceUrl();
    const UrlField field = urlField(type);
    // A type with no field reads as an empty URL, which start treats as needing a prerequisite.
    return field ? comData.*field : QString();
}

RequestAPIType NetRequestUrlRequestAPITypeMap::superRequestAPIType(RequestAPIType type)
{
    // Out-of-range types give 0; type 6 gives 3 and type 3 gives 2, so a type 6 request with
    // neither URL known goes through two prerequisite requests.
    if (type < 0 || type > RequestAPITypeMax)
        return 0;
    return Prerequisites[type];
}
