// The player's state codes, as reported through PlayerDelegate::showPlayerState.
#pragma once

enum PlayerState : int {
    PlayerStateReadyToPlay = 0,
    PlayerStatePlaying = 1,
    PlayerStatePaused = 2,
    PlayerStateStopped = 3,
    PlayerStateBufferStart = 4,
    PlayerStateBufferEnd = 5,
    PlayerStateDidEnd = 6,
    PlayerStateFailed = 7,
    PlayerStateError = 8,
};
