// GDI+ text: FontFamily, Font and StringFormat. Face names resolve through the shared face table
// of the GDI module, so "Arial" or "SimSun" find the faces installed here; text is laid out and
// drawn with Pango.
#pragma once

#include <string>

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

class Graphics;
class FontCollection;

constexpr int LF_FACESIZE_GDIPLUS = 32;

class FontFamily {
 public:
  FontFamily();
  FontFamily(const WCHAR* name, const FontCollection* collection = nullptr);
  virtual ~FontFamily() = default;
  FontFamily* Clone() const { return new FontFamily(*this); }

  static const FontFamily* GenericSansSerif();
  static const FontFamily* GenericSerif();
  static const FontFamily* GenericMonospace();

  // The name the family was asked for (at most 31 characters and a zero).
  Status GetFamilyName(WCHAR name[LF_FACESIZE_GDIPLUS], LANGID language = 0) const;
  BOOL IsAvailable() const { return !resolved_.empty(); }
  BOOL IsStyleAvailable(INT) const { return IsAvailable(); }
  // Metrics in design units of an em of 2048 units.
  WORD GetEmHeight(INT style) const;
  WORD GetCellAscent(INT style) const;
  WORD GetCellDescent(INT style) const;
  WORD GetLineSpacing(INT style) const;
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // The family name handed to Pango.
  const std::string& ResolvedName() const { return resolved_; }

 private:
  std::wstring requested_;
  std::string resolved_;
  mutable Status last_ = Ok;
};

// The family name resolves as GDI's face names do (FontMatch.h): a substitution table, then
// fontconfig; metrics come from the face found.
class Font {
 public:
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
       const FontCollection* collection = nullptr);
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  virtual ~Font() = default;
  Font* Clone() const { return new Font(*this); }

  Status GetFamily(FontFamily* family) const;
  REAL GetSize() const { return size_; }
  INT GetStyle() const { return style_; }
  Unit GetUnit() const { return unit_; }
  // The line spacing in the graphics' page units (pixels here), or at a resolution.
  REAL GetHeight(const Graphics* graphics) const;
  REAL GetHeight(REAL dpi) const;
  BOOL IsAvailable() const { return family_.IsAvailable(); }
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // The em height in pixels at 96 dots per inch (world units for UnitWorld and UnitPixel).
  double EmPixels() const;
  const FontFamily& Family() const { return family_; }

 private:
  FontFamily family_;
  REAL size_;
  INT style_;
  Unit unit_;
  mutable Status last_ = Ok;
};

class StringFormat {
 public:
  explicit StringFormat(INT formatFlags = 0, LANGID language = 0);
  StringFormat(const StringFormat* format);
  virtual ~StringFormat() = default;
  StringFormat* Clone() const { return new StringFormat(*this); }

  static const StringFormat* GenericDefault();
  static const StringFormat* GenericTypographic();

  Status SetFormatFlags(INT flags) {
    flags_ = flags;
    return Ok;
  }
  INT GetFormatFlags() const { return flags_; }
  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment() const { return align_; }
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment() const { return lineAlign_; }
  Status SetTrimming(StringTrimming trimming);
  StringTrimming GetTrimming() const { return trimming_; }
  Status SetHotkeyPrefix(HotkeyPrefix prefix) {
    prefix_ = prefix;
    return Ok;
  }
  HotkeyPrefix GetHotkeyPrefix() const { return prefix_; }
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

 private:
  INT flags_;
  StringAlignment align_ = StringAlignmentNear;
  StringAlignment lineAlign_ = StringAlignmentNear;
  StringTrimming trimming_ = StringTrimmingCharacter;
  HotkeyPrefix prefix_ = HotkeyPrefixNone;
  mutable Status last_ = Ok;
};

}  // namespace Gdiplus
