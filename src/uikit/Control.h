// Controls: views that track a touch from press to release and report the
// platform's control events as signals (touch down, touch up inside or
// outside, cancel, value changed). Button draws images and titles per state.
#pragma once

#include "uikit/View.h"

#include <QEvent>
#include <QFont>
#include <QMap>
#include <QMargins>
#include <QPixmap>
#include <functional>

namespace UI {
// Sent by scroll views and gestures that take over a touch a view was tracking.
inline const QEvent::Type TouchCancelEventType = QEvent::Type(QEvent::User + 601);
class TouchCancelEvent : public QEvent {
public:
    TouchCancelEvent()
        : QEvent(TouchCancelEventType)
    {
    }
};
} // namespace UI

class Control : public View {
    Q_OBJECT
public:
    // Control states; combine Highlighted, Disabled and Selected with |.
    enum State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

    explicit Control(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isTracking() const { return m_tracking; }
    int state() const;

    // Whether a point (own coordinates) counts as on the control.
    virtual bool pointInside(const QPoint& p) const { return rect().contains(p); }

    // Ends the current touch without a tap (touchCancel).
    void cancelTracking();

signals:
    void touchDown();
    void touchDragInside();
    void touchDragOutside();
    void touchUpInside();
    void touchUpOutside();
    void touchCancel();
    void valueChanged();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Hooks for controls that track values (sliders).
    virtual void beginTracking(const QPoint&) {}
    virtual void continueTracking(const QPoint&) {}
    virtual void endTracking(const QPoint&, bool) {}
    // For an event filter on the parent: a press on the parent outside this
    // control's rect but where `extraHit` (own coordinates) says yes reaches
    // this control, and so does the rest of that press. Returns whether the
    // event was taken.
    bool forwardParentMouseEvent(QEvent* event, const std::function<bool(const QPoint&)>& extraHit);

private:
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_forwardingParentMouse = false;
};

class Button : public Control {
    Q_OBJECT
    Q_PROPERTY(QString text READ currentTitle)
public:
    explicit Button(QWidget* parent = nullptr);

    void setTitle(const QString& title, int state = Normal);
    QString title(int state) const { return m_titles.value(state); }
    void setTitleColor(const QColor& color, int state = Normal);
    void setImage(const QPixmap& image, int state = Normal);
    void setBackgroundImage(const QPixmap& image, int state = Normal);
    QPixmap image(int state) const { return m_images.value(state); }
    QPixmap backgroundImage(int state) const { return m_backgrounds.value(state); }

    // Values for the current state (falling back to the normal state).
    QString currentTitle() const;
    QColor currentTitleColor() const;
    QPixmap currentImage() const;
    QPixmap currentBackgroundImage() const;

    void setTitleFont(const QFont& font);
    QFont titleFont() const { return m_font; }
    void setTitleEdgeInsets(const QMargins& insets);
    void setImageEdgeInsets(const QMargins& insets);
    void setContentEdgeInsets(const QMargins& insets);
    // Qt::AlignLeft, Qt::AlignHCenter (default) or Qt::AlignRight.
    void setContentHorizontalAlignment(Qt::Alignment alignment);

    void setAdjustsImageWhenHighlighted(bool on);
    void setAdjustsImageWhenDisabled(bool on);
    void setShowsTouchWhenHighlighted(bool on);

    // The size that holds image and title with the insets.
    QSize sizeThatFits() const;
    // Resizes to sizeThatFits(), keeping the origin.
    void sizeToFit();

    // Where the image and the title are drawn (own coordinates).
    QRect imageRect() const;
    QRect titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <class T>
    T valueFor(const QMap<int, T>& map) const;
    QSize titleSize() const;

    QMap<int, QString> m_titles;
    QMap<int, QColor> m_titleColors;
    QMap<int, QPixmap> m_images;
    QMap<int, QPixmap> m_backgrounds;
    QFont m_font;
    QMargins m_titleInsets;
    QMargins m_imageInsets;
    QMargins m_contentInsets;
    Qt::Alignment m_hAlign = Qt::AlignHCenter;
    bool m_adjustHighlighted = true;
    bool m_adjustDisabled = true;
    bool m_showsTouch = false;
};
