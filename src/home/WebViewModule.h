// The program's web views come from a module of their own beside the
// executable (vexo-hd-webengine.so, with Chromium and Qt Quick behind it),
// loaded the first time a view is made, so that none of it is loaded at the
// program's start. The module resolves WebView and the views under it from
// the executable, so their classes exist once in the process.
//
// A module that cannot be loaded (missing, or without its factory or a symbol
// it needs) is logged once with the loader's error and not tried again; the
// views made then fail each load as a page that cannot be reached does, so the
// web tab shows its retry page.
#pragma once

#include <QString>
#include <memory>

class QLibrary;
class QWidget;
class WebView;

class WebViewModule {
public:
    // The module at this path (the program's is defaultPath()).
    explicit WebViewModule(const QString& path);
    ~WebViewModule();
    WebViewModule(const WebViewModule&) = delete;
    WebViewModule& operator=(const WebViewModule&) = delete;

    // The program's module: the one beside the executable.
    static WebViewModule& shared();
    // vexo-hd-webengine.so in the executable's folder.
    static QString defaultPath();

    // A new web view of the module, loading it first; a view that fails its
    // loads when the module cannot be loaded.
    WebView* createWebView();

    bool isLoaded() const { return m_factory != nullptr; }
    // Why the module could not be loaded; empty until it failed.
    QString errorString() const { return m_error; }

    // The module's one export: makes a web view without a parent.
    static constexpr const char* FactorySymbol = "vexoCreateWebView";
    using Factory = WebView* (*)();

private:
    bool load();

    QString m_path;
    std::unique_ptr<QLibrary> m_library;
    Factory m_factory = nullptr;
    bool m_tried = false;
    QString m_error;
};
