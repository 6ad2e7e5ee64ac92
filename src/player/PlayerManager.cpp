#include "player/PlayerManager.h"

#include "player/MpvApi.h"
#include "player/MpvEngine.h"

#include <QCoreApplication>
#include <QFile>

static QByteArray warmUpClip()
{
    Q_INIT_RESOURCE(player);
    QFile clip(QStringLiteral(":/player/warm-up.ts"));
    return clip.open(QIODevice::ReadOnly) ? clip.readAll() : QByteArray();
}

PlayerManager& PlayerManager::manager()
{
    static PlayerManager* instance = new PlayerManager;
    return *instance;
}

std::unique_ptr<BasePlayer> PlayerManager::getPlayerBy(QWidget* playerView)
{
    return std::make_unique<ReAVPlayer>(playerView, m_options);
}

std::unique_ptr<BasePlayer> PlayerManager::getPlayerBy(QWidget* playerView, int playerType)
{
    if (playerType == 1)
        return getPlayerBy(playerView);
    return nullptr;
}

void PlayerManager::preparePlayers()
{
    if (m_options.engineFactory)
        return;
    // The first player's engine takes the core made with the library; one
    // left untaken goes with the application object. A short clip played
    // meanwhile makes the first stream open faster.
    MpvLibrary::shared().preload(MpvEngine::engineOptions(QString()), warmUpClip());
    static const bool released = [] {
        qAddPostRoutine([] { MpvLibrary::shared().releaseSpare(); });
        return true;
    }();
    Q_UNUSED(released);
}
