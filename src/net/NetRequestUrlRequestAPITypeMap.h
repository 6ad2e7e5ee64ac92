// The URL and the prerequisite request of every request type.
#pragma once

#include "net/RequestAPIType.h"

#include <QString>

class NetRequestComData;

class NetRequestUrlRequestAPITypeMap {
public:
    // The URL text of a type: CMSEntranceUrl for type 2, else the learnt URL of the
    // session named by the table. Null for a type outside 2..40 and for types without a URL.
    static QString urlForRequestAPIType(RequestAPIType type, const NetRequestComData& comData);
    // The request that must run first to learn the type's URL; 0 for none and above 40.
    static RequestAPIType superRequestAPIType(RequestAPIType type);
};
