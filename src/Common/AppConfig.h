// UI-wide services: the loading overlay in any view (one per view, found again
// by its tag), and the current network status.
#pragma once

#include "Common/NetworkStatus.h"

#include <QString>
#include <optional>
#include <functional>

class LoadingView;
class QWidget;

class AppConfig {
public:
    static constexpr int LoadingViewTag = 213111;

    static AppConfig& shareConfig();

    // Shows the view's overlay (made with the title "正在加载..." when there is none) and returns it.
    LoadingView* showLoadingViewIntoSuperView(QWidget* view);
    // The same; word is the title of a new overlay (an overlay already there keeps its text).
    void showLoadingViewIntoSuperView(QWidget* view, const QString& word);
    // Hides and removes the view's overlay, if any.
    void hiddenLoadingViewBySuperView(QWidget* view);

    // 0 not reachable, 1 Wi-Fi (or wired), 2 cellular; asked afresh at each
    // call, and kept.
    NetworkStatus nowNetworkStatus();
    // The status kept from the last asking (asked now when there is none).
    // When the system reports a change, or the kept one is older than
    // KeptStatusMaxAgeMs (UI clock), it is asked afresh in a later turn: a
    // caller in a hurry does not wait for the interfaces to be read.
    NetworkStatus keptNetworkStatus();
    static constexpr qint64 KeptStatusMaxAgeMs = 2000;
    // Tests replace the answer (and drop the kept one); an empty function restores the system's.
    void setNetworkStatusProvider(std::function<NetworkStatus()> provider);

private:
    AppConfig() = default;
    LoadingView* show(QWidget* view, const QString& title);
    NetworkStatus readNetworkStatus();
    void refreshKeptStatusLater();
    std::function<NetworkStatus()> m_provider;
    bool m_backendTried = false;
    std::optional<NetworkStatus> m_kept;
    qint64 m_keptAtMs = 0;
    bool m_refreshQueued = false;
};
