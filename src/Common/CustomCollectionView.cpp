/*
 * Implements the letter strip and the grid that hosts it. Once an index delegate is set, the grid
 * builds a white column holding the strip. On each reloadData it asks that delegate for titles,
 * hands them to the strip and makes itself the strip's delegate. While shown, the column lives in
 * the grid's superview so it does not scroll with the grid; otherwise it is parked as a hidden
 * child of the grid. A press or drag on the strip maps the pointer's y to a row and calls back,
 * and the grid scrolls to that section's first item.
 */
#include "Common/CustomCollectionView.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

DSCollectionViewIndex::DSCollectionViewIndex(QWidget* parent)
    : View(parent)
{
    UI::setActsAsControl(this, true);
}

void DSCollectionViewIndex::setTitleIndexes(const QStringList& titles)
{
    m_titles = titles;
    // A repaint is enough here: row height is worked out from the title count at paint time, so
    // new titles reshape the rows without a relayout.
    update();
}

void DSCollectionViewIndex::setCollectionDelegate(DSCollectionViewIndexDelegate* delegate)
{
    m_delegate = delegate;
    update();
}

void DSCollectionViewIndex::setIsFrameLayer(bool on)
{
    m_frameLayer = on;
    update();
}

double DSCollectionViewIndex::rowHeight() const
{
    // With no titles this falls back to RowHeight, so rowAt never divides by zero; a 300-high
    // strip with 12 titles gives rows of 25.
    return m_titles.isEmpty() ? RowHeight : double(height()) / double(m_titles.size());
}

int DSCollectionViewIndex::rowAt(double y) const
{
    const double rh = rowHeight();
    if (rh <= 0)
        return -1;
    // y is floored before the division; y = 74.6 with rows of 25 gives floor(74 / 25) = 2, while
    // points above the strip or past its last row come out as -1.
    const int row = int(std::floor(std::floor(y) / rh));
    if (y < 0 || row < 0 || row >= m_titles.size())
        return -1;
    return row;
}

void DSCollectionViewIndex::report(double y)
{
    const int row = rowAt(y);
    if (row < 0)
        return;
    // Only rows inside the title list get here, so at() stays in range; with no delegate the hit
    // is dropped.
    if (m_delegate)
        m_delegate->collectionViewIndex(this, row, m_titles.at(row));
}

void DSCollectionViewIndex::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    m_tracking = true;
    // The QPointer shows whether the strip still exists after the delegate's callback, before
    // m_delegate is read again.
    QPointer<DSCollectionViewIndex> self(this);
    report(e->position().y());
    if (self && m_delegate)
        m_delegate->collectionViewIndexTouchesBegan(this);
}

void DSCollectionViewIndex::mouseMoveEvent(QMouseEvent* e)
{
    // Moves without a prior left press are ignored; while tracking, every move reports the row
    // under the pointer, so the same row can be reported many times in a drag.
    if (!m_tracking)
        return;
    report(e->position().y());
}

void DSCollectionViewIndex::mouseReleaseEvent(QMouseEvent* e)
{
    // Only the left button's release ends tracking, matching the press that started it.
    if (!m_tracking || e->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    if (m_delegate)
        m_delegate->collectionViewIndexTouchesEnd(this);
}

void DSCollectionViewIndex::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double rh = rowHeight();
    // The font size is the row height minus 2, kept within 8..15; rows of 12 give 10, and rows of
    // 30 give 15.
    QFont font = Font::named(QStringLiteral("ArialMT"), std::min(15.0, std::max(8.0, rh - 2)));
    p.setFont(font);
    p.setPen(ThemeColor);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF row(0, i * rh, width(), rh);
        // The title sits at the top of its row.
        p.drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_titles.at(i));
    }
    // With the frame layer on, a black line runs down the left edge and another across the top of
    // each row.
    if (m_frameLayer) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(0, 0), QPointF(0, height()));
        for (int i = 0; i < m_titles.size(); ++i)
            p.drawLine(QPointF(0, i * rh), QPointF(width(), i * rh));
    }
}

// ---------------------------------------------------------------------------

CustomCollectionView::CustomCollectionView(const CollectionViewFlowLayout& layout, QWidget* parent)
    : CollectionView(layout, parent)
{
}

CustomCollectionView::~CustomCollectionView()
{
    // While shown, the column is parented to the superview, so the grid's own child cleanup would
    // not reach it; deleting it here takes the strip with it, and a null QPointer makes the delete
    // do nothing.
    delete m_column.data();
}

void CustomCollectionView::setIndexDelegate(CustomCollectionViewIndexDelegate* delegate)
{
    m_indexDelegate = delegate;
    // Only the first non-null delegate builds the column; clearing the delegate leaves the column
    // in place for reloadData to park.
    if (delegate && !m_column)
        makeColumn();
}

void CustomCollectionView::makeColumn()
{
    m_columnShown = false; // hidden until the first reload
    m_column = new View(this);
    m_column->setObjectName(QStringLiteral("indexColumn"));
    m_column->setBackgroundColor(Qt::white);
    m_column->setHidden(true);
    // The strip is a child of the column, so moving, hiding or deleting the column carries the
    // strip along.
    m_strip = new DSCollectionViewIndex(m_column);
    m_strip->setObjectName(QStringLiteral("indexStrip"));
}

QRect CustomCollectionView::columnFrame() const
{
    const QRect g = geometry();
    // The right 25 points of the grid, in its parent's coordinates and at full height; a grid at
    // (10, 20) sized 300×400 gives (285, 20, 25, 400).
    return QRect(g.x() + g.width() - IndexColumnWidth, g.y(), IndexColumnWidth, g.height());
}

void CustomCollectionView::placeColumn()
{
    QWidget* superview = parentWidget();
    if (!m_column)
        return;
    if (!superview) {
        parkColumn();
        return;
    }
    // Once the column is in the superview it is left alone; geometry, visibility and stacking are
    // set only when it moves there.
    if (m_column->parentWidget() == superview)
        return;
    m_column->setParent(superview);
    m_column->setGeometry(columnFrame());
    m_column->setHidden(!m_columnShown);
    // The column shares the grid's parent, so raising it keeps it drawn above the grid.
    m_column->raise();
    layoutStrip();
}

// Out of the superview the column stays a hidden child of the grid: a widget
// without a parent would show as a window of its own.
void CustomCollectionView::parkColumn()
{
    if (!m_column)
        return;
    m_column->setHidden(true);
    if (m_column->parentWidget() != this)
        m_column->setParent(this);
}

void CustomCollectionView::setShowIndexOrNot(bool show)
{
    if (show)
        placeColumn();
    else
        parkColumn();
}

void CustomCollectionView::reloadData()
{
    // The base reload runs first, so numberOfSections already reflects the new data if the strip
    // asks to scroll.
    CollectionView::reloadData();
    if (!m_indexDelegate) {
        parkColumn();
        return;
    }
    if (!m_column)
        makeColumn(); // the superview took the last one with it
    placeColumn();
    const QStringList titles = m_indexDelegate->sectionIndexTitlesForCustomCollectionView(this);
    m_strip->setTitleIndexes(titles);
    m_strip->setCollectionDelegate(this);
    m_columnShown = !titles.isEmpty();
    // The column shows only when there are titles and it sits in the superview; parked inside the
    // grid, it stays hidden even with titles.
    m_column->setHidden(!m_columnShown || m_column->parentWidget() == this);
    layoutStrip();
}

// Rows of 30 points, fewer points each when they do not all fit the column,
// centred in it.
void CustomCollectionView::layoutStrip()
{
    if (!m_column || !m_strip)
        return;
    const double columnHeight = m_column->height();
    double height = DSCollectionViewIndex::RowHeight * m_strip->titleIndexes().size();
    // For example, 20 titles want 600 points; a 480-high column caps the strip at 480, so the rows
    // shrink to 24. Ten titles in the same column get a 300-high strip at y 90.
    if (height > columnHeight)
        height = columnHeight;
    m_strip->setGeometry(UI::fromFrame(0, (columnHeight - height) / 2, m_column->width(), height));
}

void CustomCollectionView::collectionViewIndex(DSCollectionViewIndex*, int row, const QString&)
{
    // Rows past the grid's sections are dropped, since the title list and the data need not be the
    // same length.
    if (row < 0 || row >= numberOfSections())
        return;
    scrollToItemAtIndexPath(IndexPath{row, 0}, ScrollPosition::Top, true);
}
