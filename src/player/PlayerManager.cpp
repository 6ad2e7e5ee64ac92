#include "player/PlayerManager.h"

#include "player/MpvApi.h"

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
    if (!m_options.engineFactory)
        MpvLibrary::shared().preload();
}
