// Pull-to-refresh header and load-more footer for scroll views.
//
// The header sits above the content. Pulling the content down past the
// header's height and letting go starts refreshing: the header stays in view
// (the top inset grows by its height) and the action runs; endRefreshing()
// puts it away. beginRefreshing() does the same from code.
//
// The footer sits below the content. When the list reaches its end by any
// means (a drag, the wheel, the keys, or code), or the footer is tapped, it
// starts loading and runs its action; endRefreshing() stops it. A hidden
// footer does nothing and takes no space.
#pragma once

#include "uikit/View.h"

#include <QPointer>
#include <functional>

class ScrollView;
class Label;
class ActivityIndicatorView;

class RefreshHeader : public View {
    Q_OBJECT
public:
    static constexpr int Height = 60;
    enum class State { Idle, Pulling, Refreshing };

    // Attaches a header to the scroll view (owned by it).
    static RefreshHeader* attach(ScrollView* scrollView, std::function<void()> action);
    static RefreshHeader* headerOf(ScrollView* scrollView);
    // Begins or ends refreshing the header of scrollView, when it has one.
    static void beginRefreshingOf(ScrollView* scrollView);
    static void endRefreshingOf(ScrollView* scrollView);

    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_state == State::Refreshing; }
    State state() const { return m_state; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // Texts shown for the states.
    static QString textFor(State state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;

private:
    RefreshHeader(ScrollView* scrollView, std::function<void()> action);
    void setState(State state);
    void place();
    void scrolled();
    void dragEnded();

    QPointer<ScrollView> m_scroll;
    std::function<void()> m_action;
    State m_state = State::Idle;
    Label* m_label = nullptr;
    ActivityIndicatorView* m_indicator = nullptr;
};

class LoadMoreFooter : public View {
    Q_OBJECT
public:
    static constexpr int Height = 44;

    static LoadMoreFooter* attach(ScrollView* scrollView, std::function<void()> action);
    static LoadMoreFooter* footerOf(ScrollView* scrollView);

    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_refreshing; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // Hidden: no space, no loading.
    void setFooterHidden(bool hidden);
    bool isFooterHidden() const { return m_hidden; }
    static QString idleText();
    static QString loadingText();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    LoadMoreFooter(ScrollView* scrollView, std::function<void()> action);
    void place();
    void scrolled();

    QPointer<ScrollView> m_scroll;
    std::function<void()> m_action;
    bool m_refreshing = false;
    bool m_hidden = false;
    int m_insetAdded = 0;
    Label* m_label = nullptr;
    ActivityIndicatorView* m_indicator = nullptr;
};
