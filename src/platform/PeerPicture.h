// Pictures from peers (the CMS's posters, logos and advertisements), decoded
// with bounds. The widgets reach them as UIImage::decodePeerPicture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Bounds of a picture from a peer: its declared sides, and the memory its
// decoder may take.
inline constexpr int PeerPictureMaxSide = 8192;
inline constexpr int PeerPictureAllocationMiB = 32;

// Why a picture from a peer gave no image: bytes that are no picture or a
// damaged one, or a picture its bounds refuse.
enum class PeerPictureFault { None, Undecodable, TooLarge };

// A picture from a peer, on any thread: decoded only as PNG, JPEG, GIF or WebP,
// as its first bytes say (no other format Qt reads: an SVG, for one, opens the
// files it names), and scaled down while it decodes to fit bound (pixels) as
// mode fits it; never enlarged. Null for any other bytes, a damaged picture, a
// declared side over PeerPictureMaxSide, or a decode that would take more
// than PeerPictureAllocationMiB; fault, when given, says which.
QImage decodePeerPicture(const QByteArray& data, const QSize& bound, Qt::AspectRatioMode mode,
                         PeerPictureFault* fault = nullptr);
