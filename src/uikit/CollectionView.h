// A sectioned grid with a vertical flow layout, section headers and reusable
// cells. Only the cells and headers inside the visible area exist as widgets;
// cells that scroll out go back to the reuse pool of their identifier.
#pragma once

#include "uikit/ScrollView.h"

#include <QHash>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Identifies an item by section and item index; row() and forRow give the same value under
// table-style names.
struct IndexPath {
    int section = 0;
    int item = 0;
    int row() const { return item; }
    // Arguments come item first, section second, the reverse of the member order.
    static IndexPath forItem(int item, int section) { return {section, item}; }
    static IndexPath forRow(int row, int section) { return {section, row}; }
    bool operator==(const IndexPath& o) const { return section == o.section && item == o.item; }
    bool operator!=(const IndexPath& o) const { return !(*this == o); }
    // Orders by section, then item, the order used for sorting visible paths and for asking the
    // data source for missing cells.
    bool operator<(const IndexPath& o) const { return section != o.section ? section < o.section : item < o.item; }
};
inline size_t qHash(const IndexPath& ip, size_t seed = 0)
{
    // Section goes in the high 32 bits and item in the low 32 bits, so distinct pairs give
    // distinct 64-bit values before hashing.
    return ::qHash((quint64(quint32(ip.section)) << 32) | quint32(ip.item), seed);
}

class CollectionView;

// Base for every pooled widget; CollectionView sets its identifier and index path each time it is
// handed out.
class CollectionReusableView : public View {
    Q_OBJECT
public:
    explicit CollectionReusableView(QWidget* parent = nullptr);
    // For headers this holds the combined kind/identifier key, not the identifier passed to
    // dequeue.
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    IndexPath indexPath() const { return m_indexPath; }
    // Called before the view is handed out again.
    virtual void prepareForReuse() {}

private:
    friend class CollectionView;
    QString m_reuseIdentifier;
    IndexPath m_indexPath;
};

// The selected flag is only stored here; CollectionView itself never changes it.
class CollectionViewCell : public CollectionReusableView {
    Q_OBJECT
public:
    explicit CollectionViewCell(QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }

private:
    bool m_selected = false;
};

class CollectionViewDataSource : public DelegateBase {
public:
    // Defaults to one section.
    virtual int numberOfSectionsInCollectionView(CollectionView*) { return 1; }
    virtual int numberOfItemsInSection(CollectionView* view, int section) = 0;
    virtual CollectionViewCell* cellForItemAtIndexPath(CollectionView* view, const IndexPath& indexPath) = 0;
    // kind is CollectionView::SectionHeader.
    virtual CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView*, const QString& /*kind*/,
                                                                      const IndexPath&)
    {
        // Returning null means no header widget for that section even when a header height is set.
        return nullptr;
    }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectItemAtIndexPath(CollectionView*, const IndexPath&) {}
    // Flow layout answers; nullopt takes the layout's own value.
    virtual std::optional<QSize> sizeForItemAtIndexPath(CollectionView*, const IndexPath&) { return std::nullopt; }
    // Replaces the layout's sectionInset for one section.
    virtual std::optional<QMargins> insetForSectionAtIndex(CollectionView*, int) { return std::nullopt; }
    // Only the height of the answer is used; the header always spans the full view width.
    virtual std::optional<QSize> referenceSizeForHeaderInSection(CollectionView*, int) { return std::nullopt; }
    // Replaces the layout's minimumLineSpacing for one section; interitem spacing has no
    // per-section answer.
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView*, int) { return std::nullopt; }
};

// Vertical flow: items left to right in lines, lines top to bottom; full lines
// are spread over the width, and every line keeps the columns of a full one.
struct CollectionViewFlowLayout {
    // Used for every item when the delegate gives no size.
    QSize itemSize = QSize(50, 50);
    double minimumLineSpacing = 10;
    // The smallest gap between items in a line; uniform items may get a wider one from the column
    // spread.
    double minimumInteritemSpacing = 10;
    // Only its height is used; zero or an empty size means no header space.
    QSize headerReferenceSize;
    QMargins sectionInset;
};

class CollectionView : public ScrollView {
    Q_OBJECT
public:
    // The only supplementary kind this view asks for.
    static inline const QString SectionHeader = QStringLiteral("UICollectionElementKindSectionHeader");
    enum class ScrollPosition { Top, CenteredVertically, Bottom };

    explicit CollectionView(const CollectionViewFlowLayout& layout = {}, QWidget* parent = nullptr);
    ~CollectionView() override;

    // Returns a mutable reference, but changes through it are used only at the next layout, which
    // setLayout and reloadData trigger.
    CollectionViewFlowLayout& layout() { return m_layout; }
    void setLayout(const CollectionViewFlowLayout& layout);

    // Setting a data source does not reload; reloadData must be called to build the layout.
    void setDataSource(CollectionViewDataSource* dataSource) { m_dataSource = dataSource; }
    CollectionViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDelegate(CollectionViewDelegate* delegate);
    CollectionViewDelegate* delegate() const { return m_cvDelegate.get(); }

    using CellFactory = std::function<CollectionViewCell*()>;
    using ViewFactory = std::function<CollectionReusableView*()>;
    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    // Registers a factory that builds a new T with its default constructor.
    template <class T>
    void registerCellClass(const QString& reuseIdentifier)
    {
        registerCell(reuseIdentifier, [] { return new T(); });
    }
    void registerSupplementaryView(const QString& kind, const QString& reuseIdentifier, ViewFactory factory);
    template <class T>
    void registerSupplementaryClass(const QString& kind, const QString& reuseIdentifier)
    {
        registerSupplementaryView(kind, reuseIdentifier, [] { return new T(); });
    }

    // Reuses a pooled cell of this identifier, calling prepareForReuse, or makes a new one
    // parented to the content view.
    CollectionViewCell* dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath);
    CollectionReusableView* dequeueReusableSupplementaryView(const QString& kind, const QString& reuseIdentifier,
                                                             const IndexPath& indexPath);

    // Pools all visible widgets, rebuilds the layout and shows the widgets now in view.
    virtual void reloadData();

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfItemsInSection(int section) const;

    // The cell shown for an index path, or nullptr when it is not visible.
    CollectionViewCell* cellForItemAtIndexPath(const IndexPath& indexPath) const;
    QList<CollectionViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    QRect frameForItem(const IndexPath& indexPath) const;
    QRect frameForHeader(int section) const;
    std::optional<IndexPath> indexPathForItemAtPoint(const QPoint& contentPoint) const;
    void scrollToItemAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    // Widgets made so far (cells and headers), for tests of the reuse.
    int viewsCreated() const { return m_viewsCreated; }

    bool touchTapped(const Touch& t) override;

protected:
    void contentOffsetDidChange() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Stored in m_items in layout order, section by section.
    struct Item {
        QRect frame;
        IndexPath indexPath;
    };
    struct Section {
        QRect header;
        // Items of a section occupy count entries from firstItem in m_items.
        int firstItem = 0;   // index into m_items
        int count = 0;
    };
    void computeLayout();
    void updateVisible();
    void enqueue(CollectionReusableView* view);

    CollectionViewFlowLayout m_layout;
    DelegatePtr<CollectionViewDataSource> m_dataSource;
    DelegatePtr<CollectionViewDelegate> m_cvDelegate;
    QHash<QString, CellFactory> m_cellFactories;
    QHash<QString, ViewFactory> m_viewFactories;
    // Reuse pools, keyed by the cell identifier or by the kind/identifier key for supplementary
    // views.
    QHash<QString, QList<CollectionReusableView*>> m_pool;
    // The visible cells, keyed by index path.
    QHash<IndexPath, CollectionViewCell*> m_visibleCells;
    // The visible headers, keyed by section index.
    QHash<int, CollectionReusableView*> m_visibleHeaders;
    std::vector<Item> m_items;
    std::vector<Section> m_sections;
    // Height of the tallest item, which bounds the binary search window for visible items and
    // point lookups.
    int m_maxItemHeight = 0;
    int m_viewsCreated = 0;
    // Set while updateVisible runs, so a nested call returns at once.
    bool m_updating = false;
    // Starts at -1, so the first resize always differs from it.
    int m_layoutWidth = -1;
};
