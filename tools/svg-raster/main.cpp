// vexo-svg-raster IN.svg OUT.png: draws an SVG image of the program to PNG as
// the program would draw it at run time (uikit/UIImageSvg.h). Run at build time.
#include "uikit/UIImageSvg.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    // Text in the images needs the font database; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexo-svg-raster IN.svg OUT.png\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QImage image = UIImage::renderSvg(in);
    if (image.isNull()) {
        std::fprintf(stderr, "vexo-svg-raster: %s is not a drawable SVG image\n", argv[1]);
        return 1;
    }
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "vexo-svg-raster: %s: %s\n", argv[2], qPrintable(file.errorString()));
        return 1;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image) || !file.commit()) {
        std::fprintf(stderr, "vexo-svg-raster: %s: %s\n", argv[2],
                     qPrintable(writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                              : file.errorString()));
        return 1;
    }
    return 0;
}
