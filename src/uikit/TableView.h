// A list of rows in sections with reusable cells; only the rows in view exist
// as widgets. Single selection by tap, with the delegate's will-select,
// did-select and did-deselect as the platform's.
#pragma once

#include "uikit/CollectionView.h"
#include "uikit/Label.h"

class TableView;

// A row widget built from a content view, a text label, a detail label and an optional
// selected-background view; TableView is a friend, so it writes m_indexPath and m_selected
// directly, which have no public setters.
class TableViewCell : public View {
    Q_OBJECT
public:
    enum class Style { Default, Subtitle };
    enum class Accessory { None, DisclosureIndicator };
    enum class SelectionStyle { None, Default };

    // Every argument has a default, so TableViewCell() gives a Default-style cell with an empty
    // reuse identifier and no parent.
    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = QString(),
                           QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    IndexPath indexPath() const { return m_indexPath; }
    // Subviews of the cell go here; it spans the cell less the accessory.
    QWidget* contentView() const { return m_contentView; }
    Label* textLabel() const { return m_textLabel; }
    Label* detailTextLabel() const { return m_detailLabel; }

    void setAccessoryType(Accessory type);
    // Only stores the style; nothing is repainted here, so the change shows at the next paint.
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    // Shown under the content while the cell is selected (owned by the cell).
    void setSelectedBackgroundView(QWidget* view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    virtual void prepareForReuse() {}

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    virtual void layoutSubviews();

private:
    friend class TableView;
    Style m_style;
    QString m_reuseIdentifier;
    IndexPath m_indexPath;
    QWidget* m_contentView = nullptr;
    Label* m_textLabel = nullptr;
    Label* m_detailLabel = nullptr;
    QWidget* m_selectedBackground = nullptr;
    Accessory m_accessory = Accessory::None;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    bool m_selected = false;
};

class TableViewDataSource : public DelegateBase {
public:
    // Returns one unless overridden, so a data source that implements only the two pure methods
    // reports a single section.
    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual int numberOfRowsInSection(TableView* view, int section) = 0;
    virtual TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // The defaults give nullopt for every row, a zero header height and no header view.
    virtual std::optional<double> heightForRowAtIndexPath(TableView*, const IndexPath&) { return std::nullopt; }
    virtual double heightForHeaderInSection(TableView*, int) { return 0; }
    virtual QWidget* viewForHeaderInSection(TableView*, int) { return nullptr; }
    // nullopt refuses the selection; another index path selects that one.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView*, const IndexPath& ip) { return ip; }
    virtual void didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView*, const IndexPath&) {}
};

class TableView : public ScrollView {
    Q_OBJECT
public:
    enum class ScrollPosition { None, Top, Middle, Bottom };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    // Stores the pointer only; nothing is reloaded here.
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    TableViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* delegate() const { return m_tvDelegate.get(); }

    void setRowHeight(double height);
    double rowHeight() const { return m_rowHeight; }
    void setSeparatorStyle(SeparatorStyle style);
    void setSeparatorColor(const QColor& color);
    // A view above the first section (owned by the table).
    void setTableHeaderView(QWidget* view);
    QWidget* tableHeaderView() const { return m_headerView; }
    // Only stores the flag; m_selected is left as it is, so a row already selected stays reported
    // by indexPathForSelectedRow().
    void setAllowsSelection(bool on) { m_allowsSelection = on; }

    using CellFactory = std::function<TableViewCell*()>;
    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    // A pooled cell of that identifier, a registered new one, or nullptr.
    TableViewCell* dequeueReusableCell(const QString& reuseIdentifier);

    virtual void reloadData();
    // Counts m_sections, the stored layout, not the data source, so after the data source changes
    // it reports the old count until that layout is rebuilt.
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;

    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    QRect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(const QPoint& contentPoint) const;

    // Returns a copy of m_selected, or nullopt when no row is selected.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Programmatic selection: no delegate calls, as on the platform.
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    // Returns the counter as it stands; nothing in this header resets it.
    int viewsCreated() const { return m_viewsCreated; }
    bool touchTapped(const Touch& t) override;

protected:
    void contentOffsetDidChange() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Per-section geometry in whole pixels. The section's rows are the count entries of m_rowTops
    // starting at firstRow: firstRow 3 with count 2 means entries 3 and 4.
    struct Section {
        int headerTop = 0;
        int headerHeight = 0;
        int firstRow = 0;   // index into m_rowTops
        int count = 0;
    };
    void computeLayout();
    void updateVisible();
    void enqueue(TableViewCell* cell);
    void applySeparator(TableViewCell* cell);

    DelegatePtr<TableViewDataSource> m_dataSource;
    DelegatePtr<TableViewDelegate> m_tvDelegate;
    // The factories and the pool are both keyed by reuse identifier, so each pool list holds cells
    // of one identifier only.
    QHash<QString, CellFactory> m_factories;
    QHash<QString, QList<TableViewCell*>> m_pool;
    // Cells on screen are keyed by index path; section header widgets are keyed by section number.
    QHash<IndexPath, TableViewCell*> m_visibleCells;
    QHash<int, QWidget*> m_sectionHeaders;
    std::vector<Section> m_sections;
    // The per-row tops and heights are ints, while m_rowHeight is a double.
    std::vector<int> m_rowTops;
    std::vector<int> m_rowHeights;
    std::vector<IndexPath> m_rowPaths;
    QWidget* m_headerView = nullptr;
    double m_rowHeight = 44;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QColor m_separatorColor = QColor(200, 199, 204);
    std::optional<IndexPath> m_selected;
    bool m_allowsSelection = true;
    bool m_updating = false;
    int m_viewsCreated = 0;
};
