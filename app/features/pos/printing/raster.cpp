#include "features/pos/printing/raster.h"

#include <QBuffer>
#include <QImageReader>
#include <qrcodegen.hpp>

#include <cmath>
#include <vector>

namespace printing {

std::optional<QImage> decodeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

QImage scaleToWidth(const QImage& image, int width) {
    if (image.isNull() || image.width() <= 0) return {};
    // Rounds to the nearest row: 1000 x 333 scaled to width 380 gives 126.54, so 127. A very flat
    // image would round to 0, hence the minimum of 1 below.
    const int height = int(std::floor(double(image.height()) * width / image.width() + 0.5));
    return image.scaled(width, height < 1 ? 1 : height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

MonoImage toDots(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    MonoImage out;
    out.width = image.width();
    out.height = image.height();
    out.dots.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < out.width; ++x) {
            const QRgb p = line[x];
            // Works on darkness weighted by opacity, so a transparent pixel prints nothing
            // whatever its colour. Opaque grey 127 has darkness 128 and prints; grey 128 has 127
            // and does not.
            const double a = qAlpha(p) / 255.0;
            const double r = (255 - qRed(p)) * a;
            const double g = (255 - qGreen(p)) * a;
            const double b = (255 - qBlue(p)) * a;
            const double luminance = std::round(0.299 * r + 0.587 * g + 0.114 * b);
            out.dots[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = luminance > 127 ? 1 : 0;
        }
    }
    return out;
}

std::optional<MonoImage> qrCodeImage(const std::string& text, int size) {
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    std::optional<QrCode> code;
    try {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // Byte mode takes the text's bytes as they are, and -1 lets the library choose the mask.
        code.emplace(QrCode::encodeSegments({QrSegment::makeBytes(bytes)}, QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                            QrCode::MAX_VERSION, -1, /*boostEcl=*/false));
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
    const int modules = code->getSize();
    MonoImage out;
    out.width = size;
    out.height = size;
    out.dots.assign(std::size_t(size) * std::size_t(size), 0);
    std::vector<int> moduleAt(static_cast<std::size_t>(size), 0);
    // Maps each dot to a module by integer division, which spreads the remainder: 21 modules over
    // 100 dots are 4 or 5 dots wide, and dot 99 falls in module 20, the last.
    for (int i = 0; i < size; ++i) moduleAt[std::size_t(i)] = int((long long)(i)*modules / size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (code->getModule(moduleAt[std::size_t(x)], moduleAt[std::size_t(y)])) {
                out.dots[std::size_t(y) * std::size_t(size) + std::size_t(x)] = 1;
            }
        }
    }
    return out;
}

}  // namespace printing
