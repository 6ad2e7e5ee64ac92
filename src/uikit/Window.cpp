/*
 * Shows a fixed-size white top-level widget that owns a single root view controller and tracks the
 * key window through a static QPointer, which reads null once that window is destroyed.
 * setRootViewController retires the old root (disappearance calls if it is on screen, then hide
 * and a deferred delete) and puts the new root's view over the whole window. The appearance calls
 * go out then if the window is visible, otherwise from showEvent.
 */
#include "uikit/Window.h"

#include "uikit/Geometry.h"
#include "uikit/ViewController.h"

#include <QResizeEvent>

namespace {
QPointer<Window>& key()
{
    static QPointer<Window> w;
    return w;
}
} // namespace

Window::Window(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(LandscapeScreenWidth, LandscapeScreenHeight);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The first window constructed becomes key until makeKeyAndVisible picks another.
    if (!key())
        key() = this;
}

Window::~Window()
{
    if (m_root) {
        ViewController* root = m_root;
        // Clearing first means rootViewController() returns null while the controller is being
        // destroyed.
        m_root = nullptr;
        delete root;
    }
}

Window* Window::keyWindow()
{
    return key();
}

void Window::setRootViewController(ViewController* controller)
{
    if (m_root == controller)
        return;
    ViewController* old = m_root;
    if (old && old->isOnScreen()) {
        old->beginAppearanceTransition(false, false);
        old->endAppearanceTransition();
    }
    if (old) {
        if (old->isViewLoaded())
            old->view()->hide();
        old->deleteLater();
    }
    m_root = controller;
    if (!controller)
        return;
    controller->m_frameHint = rect();
    QWidget* v = controller->view();
    v->setParent(this);
    v->setGeometry(rect());
    v->show();
    // A hidden window defers these calls to showEvent.
    if (isVisible()) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible()
{
    key() = this;
    show();
}

void Window::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!key())
        key() = this;
    // The isOnScreen check stops a second pair of calls for a root installed while the window was
    // already visible.
    if (m_root && !m_root->isOnScreen()) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
}

void Window::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_root && m_root->isViewLoaded())
        m_root->view()->setGeometry(rect());
}
