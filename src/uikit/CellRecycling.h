#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>

namespace UI {

// Brings the visible cells of a list in line with the index paths now in view:
// cells out of view go back through `enqueue`, and `make` is asked, in index
// order, for each path in view that has no cell yet (it returns the placed
// cell, or nullptr to leave the path empty).
template <class Key, class Cell, class Enqueue, class Make>
void recycleVisibleCells(QHash<Key, Cell*>& visible, const QSet<Key>& needed, Enqueue&& enqueue, Make&& make)
{
    for (auto it = visible.begin(); it != visible.end();) {
        if (!needed.contains(it.key())) {
            enqueue(it.value());
            it = visible.erase(it);
        } else {
            ++it;
        }
    }
    QList<Key> missing;
    for (const Key& k : needed)
        if (!visible.contains(k))
            missing.append(k);
    std::sort(missing.begin(), missing.end());
    for (const Key& k : missing)
        if (Cell* cell = make(k))
            visible.insert(k, cell);
}

} // namespace UI
