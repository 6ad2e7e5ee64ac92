// The screens open each other through the links the program installs at start:
// a test binary that includes this installs them (installScreenLinks) before
// its tests run, as the program does.
#pragma once

#include "app/ScreenRegistry.h"

#include <gtest/gtest.h>

class ScreenLinksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { installScreenLinks(); }
};

inline ::testing::Environment* const screenLinksEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScreenLinksEnvironment);
