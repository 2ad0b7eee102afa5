// CxImageManager: one image of the bitmap-handle image kit for the video-effect routines. A routine
// builds a manager on its stack, loads a frame into it from a GDI bitmap handle, runs kit operations
// on the image (directly, or through the numbered image commands of ApplyCommand), and takes the
// result back as a new bitmap handle.
#pragma once

#include <vector>

#include "platform/imaging/xImage.h"

// The parameters that the settings commands read. Zeroed at construction.
struct CxImageSettings {
  int kernel5[25];
  int kernel3[9];
  int kernelSize;  // 3 or 5
  int kernelOffset;
  int kernelDivisor;
  float rotateAngle;        // degrees
  int rotateInterpolation;  // 0..6
  int rotateEdgeMode;       // 0..6
  BOOL rotateKeepSize;
  int resizeWidth, resizeHeight;
  BYTE resizeMode;  // 0..7
  int skewPivotX, skewPivotY;
  float skewGainX, skewGainY;
  BYTE skewInterpolation;
  BYTE ditherMethod;
  BYTE thresholdLevel;
  BYTE thresholdMode;
  BYTE colorMode;      // 1 colorize, 2 solarize, else channel shift
  BYTE colorizeBlend;  // percent
  BYTE colorizeSaturation, colorizeHue;
  int shiftRed, shiftGreen, shiftBlue;
  BYTE solarizeLevel, solarizeLinked;
  float gamma, gammaRed, gammaGreen, gammaBlue;
  BYTE gammaPerChannel;
  BYTE increaseDepth;        // bits per pixel
  BYTE reduceDepth;          // bits per pixel
  BYTE reducePaletteMethod;  // 1: octree palette
  BYTE reduceErrorDiffusion;
  int reduceColorCount;
  BYTE canvasExplicit;
  int canvasWidth, canvasHeight;
  int canvasLeft, canvasRight, canvasTop, canvasBottom;
  BYTE canvasCentreH, canvasCentreV;
  BYTE canvasUseTransparent;
  COLORREF canvasColor;
};

// The command ids of ApplyCommand.
enum : int {
  IMAGE_CMD_MIRROR = 32774,
  IMAGE_CMD_FLIP = 32775,
  IMAGE_CMD_NEGATIVE = 32777,
  IMAGE_CMD_GRAYSCALE = 32778,
  IMAGE_CMD_ROTATE = 32779,
  IMAGE_CMD_RESIZE = 32794,
  IMAGE_CMD_DECREASE_BPP = 32795,
  IMAGE_CMD_INCREASE_BPP = 32796,
  IMAGE_CMD_DITHER = 32798,
  IMAGE_CMD_THRESHOLD = 32799,
  IMAGE_CMD_COLORS = 32808,
  IMAGE_CMD_LIGHTEN = 32809,
  IMAGE_CMD_DARKEN = 32810,
  IMAGE_CMD_CONTRAST_UP = 32811,
  IMAGE_CMD_EMBOSS = 32812,
  IMAGE_CMD_BLUR = 32813,
  IMAGE_CMD_SOFTEN = 32814,
  IMAGE_CMD_SHARPEN = 32815,
  IMAGE_CMD_EDGES = 32816,
  IMAGE_CMD_ERODE = 32817,
  IMAGE_CMD_DILATE = 32818,
  IMAGE_CMD_ROTATE_LEFT = 32855,
  IMAGE_CMD_ROTATE_RIGHT = 32856,
  IMAGE_CMD_GAMMA = 32863,
  IMAGE_CMD_MEDIAN = 32864,
  IMAGE_CMD_NOISE = 32865,
  IMAGE_CMD_STRETCH_LUMINANCE = 32889,
  IMAGE_CMD_EQUALIZE = 32890,
  IMAGE_CMD_NORMALIZE = 32891,
  IMAGE_CMD_LOG_CURVE = 32894,
  IMAGE_CMD_ROOT_CURVE = 32895,
  IMAGE_CMD_GAUSSIAN_1 = 32896,
  IMAGE_CMD_GAUSSIAN_2 = 32897,
  IMAGE_CMD_CONTOUR = 32898,
  IMAGE_CMD_CONTRAST_DOWN = 32900,
  IMAGE_CMD_JITTER = 32901,
  IMAGE_CMD_CIRCLE_1 = 32904,
  IMAGE_CMD_CIRCLE_0 = 32905,
  IMAGE_CMD_TWIST = 32906,
  IMAGE_CMD_CIRCLE_3 = 32907,
  IMAGE_CMD_CIRCLE_4 = 32909,
  IMAGE_CMD_STRETCH_LINKED = 32911,
  IMAGE_CMD_STRETCH_CHANNELS = 32912,
  IMAGE_CMD_EDGE_ENHANCE = 32914,
  IMAGE_CMD_SKEW = 32915,
  IMAGE_CMD_UNSHARP = 32932,
  IMAGE_CMD_TEXT_BLUR = 32933,
  IMAGE_CMD_RED_EYE = 32934,
  IMAGE_CMD_SOFT_SELECTION = 32935,
  IMAGE_CMD_SELECTIVE_BLUR = 32936,
  IMAGE_CMD_CUSTOM_FILTER = 32948,
  IMAGE_CMD_CANVAS = 32993,
  IMAGE_CMD_SATURATE_HSL = 32999,
  IMAGE_CMD_SATURATE_YUV = 33000,
  IMAGE_CMD_DESATURATE_YUV = 33001,
  IMAGE_CMD_AUTO_SATURATE = 33009,
  IMAGE_CMD_AUTO_SATURATE_HALF = 33010,
  IMAGE_CMD_STRETCH_LUMINANCE_CUT = 33020,
  IMAGE_CMD_STRETCH_LINKED_CUT = 33021,
  IMAGE_CMD_STRETCH_CHANNELS_CUT = 33022,
  IMAGE_CMD_ADAPTIVE_THRESHOLD = 33026,
  IMAGE_CMD_TRACE = 33035,
};

class CxImageManager {
 public:
  CxImageManager();
  virtual ~CxImageManager();
  CxImageManager(const CxImageManager&) = delete;
  CxImageManager& operator=(const CxImageManager&) = delete;

  // Replaces the image by one read from *bitmap (no palette, no transparency); the kit's result.
  bool CreateFromHBITMAP(HBITMAP* bitmap);
  // A new bitmap of the image's current size, owned by the caller; null without an image.
  HBITMAP ToHBITMAP(HDC dc, BOOL transparency);
  // The kit's pixel row, counted from the bottom; null outside the image.
  BYTE* GetRow(int row);
  void SetCommand(int id) { m_command = id; }
  // Runs the stored command on the image; an id that is not a command changes nothing. The
  // argument is not read and the value returned has no meaning beyond "the kit said yes".
  int ApplyCommand(int unused);
  // Carry the point list through a quarter turn of the image (its size as it is now).
  void RotatePointsLeft();
  void RotatePointsRight();

  CxImageSettings m_settings;
  CxImage* m_image = nullptr;
  int m_command = 0;
  std::vector<POINT> m_points;  // positions carried along by the quarter turns

 private:
  bool Run();
  bool ReduceDepth();
  bool ExpandCanvas();
  bool SoftenSelectionBorder();
  bool AutoSaturate(bool half);
};
