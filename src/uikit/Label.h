// A text label in the manner of the platform's: one line by default, truncated
// at the tail; the text centred vertically in the bounds; optional shrinking of
// the font to fit the width; any number of wrapped lines when asked.
#pragma once

#include "uikit/View.h"

#include <QFont>
#include <QString>
#include <optional>

class Label : public View {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    enum class LineBreak { TruncatingTail, WordWrapping, CharWrapping, Clipping };

    explicit Label(QWidget* parent = nullptr);
    Label(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    void setFont(const QFont& font);
    QFont font() const { return m_font; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_color; }
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }
    // 1 by default; 0 means as many as needed.
    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_lines; }
    void setLineBreakMode(LineBreak mode);
    // Shrinks the font (down to minimumScaleFactor of its size) so the text fits.
    void setAdjustsFontSizeToFitWidth(bool on);
    void setMinimumScaleFactor(double factor);

    // The size the text needs within the given width (0: unlimited).
    QSize sizeThatFits(int maxWidth = 0) const;
    // Resizes to the text's size (wrapped texts keep the current width), keeping the origin.
    void sizeToFit();

    // The font actually drawn after shrinking (for tests).
    QFont drawnFont() const;
    // The text as drawn on its first line after truncation (for tests).
    QString drawnFirstLine() const;
    // Every line as drawn at the current size.
    QStringList drawnLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct LaidOut {
        QFont font;
        QStringList lines;
        int lineHeight = 0;
    };
    LaidOut layoutText(int width) const;
    // The layout at the current size, kept until the size, the text or its
    // look changes.
    const LaidOut& laidOut() const;
    void relayout();
    QStringList wrap(const QFont& font, int width, int maxLines, bool elideLast) const;

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lines = 1;
    LineBreak m_break = LineBreak::TruncatingTail;
    bool m_shrink = false;
    double m_minScale = 0.0;
    mutable std::optional<LaidOut> m_laidOut;
    mutable QSize m_laidOutSize;
};
