// CSelectParticleDlg: the modal picker of a particle picture. It shows the pictures of the effect
// engine in a grid picker and returns the index of the chosen one.
#pragma once

#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_SELECT_PARTICLE 283

class CSelectParticleDlg;
typedef void (*ParticleChosenCallback)(CSelectParticleDlg* picker);

class CSelectParticleDlg : public CBaseSkinDlg {
 public:
  explicit CSelectParticleDlg(CWnd* pParent = nullptr);
  ~CSelectParticleDlg() override = default;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOK;
  CSelectDlg m_selectDlg;
  CPtrArray* m_pNameLists = nullptr;  // CStringArray* per list, the effect engine's
  CPtrArray* m_pImages = nullptr;     // Gdiplus::Image* per picture, the effect engine's
  int m_nSelected = 0;
  ParticleChosenCallback m_pfnChosen = nullptr;
  void* m_pContext = nullptr;  // the effect's parameter block

  // The picture at the selected index; null when there is none.
  Gdiplus::Image* SelectedImage() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
