/*
 * Lays out and paints a label's text. Setters store a property and then either drop the cached
 * layout through relayout() or only repaint. laidOut() rebuilds the layout lazily when the cache
 * is empty or the size has changed since it was built. layoutText chooses the font, stepping the
 * size down when shrinking is on, and asks wrap for the lines, eliding the last one when the break
 * mode truncates at the tail. paintEvent draws those lines as one block centred vertically, while
 * sizeThatFits measures with the unshrunk font and does not use the cache.
 */
#include "uikit/Label.h"

#include "uikit/Font.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

Label::Label(QWidget* parent)
    : View(parent)
    , m_font(Font::system(17))
{
}

Label::Label(const QString& text, QWidget* parent)
    : Label(parent)
{
    // The text is set directly because a freshly built label has no layout cached yet, so there is
    // nothing to drop.
    m_text = text;
}

void Label::setText(const QString& text)
{
    // An unchanged text returns early, so the cached layout survives.
    if (m_text == text)
        return;
    m_text = text;
    relayout();
}

void Label::setFont(const QFont& font)
{
    m_font = font;
    relayout();
}

void Label::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped because paintEvent adds AlignVCenter to every line itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count becomes 0, which means as many lines as the text needs.
    m_lines = std::max(0, lines);
    relayout();
}

void Label::setLineBreakMode(LineBreak mode)
{
    m_break = mode;
    relayout();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    m_shrink = on;
    relayout();
}

void Label::setMinimumScaleFactor(double factor)
{
    // A factor of 0 is read by layoutText as one tenth of the font size.
    m_minScale = std::clamp(factor, 0.0, 1.0);
    relayout();
}

void Label::relayout()
{
    m_laidOut.reset();
    update();
}

const Label::LaidOut& Label::laidOut() const
{
    // The size is compared as well because a resize never calls relayout(), so the cache is
    // rebuilt at the next read after a resize.
    if (!m_laidOut || m_laidOutSize != size()) {
        m_laidOut = layoutText(width());
        m_laidOutSize = size();
    }
    return *m_laidOut;
}

QStringList Label::wrap(const QFont& font, int width, int maxLines, bool elideLast) const
{
    // Every line the text needs, with the text offset where each starts.
    QStringList lines;
    QList<int> starts;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    int offset = 0;
    for (const QString& para : paragraphs) {
        if (maxLines == 1 || width <= 0) {
            lines.append(para);
            starts.append(offset);
        } else {
            QTextLayout layout(para, font);
            QTextOption opt;
            opt.setWrapMode(m_break == LineBreak::CharWrapping ? QTextOption::WrapAnywhere
                                                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.beginLayout();
            bool any = false;
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                lines.append(para.mid(line.textStart(), line.textLength()));
                starts.append(offset + line.textStart());
                any = true;
            }
            layout.endLayout();
            if (!any) {
                lines.append(QString());
                starts.append(offset);
            }
        }
        // The +1 counts the '\n' that split removed, so starts stays an offset into m_text.
        offset += int(para.size()) + 1;
        if (maxLines == 1)
            break;
    }
    // The text counts as cut when lines are dropped, or when a one-line label has more than one
    // paragraph, since only the first was laid out.
    const bool cut = (maxLines > 0 && lines.size() > maxLines) || (maxLines == 1 && paragraphs.size() > 1);
    if (maxLines > 0 && lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        starts = starts.mid(0, maxLines);
    }
    if (!lines.isEmpty() && width > 0 && elideLast) {
        const QFontMetrics fm(font);
        QString rest = lines.last();
        // When cut, the last line becomes all the remaining text from its start, with newlines as
        // spaces. The ellipsis then marks hidden text. If that remainder fits the width, the last
        // line keeps its own text.
        if (cut)
            rest = m_text.mid(starts.last()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (fm.horizontalAdvance(rest) > width)
            lines.last() = fm.elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

Label::LaidOut Label::layoutText(int width) const
{
    LaidOut lo;
    lo.font = m_font;
    const bool elide = m_break == LineBreak::TruncatingTail;
    const int maxLines = m_lines;
    if (m_shrink && width > 0 && !m_text.isEmpty()) {
        // A point-sized font's point size is used here as a number of pixels, since the loop sets
        // pixel sizes.
        const double base = m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF();
        // For example, base 17 and factor 0.5 give minSize 8.5, so sizes 17 down to 9 are tried. A
        // factor of 0 gives 1.7 and tries sizes down to 2.
        const double minSize = std::max(1.0, base * (m_minScale > 0 ? m_minScale : 0.1));
        QFont f = m_font;
        // When no size fits, f keeps the last size tried. When base is below 1, the loop never
        // runs and the font stays as set.
        for (double size = base; size >= minSize; size -= 1.0) {
            f.setPixelSize(int(std::lround(size)));
            const QFontMetrics fm(f);
            if (maxLines == 1) {
                if (fm.horizontalAdvance(m_text) <= width)
                    break;
            } else {
                const QStringList lines = wrap(f, width, 0, false);
                const int limit = maxLines > 0 ? maxLines : INT_MAX;
                // Wrapped text fits when its line count is within the cap and the stacked lines
                // are no taller than the view, or one line when the view is shorter than that.
                if (lines.size() <= limit && lines.size() * fm.height() <= std::max(height(), fm.height()))
                    break;
            }
        }
        lo.font = f;
    }
    lo.lines = wrap(lo.font, width, maxLines, elide);
    lo.lineHeight = QFontMetrics(lo.font).height();
    return lo;
}

QSize Label::sizeThatFits(int maxWidth) const
{
    if (m_text.isEmpty())
        return QSize(0, 0);
    const QFontMetrics fm(m_font);
    // Unwrapped text is as wide as its widest paragraph, only the first when limited to one line,
    // and one line high per paragraph counted.
    if (m_lines == 1 || maxWidth <= 0) {
        int w = 0;
        const QStringList paras = m_text.split(QLatin1Char('\n'));
        const int count = m_lines == 1 ? 1 : int(paras.size());
        for (int i = 0; i < count; ++i)
            w = std::max(w, fm.horizontalAdvance(paras[i]));
        if (maxWidth > 0)
            w = std::min(w, maxWidth);
        return QSize(int(std::ceil(double(w))), fm.height() * count);
    }
    // No elision here, so the widths are those of the full lines.
    const QStringList lines = wrap(m_font, maxWidth, m_lines, false);
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    return QSize(std::min(w, maxWidth), fm.height() * int(lines.size()));
}

void Label::sizeToFit()
{
    // One-line labels are measured without a width limit; wrapped ones keep the current width.
    const QSize s = sizeThatFits(m_lines == 1 ? 0 : width());
    resize(s);
}

QFont Label::drawnFont() const
{
    return laidOut().font;
}

QString Label::drawnFirstLine() const
{
    const LaidOut& lo = laidOut();
    return lo.lines.isEmpty() ? QString() : lo.lines.first();
}

QStringList Label::drawnLines() const
{
    return laidOut().lines;
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    if (!m_text.isEmpty()) {
        const LaidOut& lo = laidOut();
        p.setFont(lo.font);
        p.setPen(m_color);
        // A block taller than the view gets a negative y and overflows equally above and below.
        const int total = lo.lineHeight * int(lo.lines.size());
        int y = (height() - total) / 2;
        for (const QString& line : lo.lines) {
            const QRect r(0, y, width(), lo.lineHeight);
            // Each line gets its own row rectangle, so the horizontal alignment applies line by
            // line.
            p.drawText(r, int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, line);
            y += lo.lineHeight;
        }
    }
    paintBorder(p);
}
