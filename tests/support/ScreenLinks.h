// The screens open each other through the links the program installs at start:
// a test binary that includes this installs the program's composition root
// (AppRoot, without service clients) before its tests run, as the launch does.
#pragma once

#include "app/AppRoot.h"

#include <gtest/gtest.h>
#include <memory>

class ScreenLinksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_root = std::make_unique<AppRoot>(); }
    void TearDown() override { m_root.reset(); }

private:
    std::unique_ptr<AppRoot> m_root;
};

inline ::testing::Environment* const screenLinksEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScreenLinksEnvironment);
