// The surroundings of a vexo-hd process run against a demo CMS at
// "127.0.0.1:port": fresh user folders under home, the memory secure store,
// no audio, and a store lookup the CMS answers 404 (no update prompt).
#pragma once

#include <QDir>
#include <QProcessEnvironment>

inline void setClientSurroundings(QProcessEnvironment& env, const QString& home, const QString& cmsHost)
{
    const QDir dir(home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("VEXO_SECURE_STORE"), QStringLiteral("memory"));
    env.insert(QStringLiteral("VEXO_AUDIO"), QStringLiteral("null"));
    env.insert(QStringLiteral("VEXO_CMS_IN_HOST"), cmsHost);
    env.insert(QStringLiteral("VEXO_CMS_OUT_HOST"), cmsHost);
    env.insert(QStringLiteral("VEXO_STORE_LOOKUP_URL"), QStringLiteral("http://%1/lookup").arg(cmsHost));
}
