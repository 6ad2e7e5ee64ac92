// The arguments of the favourites list request (RequestAPITypeCollectList):
// the whole list, up to 1000 favourites, in one page.
#pragma once

#include <QString>
#include <QVariantMap>

inline QVariantMap collectListParameters()
{
    return {
        {QStringLiteral("qvs_func"), QStringLiteral("get_collect_list")},
        {QStringLiteral("qvs_page_index"), QStringLiteral("0")},
        {QStringLiteral("qvs_page_size"), QStringLiteral("1000")},
        {QStringLiteral("qvs_collect_type"), QStringLiteral("collect")},
    };
}
