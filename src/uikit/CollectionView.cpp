/*
 * Lays out a sectioned grid and keeps widgets only for what is in view. computeLayout walks the
 * data source and delegate once to build a flat list of item frames, one record per section and
 * the content size. updateVisible then binary-searches that list for the visible rectangle and
 * lets UI::recycleVisibleCells return off-screen cells to the per-identifier pool. It asks the
 * data source only for the cells that are missing, and handles headers the same way. The data
 * source is expected to get its widgets from dequeueReusableCell and
 * dequeueReusableSupplementaryView, which reuse pooled widgets before calling a registered
 * factory.
 */
#include "uikit/CollectionView.h"

#include "platform/LogCategories.h"
#include "uikit/CellRecycling.h"
#include "uikit/Geometry.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

CollectionReusableView::CollectionReusableView(QWidget* parent)
    : View(parent)
{
}

CollectionViewCell::CollectionViewCell(QWidget* parent)
    : CollectionReusableView(parent)
{
}

CollectionView::CollectionView(const CollectionViewFlowLayout& layout, QWidget* parent)
    : ScrollView(parent)
    , m_layout(layout)
{
    // The grid can bounce vertically even when its content is shorter than the view.
    setAlwaysBounceVertical(true);
}

CollectionView::~CollectionView() = default;

void CollectionView::setLayout(const CollectionViewFlowLayout& layout)
{
    // A new layout changes every frame, so all visible widgets are pooled and the layout is
    // rebuilt.
    m_layout = layout;
    reloadData();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate)
{
    m_cvDelegate = delegate;
    // The delegate is kept both as the collection delegate for layout answers and selection, and
    // as the scroll view's delegate.
    ScrollView::setDelegate(delegate);
}

void CollectionView::registerCell(const QString& reuseIdentifier, CellFactory factory)
{
    m_cellFactories.insert(reuseIdentifier, std::move(factory));
}

void CollectionView::registerSupplementaryView(const QString& kind, const QString& reuseIdentifier, ViewFactory factory)
{
    // Supplementary factories are keyed by kind and identifier joined with '/', the same key used
    // for their reuse pool.
    m_viewFactories.insert(kind + QLatin1Char('/') + reuseIdentifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath)
{
    // Pooled widgets are taken from the end of the list; entries that do not cast to a cell are
    // taken off and passed over.
    auto& pool = m_pool[reuseIdentifier];
    CollectionViewCell* cell = nullptr;
    while (!pool.isEmpty() && !cell)
        cell = qobject_cast<CollectionViewCell*>(pool.takeLast());
    if (cell) {
        cell->prepareForReuse();
    } else {
        auto it = m_cellFactories.constFind(reuseIdentifier);
        // With no registered factory, a warning is logged and a plain cell is made, so callers
        // always get a non-null cell.
        if (it == m_cellFactories.constEnd()) {
            qCWarning(lcUi, "no cell registered for \"%s\"", qPrintable(reuseIdentifier));
            cell = new CollectionViewCell;
        } else {
            cell = (*it)();
        }
        // Counts only newly made widgets, so viewsCreated shows how often reuse failed to supply
        // one.
        ++m_viewsCreated;
        cell->setParent(contentView());
    }
    // The identifier is stored on the cell because enqueue uses it to pick the pool the cell goes
    // back to.
    cell->m_reuseIdentifier = reuseIdentifier;
    cell->m_indexPath = indexPath;
    return cell;
}

CollectionReusableView* CollectionView::dequeueReusableSupplementaryView(const QString& kind,
                                                                         const QString& reuseIdentifier,
                                                                         const IndexPath& indexPath)
{
    // The pool and stored identifier use the combined kind/identifier key, so headers never share
    // a pool with cells of the same identifier.
    const QString key = kind + QLatin1Char('/') + reuseIdentifier;
    auto& pool = m_pool[key];
    CollectionReusableView* view = pool.isEmpty() ? nullptr : pool.takeLast();
    if (view) {
        view->prepareForReuse();
    } else {
        auto it = m_viewFactories.constFind(key);
        view = it == m_viewFactories.constEnd() ? new CollectionReusableView : (*it)();
        ++m_viewsCreated;
        view->setParent(contentView());
    }
    view->m_reuseIdentifier = key;
    view->m_indexPath = indexPath;
    return view;
}

int CollectionView::numberOfItemsInSection(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return m_sections[size_t(section)].count;
}

// Pooled widgets are only hidden, not deleted; they stay children of the content view.
void CollectionView::enqueue(CollectionReusableView* view)
{
    if (!view)
        return;
    view->hide();
    m_pool[view->m_reuseIdentifier].append(view);
}

// Rebuilds m_items, m_sections and the content size from the data source at the current width;
// items are appended section by section and line by line down the content.
void CollectionView::computeLayout()
{
    m_items.clear();
    m_sections.clear();
    m_maxItemHeight = 0;
    // Remembered so resizeEvent only rebuilds the layout when the width actually changes.
    m_layoutWidth = width();
    auto* ds = m_dataSource.get();
    // Without a data source, the layout is empty and the content size is zero.
    if (!ds) {
        setContentSize(QSize(0, 0));
        return;
    }
    // Negative counts from the data source are treated as 0, here and for items per section.
    const int sections = std::max(0, ds->numberOfSectionsInCollectionView(this));
    const int W = width();
    double y = 0;
    for (int s = 0; s < sections; ++s) {
        Section sec;
        sec.firstItem = int(m_items.size());
        auto* dg = m_cvDelegate.get();
        // The header height comes from the delegate's answer or the layout default; a zero height
        // leaves sec.header empty, and updateVisible never shows a header for that section.
        QSize header = m_layout.headerReferenceSize;
        if (dg)
            if (auto h = dg->referenceSizeForHeaderInSection(this, s))
                header = *h;
        if (header.height() > 0) {
            sec.header = QRect(0, UI::roundEdge(y), W, header.height());
            y += header.height();
        }
        QMargins inset = m_layout.sectionInset;
        if (dg)
            if (auto in = dg->insetForSectionAtIndex(this, s))
                inset = *in;
        double lineSpacing = m_layout.minimumLineSpacing;
        if (dg)
            if (auto ls = dg->minimumLineSpacingForSectionAtIndex(this, s))
                lineSpacing = *ls;
        const int count = std::max(0, ds->numberOfItemsInSection(this, s));
        sec.count = count;
        // The width that items may fill; negative when the insets are wider than the view.
        const double avail = W - inset.left() - inset.right();
        const double minSpacing = m_layout.minimumInteritemSpacing;
        y += inset.top();
        // Sizes of the section's items.
        std::vector<QSize> sizes(size_t(count), m_layout.itemSize);
        // Stays true only while every delegate size equals the first item's size; with no delegate
        // all items use the layout's itemSize and it stays true.
        bool uniform = true;
        if (dg)
            for (int i = 0; i < count; ++i)
                if (auto sz = dg->sizeForItemAtIndexPath(this, IndexPath{s, i})) {
                    sizes[size_t(i)] = *sz;
                    uniform = uniform && *sz == sizes[0];
                }
        int i = 0;
        bool firstLine = true;
        // Each pass of this loop builds one line of items.
        while (i < count) {
            // One line: as many items as fit.
            int n = 0;
            double used = 0;
            while (i + n < count) {
                const double w = sizes[size_t(i + n)].width();
                const double need = used + (n > 0 ? minSpacing : 0) + w;
                // The first item of a line is always taken, even when it is wider than avail; the
                // 0.001 margin keeps rounding from dropping an item that exactly fits.
                if (n > 0 && need > avail + 0.001)
                    break;
                used = need;
                ++n;
            }
            // Guarantees progress through the items.
            n = std::max(1, n);
            // Line spacing goes only between lines, not above the first one.
            if (!firstLine)
                y += lineSpacing;
            int lineHeight = 0;
            for (int k = 0; k < n; ++k)
                lineHeight = std::max(lineHeight, sizes[size_t(i + k)].height());
            // Columns of a full line for uniform items; minimum spacing otherwise.
            double spacing = minSpacing;
            if (uniform && !sizes.empty()) {
                const double w = sizes[0].width();
                // Uniform items are spread as if the line were full. Example: avail 340, width
                // 100, min spacing 10 gives perLine floor(350/110) = 3 and spacing (340-300)/2 =
                // 20, used on short last lines too so columns line up.
                const int perLine = std::max(1, int(std::floor((avail + minSpacing) / (w + minSpacing))));
                spacing = perLine > 1 ? (avail - perLine * w) / (perLine - 1) : 0;
            }
            double x = inset.left();
            for (int k = 0; k < n; ++k) {
                const QSize sz = sizes[size_t(i + k)];
                // Items shorter than their line are centred vertically within it.
                const double iy = y + (lineHeight - sz.height()) / 2.0;
                m_items.push_back(Item{UI::fromFrame(x, iy, sz.width(), sz.height()), IndexPath{s, i + k}});
                m_maxItemHeight = std::max(m_maxItemHeight, sz.height());
                x += sz.width() + spacing;
            }
            y += lineHeight;
            i += n;
            firstLine = false;
        }
        y += inset.bottom();
        m_sections.push_back(sec);
    }
    // The content height is the running y after the last section's bottom inset, rounded by
    // UI::roundEdge, and the content width is the view width.
    setContentSize(QSize(W, UI::roundEdge(y)));
}

void CollectionView::reloadData()
{
    // All visible widgets go back to the pools first, so the data source's calls during
    // updateVisible can dequeue them again.
    for (CollectionViewCell* c : std::as_const(m_visibleCells))
        enqueue(c);
    m_visibleCells.clear();
    for (CollectionReusableView* h : std::as_const(m_visibleHeaders))
        enqueue(h);
    m_visibleHeaders.clear();
    computeLayout();
    // Keeps the content offset within range for the new content size before the visible set is
    // recomputed.
    clampRestingOffset();
    updateVisible();
}

void CollectionView::updateVisible()
{
    // A nested call while one is running returns at once, so the visible set is never changed from
    // two levels at the same time.
    if (m_updating)
        return;
    auto* ds = m_dataSource.get();
    if (!ds)
        return;
    m_updating = true;
    const double top = contentOffset().y();
    const double bottom = top + height();
    // Width and height are at least 1, so a zero-sized view still has a non-empty rectangle to
    // test.
    const QRect visible(0, int(std::floor(top)), std::max(1, width()), std::max(1, int(std::ceil(bottom - top))));

    // Items in view: a binary search on the top edges, then a scan.
    QSet<IndexPath> needed;
    // The search starts at the first item whose top is at least the visible top minus the tallest
    // item, since an item starting higher cannot reach the visible area; the scan stops once tops
    // pass the visible bottom.
    auto first = std::lower_bound(m_items.begin(), m_items.end(), visible.top() - m_maxItemHeight,
                                  [](const Item& it, int y) { return it.frame.top() < y; });
    for (auto it = first; it != m_items.end() && it->frame.top() <= visible.bottom(); ++it)
        if (it->frame.intersects(visible))
            needed.insert(it->indexPath);

    // Cells out of view return to their pools; missing index paths are asked for in sorted order.
    UI::recycleVisibleCells(
        m_visibleCells, needed, [this](CollectionViewCell* c) { enqueue(c); },
        [&](const IndexPath& ip) -> CollectionViewCell* {
            // A null cell leaves that path without a widget, and it is asked for again on the next
            // update.
            CollectionViewCell* cell = ds->cellForItemAtIndexPath(this, ip);
            if (!cell)
                return nullptr;
            // Reparenting ensures that cells made by the data source outside dequeueReusableCell
            // still live in the scrolling content.
            if (cell->parentWidget() != contentView())
                cell->setParent(contentView());
            cell->m_indexPath = ip;
            cell->setGeometry(frameForItem(ip));
            cell->show();
            return cell;
        });

    // Headers in view.
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const QRect hr = m_sections[size_t(s)].header;
        const bool want = !hr.isEmpty() && hr.intersects(visible);
        // A header already shown keeps its widget; one that left the view returns to the pool.
        auto it = m_visibleHeaders.find(s);
        if (!want) {
            if (it != m_visibleHeaders.end()) {
                enqueue(it.value());
                m_visibleHeaders.erase(it);
            }
            continue;
        }
        if (it != m_visibleHeaders.end())
            continue;
        // Headers are always requested with item 0 of their section.
        CollectionReusableView* v = ds->viewForSupplementaryElementOfKind(this, SectionHeader, IndexPath{s, 0});
        if (!v)
            continue;
        if (v->parentWidget() != contentView())
            v->setParent(contentView());
        v->setGeometry(hr);
        v->show();
        // Raised so the header is drawn above cells that overlap it.
        v->raise();
        m_visibleHeaders.insert(s, v);
    }
    m_updating = false;
}

CollectionViewCell* CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const
{
    // Only cells currently in view are found; others return null.
    return m_visibleCells.value(indexPath, nullptr);
}

QList<CollectionViewCell*> CollectionView::visibleCells() const
{
    return m_visibleCells.values();
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    // Hash keys come in no fixed order, so they are sorted by section, then item.
    QList<IndexPath> out = m_visibleCells.keys();
    std::sort(out.begin(), out.end());
    return out;
}

QRect CollectionView::frameForItem(const IndexPath& ip) const
{
    // Out-of-range sections or items give a null QRect, which scrollToItemAtIndexPath uses as its
    // not-found signal.
    if (ip.section < 0 || ip.section >= int(m_sections.size()))
        return {};
    const Section& sec = m_sections[size_t(ip.section)];
    if (ip.item < 0 || ip.item >= sec.count)
        return {};
    // firstItem plus the item index finds the frame in the flat list, because each section's items
    // are stored together.
    return m_items[size_t(sec.firstItem + ip.item)].frame;
}

QRect CollectionView::frameForHeader(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    return m_sections[size_t(section)].header;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPoint& p) const
{
    // Uses the same search window as updateVisible, starting from items whose top is within the
    // tallest item height above the point.
    auto first = std::lower_bound(m_items.begin(), m_items.end(), p.y() - m_maxItemHeight,
                                  [](const Item& it, int y) { return it.frame.top() < y; });
    for (auto it = first; it != m_items.end() && it->frame.top() <= p.y(); ++it)
        if (it->frame.contains(p))
            return it->indexPath;
    return std::nullopt;
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    const QRect f = frameForItem(indexPath);
    // An invalid index path gives a null frame and no scroll.
    if (f.isNull())
        return;
    // Top is the default; the centered and bottom cases below replace y.
    double y = f.top();
    if (position == ScrollPosition::CenteredVertically)
        y = f.center().y() - height() / 2.0;
    else if (position == ScrollPosition::Bottom)
        y = f.bottom() + 1 - height();
    // Clamping keeps the target offset within the scrollable range; an item near the top, e.g.
    // bottom edge 249 in a 300-high view, gives y -50, which is raised to the minimum.
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    setContentOffset(QPointF(contentOffset().x(), std::clamp(y, lo.y(), hi.y())), animated);
}

bool CollectionView::touchTapped(const Touch& t)
{
    // Taps that start on a control inside the view are left to that control.
    if (t.startedOnControlIn(this))
        return false;
    // The global touch point is mapped into content coordinates, which item frames use.
    const QPoint p = contentView()->mapFromGlobal(t.global);
    const auto ip = indexPathForItemAtPoint(p);
    if (!ip)
        return false;
    if (m_cvDelegate)
        m_cvDelegate->didSelectItemAtIndexPath(this, *ip);
    return true;
}

void CollectionView::contentOffsetDidChange()
{
    updateVisible();
}

void CollectionView::resizeEvent(QResizeEvent* e)
{
    ScrollView::resizeEvent(e);
    // Only a width change needs a new layout; visible widgets are moved to their new frames before
    // updateVisible adds or removes widgets.
    if (e->size().width() != m_layoutWidth && m_dataSource) {
        computeLayout();
        for (auto it = m_visibleCells.begin(); it != m_visibleCells.end(); ++it)
            it.value()->setGeometry(frameForItem(it.key()));
        for (auto it = m_visibleHeaders.begin(); it != m_visibleHeaders.end(); ++it)
            it.value()->setGeometry(frameForHeader(it.key()));
    }
    // Runs on every resize, since a height change alone can bring more items into view.
    updateVisible();
}
