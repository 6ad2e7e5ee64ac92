/*
 * Each function returns Settings::value for its name and falls back to the built-in default given
 * here. The header pairs each name with its environment variable and expected format. The store id
 * and lookup address serve the store check; the rest serve the share and analytics clients.
 */
#include "app/AppSettings.h"

#include "platform/Settings.h"

namespace AppSettings {

QString storeId() { return Settings::value("STORE_ID", QStringLiteral("1012345678")); }

QString storeLookupUrl()
{
    return Settings::value("STORE_LOOKUP_URL", QStringLiteral("https://store.vexo.example/lookup"));
}

QString weChatAppId() { return Settings::value("WECHAT_APP_ID", QStringLiteral("wx3f9a2c7e1b5d8a04")); }

QString weChatAppSecret()
{
    return Settings::value("WECHAT_APP_SECRET", QStringLiteral("0c4c36e9a67314142b00bc7a98db908a"));
}

QString qqAppId() { return Settings::value("QQ_APP_ID", QStringLiteral("101234567")); }

QString qqAppKey() { return Settings::value("QQ_APP_KEY", QStringLiteral("9dd17f6190202118ecfedd195bfe36a6")); }

QString weiboRedirectUrl() { return Settings::value("WEIBO_REDIRECT_URL", QStringLiteral("https://www.vexo.example")); }

QString sessionAnalyticsAppId()
{
    return Settings::value("SESSION_ANALYTICS_APP_ID", QStringLiteral("3E5B7D9F1A2C4E6B8D0F2A4C6E8B0D1F"));
}

} // namespace AppSettings
