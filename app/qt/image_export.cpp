// Build tool: writes images as PNG, which Qt reads without loading a plugin
// and desktops' icon themes want.
// Usage: image_export IMAGE SIZE OUT.png [SIZE OUT.png ...]
// SIZE 0 writes the image as it is; any other, the image of that many pixels
// square, of several such (as in an .ico) the one with the most colours.
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s IMAGE SIZE OUT.png [SIZE OUT.png ...]\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    std::vector<QImage> images;
    for (int i = 0; i < std::max(reader.imageCount(), 1); ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(image);
    }
    for (int arg = 2; arg < argc; arg += 2) {
        const int size = QString::fromLocal8Bit(argv[arg]).toInt();
        const QImage* best = size == 0 && !images.empty() ? &images.front() : nullptr;
        for (const QImage& image : images) {
            if (size == 0 || image.width() != size || image.height() != size) continue;
            if (best == nullptr || image.colorCount() == 0 ||
                (best->colorCount() != 0 && image.colorCount() > best->colorCount())) {
                best = &image;
            }
        }
        if (best == nullptr || !best->save(QString::fromLocal8Bit(argv[arg + 1]), "PNG")) {
            std::fprintf(stderr, "%s: no image of %d pixels in %s to write\n", argv[0], size,
                         argv[1]);
            return 1;
        }
    }
    return 0;
}
