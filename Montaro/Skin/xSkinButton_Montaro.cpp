/*
 * Sets the button's colours and shaded fill once, at construction.
 */
#include "Montaro/Skin/xSkinButton_Montaro.h"

CxSkinButton_Montaro::CxSkinButton_Montaro() {
  m_clrText = 0xDCDCDC;
  SetStateColors(0x646464, 0x646464, 0xA0A0A0, 0x646464, 0x646464);
  m_bShadedFill = TRUE;
}
