// An entry of the home-page groups: a home card ("pad_index_recom") or a tab ("pad_index_menu").
#pragma once

#include "model/BaseObject.h"

class FancyItemObject : public BaseObject {
    VEXO_RECORD(FancyItemObject)
public:
    QString name;
    QString action; // "show_live_list", "go_std_web", "play_playbill"
    QString default_img, selected_img, focus_img;
    QString asset_id = QStringLiteral("mobile_live_v2");
    QString category_id = QStringLiteral("1000");
    QString video_id, video_type, video_index;
    QString qvs_day = QStringLiteral("");
    QString playbill_search_type, playbill_name, data_name, ad_pos_id, search_key, special_id;
    QString begin_time = QStringLiteral("");
    QString time_len = QStringLiteral("");
    QString url; // the web tab's page
    QString cp_id, order, ext_playbill_weeks, qvs_playbill_type, qvs_day_begin, qvs_day_end,
        qvs_time_zone, started_time_len;
};

using FancyItemObjectPtr = std::shared_ptr<FancyItemObject>;
