// The keys and links of the service clients and of the store check. Each has
// a placeholder default of the right shape here and can be overridden by an
// environment variable (VEXO_<name>, see Settings::value).
#pragma once

#include "platform/Settings.h"

#include <QString>

namespace AppSettings {

// The program's own version ("CFBundleShortVersionString").
inline constexpr const char* ShortVersion = "3.1.0";
inline constexpr const char* ApplicationName = "vexo-hd";
inline constexpr const char* WindowTitle = "Vexo HD";

QString storeId();            // VEXO_STORE_ID
QString storeLookupUrl();     // VEXO_STORE_LOOKUP_URL, the lookup service's "lookup" path

// Shared by the first analytics, share, feedback and push clients (24 lowercase hex digits).
inline QString appKey()       // VEXO_ANALYTICS_KEY
{
    return Settings::value("ANALYTICS_KEY", QStringLiteral("5f3a9c2e7b1d4a6f8e0c2b9d"));
}
QString weChatAppId();        // VEXO_WECHAT_APP_ID: "wx" and 16 hex digits
QString weChatAppSecret();    // VEXO_WECHAT_APP_SECRET: 32 lowercase hex digits
QString qqAppId();            // VEXO_QQ_APP_ID: 9 digits
QString qqAppKey();           // VEXO_QQ_APP_KEY: 32 lowercase hex digits
inline QString shareUrl()     // VEXO_SHARE_URL: the download page
{
    return Settings::value("SHARE_URL", QStringLiteral("https://www.vexo.example/download"));
}
QString weiboRedirectUrl();   // VEXO_WEIBO_REDIRECT_URL: the web site
QString sessionAnalyticsAppId(); // VEXO_SESSION_ANALYTICS_APP_ID: 32 uppercase hex digits

} // namespace AppSettings
