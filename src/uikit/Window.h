// The program's window: 1024 x 768, not resizable, holding the root view
// controller's view. The root hears viewWillAppear / viewDidAppear when the
// window is first shown (or when it becomes the root of a shown window).
#pragma once

#include "uikit/ViewController.h"

#include <QPointer>
#include <QWidget>

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    void setRootViewController(ViewController* controller);
    ViewController* rootViewController() const { return m_root; }
    // Shows the window and makes it the key window.
    void makeKeyAndVisible();
    // The key window: the last one made key (or shown), if it still exists.
    static Window* keyWindow();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPointer<ViewController> m_root;
};
