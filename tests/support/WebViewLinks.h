// The program's links (its composition root), but for the web tab's views,
// which make() makes; installed while it lives.
#pragma once

#include "app/AppRoot.h"

#include <functional>
#include <utility>

class WebViewLinks : public AppRoot {
public:
    explicit WebViewLinks(std::function<WebView*()> make) : m_make(std::move(make)) {}
    WebView* makeWebView() override { return m_make(); }

private:
    std::function<WebView*()> m_make;
};
