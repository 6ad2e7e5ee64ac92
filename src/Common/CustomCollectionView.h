// The indexed grid: a collection view that keeps the data it shows and, once it
// has an index delegate, places a strip of section letters in a white column
// 25 points wide along its right edge, in its superview (so the strip does not
// scroll with the grid). Touching a letter scrolls the grid to that section;
// dragging along the strip follows the finger. The strip's rows are 30 points
// high, or less when that many rows do not fit the column. Out of the
// superview the column waits hidden inside the grid, never as a window.
#pragma once

#include "uikit/CollectionView.h"
#include "uikit/Delegate.h"
#include "uikit/View.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>

class CustomCollectionView;
class DSCollectionViewIndex;

class CustomCollectionViewIndexDelegate : public DelegateBase {
public:
    // The strip's titles; asked at every reloadData.
    virtual QStringList sectionIndexTitlesForCustomCollectionView(CustomCollectionView* view) = 0;
};

class DSCollectionViewIndexDelegate : public DelegateBase {
public:
    virtual void collectionViewIndex(DSCollectionViewIndex* index, int row, const QString& title) = 0;
    virtual void collectionViewIndexTouchesBegan(DSCollectionViewIndex* index) = 0;
    virtual void collectionViewIndexTouchesEnd(DSCollectionViewIndex* index) = 0;
};

// The letter strip: one row per title, top to bottom.
class DSCollectionViewIndex : public View {
    Q_OBJECT
public:
    static constexpr double RowHeight = 30;

    explicit DSCollectionViewIndex(QWidget* parent = nullptr);

    void setTitleIndexes(const QStringList& titles);
    QStringList titleIndexes() const { return m_titles; }
    // Setting the delegate lays the strip out again.
    void setCollectionDelegate(DSCollectionViewIndexDelegate* delegate);
    DSCollectionViewIndexDelegate* collectionDelegate() const { return m_delegate.get(); }
    void setIsFrameLayer(bool on);
    // The height of a row: the strip's height over the number of titles.
    double rowHeight() const;
    // The row under y (strip coordinates), or -1.
    int rowAt(double y) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void report(double y);
    QStringList m_titles;
    DelegatePtr<DSCollectionViewIndexDelegate> m_delegate;
    bool m_frameLayer = false;
    bool m_tracking = false;
};

class CustomCollectionView : public CollectionView, public DSCollectionViewIndexDelegate {
    Q_OBJECT
public:
    static constexpr int IndexColumnWidth = 25;

    explicit CustomCollectionView(const CollectionViewFlowLayout& layout = {}, QWidget* parent = nullptr);
    ~CustomCollectionView() override;

    QStringList sectionsArr;
    QVariantList resultDataArray;
    int page = 0;

    void setSectionsArr(const QStringList& sections) { sectionsArr = sections; }
    void setResultDataArray(const QVariantList& data) { resultDataArray = data; }
    void setPage(int p) { page = p; }

    // A non-null delegate also makes the index column and strip (once).
    void setIndexDelegate(CustomCollectionViewIndexDelegate* delegate);
    CustomCollectionViewIndexDelegate* indexDelegate() const { return m_indexDelegate.get(); }
    // Puts the index column beside the grid in its superview, or takes it out.
    void setShowIndexOrNot(bool show);

    void reloadData() override;

    QWidget* indexColumn() const { return m_column; }
    DSCollectionViewIndex* indexStrip() const { return m_strip; }

    // DSCollectionViewIndexDelegate
    void collectionViewIndex(DSCollectionViewIndex* index, int row, const QString& title) override;
    void collectionViewIndexTouchesBegan(DSCollectionViewIndex*) override {}
    void collectionViewIndexTouchesEnd(DSCollectionViewIndex*) override {}

private:
    QRect columnFrame() const;
    void makeColumn();
    void placeColumn();
    void parkColumn();
    void layoutStrip();
    DelegatePtr<CustomCollectionViewIndexDelegate> m_indexDelegate;
    QPointer<View> m_column;
    QPointer<DSCollectionViewIndex> m_strip;
    bool m_columnShown = false; // whether the column shows while beside the grid
};
