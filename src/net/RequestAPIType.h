// The kinds of CMS request. The value selects the URL, the prerequisite
// request and the reply parse.
#pragma once

using RequestAPIType = int;

enum : RequestAPIType {
    RequestAPITypeBaseEntrance = 2,
    RequestAPITypeEPGEntrance = 3,
    RequestAPITypeHomePage = 4,
    RequestAPITypeVideoInfo = 7,
    RequestAPITypePlaybill = 8,
    RequestAPITypeSearchPlaybill = 9,
    RequestAPITypeApplyPlayVideo = 10,
    RequestAPITypeMediaAssetsInfo = 11,
    RequestAPITypeMediaAssetsItemList = 12,
    RequestAPITypeAddCollect = 18,
    RequestAPITypeDeleteCollect = 19,
    RequestAPITypeCollectList = 20,
    RequestAPITypeHotWordList = 27,
    RequestAPITypeLogin = 30,
    RequestAPITypeSmsCode = 31,
    RequestAPITypeRegister = 32,
    RequestAPITypeUserPassword = 34,
    RequestAPITypeModifyUserInfo = 35,
    RequestAPITypeAdInfo = 40,
};

inline constexpr RequestAPIType RequestAPITypeMax = 40;
