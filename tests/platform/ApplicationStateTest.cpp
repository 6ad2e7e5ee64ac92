#include "platform/ApplicationState.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ApplicationState, FollowsMainWindowShownAndMinimised)
{
    auto& state = ApplicationState::shared();
    QSignalSpy became(&state, &ApplicationState::didBecomeActive);
    QSignalSpy resigned(&state, &ApplicationState::willResignActive);
    {
        QWidget window;
        state.setMainWindow(&window);
        EXPECT_FALSE(state.isActive());
        window.show();
        EXPECT_TRUE(state.isActive());
        window.showMinimized();
        EXPECT_FALSE(state.isActive());
        window.showNormal();
        EXPECT_TRUE(state.isActive());
        window.clearFocus(); // focus alone does not change activity
        EXPECT_TRUE(state.isActive());
        window.hide();
        EXPECT_FALSE(state.isActive());
    }
    EXPECT_EQ(became.count(), 2);
    EXPECT_EQ(resigned.count(), 2);
    state.setMainWindow(nullptr);
}
