#!/usr/bin/env bash
# Remakes fuzz/corpus/cms_reply from the replies of a running demo CMS:
#   build/tools/demo-cms/vexo-demo-cms --port 18098 > cms.log &
#   bash fuzz/seeds-from-demo-cms.sh http://127.0.0.1:18098 cms.log
# The log supplies the SMS code of the registration. Not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."

BASE=${1:?base URL of the demo CMS}
LOG=${2:?console log of the demo CMS}
OUT=fuzz/corpus/cms_reply
mkdir -p "$OUT"
S="$BASE/qv_cms_app_in/qv_cms_view/tolven20"
PHONE=13912345678
COMMON="qvs_tag=27&qvs_version=3.1.0.PAD.TOLVEN.QX02.RELEASE&qvs_output_type=json&qvs_user_agent=qv_pad%2Fipad%2F1.0.0"
ANON="qvs_user_id=test&qvs_token=&$COMMON"

get() { # file, URL
  curl -sf "$2" -o "$OUT/$1"
}
field() { # JSON text, key
  python3 -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"
}

get entry-list.json "$S/n1_a.php?$ANON"
get home-page.json "$S/n3_a_3.php?$ANON"
get categories.json "$S/n3_a_d.php?$ANON&qvs_func=get_media_assets_info&qvs_media_assets_id=mobile_live_v2"
get channels.json "$S/n3_a_d.php?$ANON&qvs_func=get_media_assets_item_list&qvs_media_assets_id=mobile_live_v2&qvs_category_id=1001&qvs_page_index=0&qvs_page_size=1000"
get radio.json "$S/n3_a_d.php?$ANON&qvs_func=get_media_assets_item_list&qvs_media_assets_id=radio_live&qvs_category_id=1000&qvs_page_index=0&qvs_page_size=1000"
VIDEO=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["item"][0]["video_id"])' "$OUT/channels.json")
get video-info.json "$S/n3_a_a.php?$ANON&qvs_func=get_video_info&qvs_video_id=$VIDEO&qvs_video_type=1"
get guide.json "$S/n3_a_a.php?$ANON&qvs_func=get_playbill&qvs_video_id=$VIDEO&qvs_video_type=1&qvs_time_zone=8&qvs_mode=relative&qvs_after_day=0&qvs_before_day=6"
get play.json "$S/n3_a_a.php?$ANON&qvs_func=apply_play_video&qvs_video_id=$VIDEO&qvs_video_type=1&qvs_video_index=0&qvs_media_assets_id=mobile_live_v2&qvs_category_id=1001&qvs_quality=std"
TODAY=$(date +%Y%m%d)
WEEK_AGO=$(date -d '6 days ago' +%Y%m%d)
get search.json "$S/n3_a_a.php?$ANON&qvs_func=search_playbill&qvs_media_assets_id=mobile_live_v2&qvs_category_id=1000&qvs_day_begin=$WEEK_AGO&qvs_day_end=$TODAY&qvs_video_type=1&qvs_time_zone=8&qvs_video_id=&qvs_search_key=%25E6%2596%25B0%25E9%2597%25BB&qvs_search_type=name_likechar&qvs_page_index=0&qvs_page_size=20"
get hot-words.json "$S/n21_a.php?$ANON&qvs_func=hot_word_list&qvs_page_index=0&qvs_page_size=8"
AD=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["parameter_list"][0]["pad_app_start_ad"])' "$OUT/entry-list.json")
get ad.json "$S/n7_a.php?$ANON&qvs_func=get_ad_info_by_ad_pos&qvs_ad_pos_id=$AD"
get login-refused.json "$S/n301_a.php?$ANON&qvs_func=check_mobile_user_v2&qvs_phone_number=$PHONE&qvs_password=wrong1"

# An account of our own: SMS code (from the log), registration, login, favourites.
get sms-code.json "$S/n301_a.php?$ANON&qvs_func=get_sms_code&qvs_phone_number=$PHONE&qvs_module_name=user_registe"
CODE_ID=$(field "$(cat "$OUT/sms-code.json")" sms_code_id)
sleep 0.5
CODE=$(grep -o "SMS to $PHONE: [^0-9]*[0-9]*" "$LOG" | tail -n 1 | grep -o '[0-9]*$')
get register.json "$S/n301_a.php?$ANON&qvs_func=user_registe&qvs_user_name=fuzz&qvs_phone_number=$PHONE&qvs_password=secret1&qvs_sms_code=$CODE&qvs_sms_code_id=$CODE_ID"
get login.json "$S/n301_a.php?$ANON&qvs_func=check_mobile_user_v2&qvs_phone_number=$PHONE&qvs_password=secret1"
TOKEN=$(field "$(cat "$OUT/login.json")" token)
USER="qvs_user_id=$PHONE&qvs_token=$TOKEN&$COMMON"
get add-collect.json "$S/n3_a_a.php?$USER&qvs_tag=27,28,29,30&qvs_func=add_collect&qvs_collect_type=collect&qvs_video_id=$VIDEO&qvs_video_type=1&qvs_video_index=0&qvs_played_time=&qvs_time_len=&qvs_video_name=x"
get collect-list.json "$S/n3_a_a.php?$USER&qvs_func=get_collect_list&qvs_page_index=0&qvs_page_size=1000&qvs_collect_type=collect"
COLLECT=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["collect_list"][0]["id"])' "$OUT/collect-list.json")
get delete-collect.json "$S/n3_a_a.php?$USER&qvs_func=delete_collect&qvs_collect_id=$COLLECT"
get modify-user-info.json "$S/n301_a.php?$USER&qvs_func=modify_user_info&qvs_phone_number=$PHONE&qvs_user_name=fuzz2"
ls -l "$OUT"
