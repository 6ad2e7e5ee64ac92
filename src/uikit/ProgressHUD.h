// The transient overlay: a rounded dark box with a spinner and/or a short text,
// centred over a view. It fades in and out (0.3 s) and may hide itself after a
// delay; with user interaction off it lets touches through to the view.
// Several overlays on one view stack in the same place.
#pragma once

#include "uikit/View.h"

#include <QFont>
#include <QPointer>
#include <functional>

class ActivityIndicatorView;

class ProgressHUD : public View {
    Q_OBJECT
    Q_PROPERTY(QString text READ labelText)
public:
    enum class Mode { Indeterminate, Text, CustomView };
    static constexpr double FadeDuration = 0.3;

    explicit ProgressHUD(QWidget* view);

    // A new overlay added to view and shown.
    static ProgressHUD* showHUDAddedTo(QWidget* view, bool animated);
    // Hides every overlay of the view (its direct subviews); returns how many.
    static int hideAllHUDsForView(QWidget* view, bool animated);
    static QList<ProgressHUD*> allHUDsForView(QWidget* view);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setLabelText(const QString& text);
    QString labelText() const { return m_text; }
    void setLabelFont(const QFont& font);
    void setMargin(double margin);
    void setCornerRadiusValue(double radius);
    // Opacity of the box's black fill.
    void setOpacity(double opacity);
    void setCustomView(QWidget* view);
    void setRemoveFromSuperViewOnHide(bool on) { m_removeOnHide = on; }

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelaySeconds);
    bool isHiding() const { return m_hiding; }
    std::function<void()> completionBlock;

    // The box and the text as laid out (own coordinates), for tests.
    QRect boxRect() const;
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    // While it takes touches it keeps them from the view below.
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void done();

    Mode m_mode = Mode::Indeterminate;
    QString m_text;
    QFont m_font;
    double m_margin = 20;
    double m_radius = 10;
    double m_opacity = 0.8;
    bool m_removeOnHide = false;
    bool m_hiding = false;
    quint64 m_hideToken = 0;
    ActivityIndicatorView* m_indicator = nullptr;
    QPointer<QWidget> m_custom;
    QRect m_box;
    QRect m_labelRect;
    QPoint m_indicatorPos;
};
