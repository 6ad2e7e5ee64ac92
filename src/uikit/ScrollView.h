// A scroll view: a viewport on a larger content. Subviews go into contentView()
// (or addSubview()), in content coordinates; contentOffset is the content point
// at the viewport's top-left. Dragging with the mouse scrolls (rubber-banding at
// the edges when it bounces, then decelerating), paging snaps to whole pages,
// the wheel scrolls. A press gives a vertical list the keyboard (unless text
// is being typed elsewhere), and so does takeKeys() (a screen calls it when
// the list is its main content and the screen appears): Up, Down, Page Up,
// Page Down, Home and End scroll it. The delegate and the signals report as the platform's do.
// With paging on it serves as the horizontal pager of the screens.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/TouchRouter.h"
#include "uikit/View.h"

#include <QMargins>
#include <QPointF>
#include <QSize>

class ScrollView;

class ScrollViewDelegate : public DelegateBase {
public:
    virtual void scrollViewDidScroll(ScrollView*) {}
    virtual void scrollViewWillBeginDragging(ScrollView*) {}
    virtual void scrollViewDidEndDragging(ScrollView*, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView*) {}
    virtual void scrollViewDidEndDecelerating(ScrollView*) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView*) {}
};

class ScrollView : public View, public TouchHandler {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    QWidget* contentView() const { return m_content; }
    void addSubview(QWidget* view);

    void setContentSize(const QSize& size);
    QSize contentSize() const { return m_contentSize; }
    // Not clamped, as the platform's.
    void setContentOffset(const QPointF& offset, bool animated = false);
    QPointF contentOffset() const { return m_offset; }
    void setContentInset(const QMargins& inset);
    QMargins contentInset() const { return m_inset; }
    // Scrolls the least amount that shows rect (content coordinates), clamped.
    void scrollRectToVisible(const QRect& rect, bool animated);
    // The offsets that are in range (without rubber-banding).
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;

    void setPagingEnabled(bool on) { m_paging = on; }
    bool isPagingEnabled() const { return m_paging; }
    // The page under the viewport's centre (paging along x).
    int currentPage() const;
    void setBounces(bool on) { m_bounces = on; }
    bool bounces() const { return m_bounces; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceV = on; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceH = on; }
    bool alwaysBounceVertical() const { return m_alwaysBounceV; }
    void setScrollEnabled(bool on) { m_scrollEnabled = on; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setShowsVerticalScrollIndicator(bool on);
    void setShowsHorizontalScrollIndicator(bool on);

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isTracking() const { return m_tracking; }

    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
    ScrollViewDelegate* delegate() const { return m_delegate.get(); }

    // Takes the keyboard, unless it has it already or a shown field is being
    // typed in.
    void takeKeys();

    // Whether a drag that starts on this control inside the content scrolls
    // (taking the touch from the control). No for controls by default.
    virtual bool touchesShouldCancelInContentView(QWidget* view) const;

    // TouchHandler
    QWidget* handlerView() const override { return const_cast<ScrollView*>(this); }
    bool touchBegan(const Touch& t) override;
    bool touchShouldBegin(const Touch& t) override;
    void touchTakenOver(const Touch& t) override;
    void touchMoved(const Touch& t) override;
    void touchEnded(const Touch& t) override;
    void touchCancelled() override;
    void touchFinished() override;

signals:
    void didScroll();
    void willBeginDragging();
    void didEndDragging(bool willDecelerate);
    void didEndDecelerating();
    void didEndScrollingAnimation();
    void contentSizeChanged();
    void contentInsetChanged();

protected:
    // Called after every offset change, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    // Brings the offset back within the content (after the content shrank),
    // unless a drag or deceleration is under way.
    void clampRestingOffset();

private:
    void applyOffset(const QPointF& offset);
    // A step of the wheel or the keys, clamped; false when it does not move.
    bool stepTo(QPointF to);
    void updateContentGeometry();
    void updateIndicators();
    void flashIndicators();
    void stopMotion();
    void animateTo(const QPointF& target, double seconds, bool deceleration);
    QPointF clamped(const QPointF& p) const;
    // Where the content comes to rest after a drag (paging, fling, edges).
    QPointF restingTarget() const;
    double rubberBand(double raw, double lo, double hi, double extent) const;

    QWidget* m_content = nullptr;
    QObject* m_motionKey = nullptr; // animations of the offset
    QWidget* m_vIndicator = nullptr;
    QWidget* m_hIndicator = nullptr;
    QSize m_contentSize;
    QPointF m_offset;
    QMargins m_inset;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_alwaysBounceV = false;
    bool m_alwaysBounceH = false;
    bool m_scrollEnabled = true;
    bool m_showsV = true;
    bool m_showsH = true;
    bool m_dragging = false;
    bool m_tracking = false;
    bool m_decelerating = false;
    bool m_animating = false;
    quint64 m_motionToken = 0;
    QPointF m_dragStartOffset;
    QPoint m_dragStartGlobal;
    QPointF m_velocity;          // content points per second
    QPoint m_lastGlobal;
    qint64 m_lastMs = 0;
    double m_wheelRemainder = 0;
    DelegatePtr<ScrollViewDelegate> m_delegate;
    class UITimer* m_indicatorTimer = nullptr;
};
