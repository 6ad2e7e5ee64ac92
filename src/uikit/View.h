// A plain view: a QWidget that draws the layer look of the platform's view:
// background colour (or a tiled pattern image), corner radius and border.
// Screens use it for their containers; Label, ImageView, Control, ScrollView and
// the rest derive from it.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    // The background drawn as a tiled pattern (the platform's colour from a pattern image).
    void setBackgroundPattern(const QPixmap& pattern);

    void setCornerRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    void setBorder(double width, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the background; subclasses draw their content over it.
    void paintBackground(class QPainter& p);
    void paintBorder(class QPainter& p);
    QPainterPath shapePath() const;

private:
    QColor m_background = Qt::transparent;
    QPixmap m_pattern;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    QColor m_borderColor = Qt::black;
};
