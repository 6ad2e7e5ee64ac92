// The channel grid: reloading 1000 channels in 27 letter sections, and one
// scroll step (the cells that come into view are made or reused).
#include "BenchMain.h"
#include "uikit/CollectionView.h"

#include <benchmark/benchmark.h>

namespace {

class Source : public CollectionViewDataSource {
public:
    int numberOfSectionsInCollectionView(CollectionView*) override { return 27; }
    // Section 0 holds 1000 - 26 * 37 = 38 items and the other 26 hold 37 each, 1000 in all.
    int numberOfItemsInSection(CollectionView*, int s) override { return s < 1 ? 1000 - 26 * 37 : 37; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView* v, const IndexPath& ip) override
    {
        // The reuse identifiers must match those registered in LiveGrid.
        return v->dequeueReusableCell("LiveCell", ip);
    }
    CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* v, const QString& kind,
                                                              const IndexPath& ip) override
    {
        return v->dequeueReusableSupplementaryView(kind, "LiveSectionHeader", ip);
    }
};

CollectionViewFlowLayout liveLayout()
{
    CollectionViewFlowLayout l;
    // The grid is 348 wide and the side insets take 11 + 26, leaving 311 for cells of 150.
    l.itemSize = QSize(150, 100);
    l.minimumLineSpacing = 10;
    l.headerReferenceSize = QSize(348, 20);
    l.sectionInset = QMargins(11, 13, 26, 13);
    return l;
}

// The live page's grid, shown, over the 1000 channels.
struct LiveGrid {
    LiveGrid()
    {
        grid.resize(348, 612);
        // Both classes are registered before the data source is set and the grid shown.
        grid.registerCellClass<CollectionViewCell>("LiveCell");
        grid.registerSupplementaryClass<CollectionReusableView>(CollectionView::SectionHeader, "LiveSectionHeader");
        grid.setDataSource(&source);
        grid.show();
    }
    // Declared before grid, so grid is destroyed first and never outlives the source it points at.
    Source source;
    CollectionView grid{liveLayout()};
};

void BM_Reload1000Channels(benchmark::State& state)
{
    // The grid is built once outside the loop, so only reloadData is timed.
    LiveGrid live;
    CollectionView& grid = live.grid;
    for (auto _ : state)
        grid.reloadData();
}
BENCHMARK(BM_Reload1000Channels)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep(benchmark::State& state)
{
    LiveGrid live;
    CollectionView& grid = live.grid;
    // One reload first, so the maximum offset covers all 1000 channels.
    grid.reloadData();
    const double end = grid.maximumOffset().y();
    double y = 0;
    for (auto _ : state) {
        y += 37; // a little over a third of a row
        // Past the last offset the position wraps to the top, so every step still moves the grid.
        if (y > end)
            y = 0;
        grid.setContentOffset(QPointF(0, y));
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace

VEXO_BENCH_MAIN()
