/*
 * Pauses a playing player when the application resigns active and resumes it once active again;
 * the constructor connects both signals and close() cuts them, so neither fires afterwards.
 */
#include "player/BasePlayer.h"

#include "platform/ApplicationState.h"

BasePlayer::BasePlayer()
{
    auto& state = ApplicationState::shared();
    m_resignConnection = connect(&state, &ApplicationState::willResignActive, this, &BasePlayer::gotoBackground);
    m_activeConnection = connect(&state, &ApplicationState::didBecomeActive, this, &BasePlayer::fromBackground);
}

BasePlayer::~BasePlayer() = default;

void BasePlayer::close()
{
    disconnect(m_resignConnection);
    disconnect(m_activeConnection);
}

void BasePlayer::gotoBackground()
{
    m_nowIsPlayStatus = m_isPlaying;
    if (m_nowIsPlayStatus)
        pause();
}

void BasePlayer::fromBackground()
{
    // A player that was not playing before is paused again.
    if (m_nowIsPlayStatus)
        play();
    else
        pause();
}
