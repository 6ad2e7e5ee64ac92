// Frame accessors of any view, in points: left and top are the frame's origin,
// right and bottom its far edges, width and height its size.
#pragma once

#include <QWidget>

namespace ViewFrame {

inline int left(const QWidget* v) { return v ? v->x() : 0; }
inline int top(const QWidget* v) { return v ? v->y() : 0; }
inline int right(const QWidget* v) { return v ? v->x() + v->width() : 0; }
inline int bottom(const QWidget* v) { return v ? v->y() + v->height() : 0; }
inline int width(const QWidget* v) { return v ? v->width() : 0; }
inline int height(const QWidget* v) { return v ? v->height() : 0; }

} // namespace ViewFrame
