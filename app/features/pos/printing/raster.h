#pragma once
// Pictures on a ticket: decoding a logo, scaling it to the ticket's width, turning colour into dots, and
// the QR code of an invoice's verification address.

#include "features/pos/printing/escpos.h"

#include <QByteArray>
#include <QImage>

#include <optional>
#include <string>

namespace printing {

// Decodes image bytes of any format Qt reads (recognised from the bytes), applying the image's own
// orientation tag. None when the bytes are not an image.
std::optional<QImage> decodeImage(const QByteArray& bytes);

// Nearest-neighbour scaling to `width` dots wide, keeping the aspect ratio (height rounded to whole dots).
QImage scaleToWidth(const QImage& image, int width);

// One dot per pixel where the pixel is dark: the colour is inverted, laid by its opacity over a
// non-printing ground, and the dot prints when the luminance of the result, rounded, is above 127.
MonoImage toDots(const QImage& image);

// A QR code of the text (error correction L, the smallest version, byte mode), drawn 200 x 200 dots
// without a quiet zone. None when the text is too long for any QR version.
std::optional<MonoImage> qrCodeImage(const std::string& text, int size = 200);

}  // namespace printing
