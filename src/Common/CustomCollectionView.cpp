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
    return m_titles.isEmpty() ? RowHeight : double(height()) / double(m_titles.size());
}

int DSCollectionViewIndex::rowAt(double y) const
{
    const double rh = rowHeight();
    if (rh <= 0)
        return -1;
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
    QPointer<DSCollectionViewIndex> self(this);
    report(e->position().y());
    if (self && m_delegate)
        m_delegate->collectionViewIndexTouchesBegan(this);
}

void DSCollectionViewIndex::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_tracking)
        return;
    report(e->position().y());
}

void DSCollectionViewIndex::mouseReleaseEvent(QMouseEvent* e)
{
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
    QFont font = Font::named(QStringLiteral("ArialMT"), std::min(15.0, std::max(8.0, rh - 2)));
    p.setFont(font);
    p.setPen(ThemeColor);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF row(0, i * rh, width(), rh);
        // The title sits at the top of its row.
        p.drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_titles.at(i));
    }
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
    delete m_column.data();
}

void CustomCollectionView::setIndexDelegate(CustomCollectionViewIndexDelegate* delegate)
{
    m_indexDelegate = delegate;
    if (delegate && !m_column) {
        m_column = new View;
        m_column->setObjectName(QStringLiteral("indexColumn"));
        m_column->setBackgroundColor(Qt::white);
        m_column->setHidden(true);
        m_strip = new DSCollectionViewIndex(m_column);
        m_strip->setObjectName(QStringLiteral("indexStrip"));
    }
}

QRect CustomCollectionView::columnFrame() const
{
    const QRect g = geometry();
    return QRect(g.x() + g.width() - IndexColumnWidth, g.y(), IndexColumnWidth, g.height());
}

void CustomCollectionView::placeColumn()
{
    QWidget* superview = parentWidget();
    if (!m_column || !superview || m_column->parentWidget() == superview)
        return;
    const bool hidden = m_column->isHidden();
    m_column->setParent(superview);
    m_column->setGeometry(columnFrame());
    m_column->setHidden(hidden);
    m_column->raise();
}

void CustomCollectionView::setShowIndexOrNot(bool show)
{
    if (!m_column)
        return;
    if (show) {
        placeColumn();
    } else if (m_column->parentWidget()) {
        const bool hidden = m_column->isHidden();
        m_column->setParent(nullptr);
        m_column->setHidden(hidden);
    }
}

void CustomCollectionView::reloadData()
{
    CollectionView::reloadData();
    if (!m_indexDelegate) {
        if (m_column && m_column->parentWidget()) {
            const bool hidden = m_column->isHidden();
            m_column->setParent(nullptr);
            m_column->setHidden(hidden);
        }
        return;
    }
    if (!m_column)
        return;
    placeColumn();
    const QStringList titles = m_indexDelegate->sectionIndexTitlesForCustomCollectionView(this);
    m_strip->setTitleIndexes(titles);
    m_strip->setCollectionDelegate(this);
    m_column->setHidden(titles.isEmpty());
    // Rows of 30 points, fewer points each when they do not all fit the column.
    const double columnHeight = m_column->height();
    double height = DSCollectionViewIndex::RowHeight * titles.size();
    if (height > columnHeight)
        height = columnHeight;
    m_strip->setGeometry(UI::fromFrame(0, (columnHeight - height) / 2, m_column->width(), height));
}

void CustomCollectionView::collectionViewIndex(DSCollectionViewIndex*, int row, const QString&)
{
    if (row < 0 || row >= numberOfSections())
        return;
    scrollToItemAtIndexPath(IndexPath{row, 0}, ScrollPosition::Top, true);
}
