// How the Y'CbCr samples of a decoded picture stand for colours: the matrix that mixes red, green
// and blue into them (BT.601, BT.709, BT.2020) and the range of their levels (limited: 16 to 235;
// full: 0 to 255), as the frame or its stream declares them. A scaler that turns the picture into
// RGB, or RGB into such a picture, is given them here. The media layer and the player library
// alike use it, each handing in the scaler's functions from its own lookup of the libraries.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

// A matrix (an AVColorSpace) and a range (an AVColorRange), each unspecified where nothing says it.
struct PictureColours {
  int matrix = AVCOL_SPC_UNSPECIFIED;
  int range = AVCOL_RANGE_UNSPECIFIED;
  bool operator==(const PictureColours&) const = default;
};

// What the frame declares; where it declares nothing, what its decoder does (the stream's own
// facts; null: none).
inline PictureColours DeclaredColours(const AVFrame* frame, const AVCodecContext* decoder = nullptr) {
  PictureColours c;
  if (frame) c = {frame->colorspace, frame->color_range};
  if (decoder && c.matrix == AVCOL_SPC_UNSPECIFIED) c.matrix = decoder->colorspace;
  if (decoder && c.range == AVCOL_RANGE_UNSPECIFIED) c.range = decoder->color_range;
  return c;
}

// The scaler's number (SWS_CS_...) of the matrix; -1 for any other, which the scaler reads as it
// reads a picture that declares nothing (BT.601).
inline int ScalerMatrixOf(int matrix) {
  switch (matrix) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL: return SWS_CS_BT2020;
    default: return -1;
  }
}

// The scaler's range (1 full, 0 limited) of a declared one; `otherwise` where none is declared.
inline int ScalerRangeOf(int range, int otherwise) {
  return range == AVCOL_RANGE_JPEG ? 1 : range == AVCOL_RANGE_MPEG ? 0 : otherwise;
}

// The scaler's functions through which its colours are set.
struct ScalerColourCalls {
  decltype(&::sws_getColorspaceDetails) getDetails = nullptr;
  decltype(&::sws_setColorspaceDetails) setDetails = nullptr;
  decltype(&::sws_getCoefficients) coefficients = nullptr;
};

// Gives a scaler the colours of its source picture and of its destination picture (each counts on
// its Y'CbCr side; an RGB side has none). What they leave unspecified stays as the scaler reads it
// by the pixel formats (BT.601; limited range, full for the JPEG formats), so a picture that
// declares nothing converts as it always did. False when the scaler refuses the colours.
inline bool SetScalerColours(SwsContext* scaler, const PictureColours& source, const PictureColours& destination,
                             const ScalerColourCalls& calls) {
  const auto declares = [](const PictureColours& c) {
    return ScalerMatrixOf(c.matrix) >= 0 || ScalerRangeOf(c.range, -1) >= 0;
  };
  if (!declares(source) && !declares(destination)) return true;
  if (!scaler || !calls.getDetails || !calls.setDetails || !calls.coefficients) return false;
  int *srcTable = nullptr, *dstTable = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (calls.getDetails(scaler, &srcTable, &srcRange, &dstTable, &dstRange, &brightness, &contrast, &saturation) < 0 ||
      !srcTable || !dstTable)
    return false;
  // The tables are the scaler's own: copied before the scaler overwrites them.
  int srcCoefficients[4], dstCoefficients[4];
  const auto choose = [&](const PictureColours& c, const int* current, int(&out)[4]) {
    const int matrix = ScalerMatrixOf(c.matrix);
    const int* table = matrix >= 0 ? calls.coefficients(matrix) : current;
    for (int i = 0; i < 4; ++i) out[i] = table[i];
  };
  choose(source, srcTable, srcCoefficients);
  choose(destination, dstTable, dstCoefficients);
  return calls.setDetails(scaler, srcCoefficients, ScalerRangeOf(source.range, srcRange), dstCoefficients,
                          ScalerRangeOf(destination.range, dstRange), brightness, contrast, saturation) >= 0;
}
