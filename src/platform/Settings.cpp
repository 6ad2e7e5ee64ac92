/*
 * Builds the CMS entry URLs and reads the other settings from environment variables prefixed
 * VEXO_, with compiled-in hosts as fallbacks; each call reads the environment afresh.
 */
#include "platform/Settings.h"

#include <QByteArray>

namespace Settings {

namespace {

const char* const InPath = "/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php";
const char* const OutPath = "/qv_cms_app_out/qv_cms_view/tolven20/n1_a.php";

// "host" gets the default port; "host:port" is kept.
QString withPort(const QString& host)
{
    // Any colon counts as a port, so "host:9000" stays as it is while "host" becomes "host:8098".
    if (host.contains(u':'))
        return host;
    return host + u':' + QString::number(CMSDefaultPort);
}

} // namespace

QString value(const char* name, const QString& fallback)
{
    const QByteArray v = qgetenv((QByteArray("VEXO_") + name).constData());
    // Only an unset or empty variable gives the fallback; a value of blanks only is trimmed to an
    // empty string.
    return v.isEmpty() ? fallback : QString::fromUtf8(v).trimmed();
}

QString cmsInHost() { return withPort(value("CMS_IN_HOST", QStringLiteral("cms-in.vexo.example"))); }

QString cmsOutHost() { return withPort(value("CMS_OUT_HOST", QStringLiteral("cms.vexo.example"))); }

QString CMSInNetworkEntranceUrl() { return QStringLiteral("http://") + cmsInHost() + QLatin1String(InPath); }

QString CMSOutOfNetworkEntranceUrl() { return QStringLiteral("http://") + cmsOutHost() + QLatin1String(OutPath); }

QString secureStore() { return value("SECURE_STORE", QString()); }

QString audioOutput() { return value("AUDIO", QString()); }

bool testProbe() { return value("TEST_PROBE", QString()) == QLatin1String("1"); }

} // namespace Settings
