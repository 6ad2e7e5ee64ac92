// Shared helpers: the text toast, colours from hexadecimal text, and image
// scaling.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QWidget;

class ShareMethods {
public:
    ShareMethods() = delete;

    static constexpr double ToastDuration = 1.5; // seconds on display before it fades

    // One line of white text on a rounded dark box, centred over view, for
    // 1.5 s, then a 0.3 s fade; touches pass through. Nothing for a null view.
    static void showToastBy(const QString& text, QWidget* view);

    // Hexadecimal digits (an optional "0x" first) read up to the first other
    // character: bits 16-23 red, 8-15 green, 0-7 blue, opaque. No digits or a
    // null string give black.
    static QColor colorFromHexRGB(const QString& hex);

    // The image stretched into exactly width x height pixels.
    static QPixmap scaleImage(const QPixmap& image, int width, int height);
};
