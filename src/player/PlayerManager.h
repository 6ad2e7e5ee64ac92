// The factory of players. Each call makes a new player for the given view;
// the caller owns it.
#pragma once

#include "player/BasePlayer.h"
#include "player/ReAVPlayer.h"

#include <memory>

class QWidget;

class PlayerManager {
public:
    static PlayerManager& manager();

    std::unique_ptr<BasePlayer> getPlayerBy(QWidget* playerView);
    // Type 1 is the AV player; any other type gives nothing.
    std::unique_ptr<BasePlayer> getPlayerBy(QWidget* playerView, int playerType);

    // Timing and engine of the players made from now on (tests and the demo
    // use it to shorten the clock or swap the engine).
    void setDefaultOptions(const PlayerOptions& options) { m_options = options; }
    const PlayerOptions& defaultOptions() const { return m_options; }

    // A player will be wanted soon: the engine's library starts loading in
    // the background, and then the first engine's libmpv core is made there
    // (not with an engine of the caller's own). Loading holds the dynamic
    // loader, and new threads wait for it meanwhile, so this is not asked
    // while the program itself starts.
    void preparePlayers();

private:
    PlayerManager() = default;
    PlayerOptions m_options;
};
