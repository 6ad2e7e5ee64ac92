// Runs a script in a web page and waits for its result (10 s at most).
#pragma once

#include "support/Wait.h"

#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>

inline QVariant runPageScript(QWebEnginePage* page, const QString& code)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, 10000)) << code.toStdString();
    return result;
}
