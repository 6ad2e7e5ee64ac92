// The module of the web tab's page engine: its one export makes a Chromium web
// view. Everything else in it stays inside (WebEngineModule.map); WebView and
// the classes under it come from the executable that loads it.
#include "home/WebEngineWebView.h"

extern "C" Q_DECL_EXPORT WebView* vexoCreateWebView()
{
    return new WebEngineWebView;
}
