// A tab bar controller: the selected child's view above a tab bar 50 points
// high with a background image, a selection indicator image behind the
// selected item, and items with an icon in its own colours above a white bold
// 15-point title. The bar hides while the selected navigation stack holds a
// screen that hides it, and when hidden explicitly (tabBar()->setHidden(true)).
#pragma once

#include "uikit/Control.h"
#include "uikit/Delegate.h"
#include "uikit/ViewController.h"

#include <QPixmap>
#include <QPointer>

class TabBarController;

class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    QPixmap selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const QPixmap& image);

signals:
    void changed();

private:
    QString m_title;
    QPixmap m_image;
    QPixmap m_selectedImage;
};

class TabBar : public View {
    Q_OBJECT
public:
    static constexpr int Height = 50;
    static constexpr int ItemWidth = 76;
    static constexpr int ItemSpacing = 34;

    explicit TabBar(TabBarController* controller, QWidget* parent = nullptr);

    void setBackgroundImage(const QPixmap& image);
    QPixmap backgroundImage() const { return m_background; }
    void setSelectionIndicatorImage(const QPixmap& image);
    QPixmap selectionIndicatorImage() const { return m_indicator; }
    // Accepted for completeness; no shadow line is drawn.
    void setShadowImage(const QPixmap&) {}

    // Hiding or showing the bar from outside hides or shows it for good.
    void setVisible(bool visible) override;
    bool isExplicitlyHidden() const { return m_explicitlyHidden; }

    // The item button of a tab (for taps in tests).
    QWidget* itemView(int index) const;
    QRect itemRect(int index) const;
    void rebuild();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TabBarController;
    void applyVisible(bool visible) { QWidget::setVisible(visible); }
    QPointer<TabBarController> m_controller;
    QPixmap m_background;
    QPixmap m_indicator;
    QList<QWidget*> m_items;
    bool m_explicitlyHidden = false;
};

class TabBarControllerDelegate : public DelegateBase {
public:
    virtual bool shouldSelectViewController(TabBarController*, ViewController*) { return true; }
    virtual void didSelectViewController(TabBarController*, ViewController*) {}
};

class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject* parent = nullptr);
    ~TabBarController() override;

    // Controllers no longer in the list are freed. The tab at selectedIndex
    // (the first one when out of range) is shown; only its view is loaded.
    void setViewControllers(const QList<ViewController*>& controllers, int selectedIndex = 0);
    QList<ViewController*> viewControllers() const { return m_tabs; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    TabBar* tabBar();

    void setDelegate(TabBarControllerDelegate* delegate) { m_delegate = delegate; }
    TabBarControllerDelegate* delegate() const { return m_delegate.get(); }

    // A tap on a tab's item: asks the delegate, selects, tells the delegate.
    void tabTapped(int index);
    // Space the bar takes at the bottom of the children (0 while explicitly hidden).
    int tabBarInset() const;
    void updateTabBarVisibility();

    QList<ViewController*> childrenForAppearance() const override;
    QRect frameForChild(ViewController* child) const override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();

    QList<ViewController*> m_tabs;
    int m_selected = -1;
    QPointer<TabBar> m_tabBar;
    QPointer<QWidget> m_content;
    DelegatePtr<TabBarControllerDelegate> m_delegate;
};
