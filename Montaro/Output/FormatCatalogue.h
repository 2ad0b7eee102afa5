// The output-format catalogue of one profile page of the output wizard (the format page reads the
// file formats, the device page the devices): the profiles loaded from a shipped profile file,
// their pictures, names and icon names, the chosen profile, and the contents the page's eight
// encoder lists take for a profile. Nothing here touches a window: the page applies
// `EncoderLists` to its drop-down lists (each box: refill when `filled`, select `selected`,
// enable or disable).
//
// Profile file: XML with a root `Product` and any number of `FormatInfo` children; on each the
// attributes `icon` and `Format` (names compared ignoring case) and the children `name`,
// `description`, `VideoEnclist`, `Resolution`, `FrameRate`, `VideoBitrate`, `AudioEnclist`,
// `SampleRate`, `Channel`, `AudioBitrate` and `EncParam` (with `SampleRate`, `Width`, `Height`,
// `AudioEncoder`, `VideoEncoder`, `Channels`, `FrameRate`, `AudioBitrate`, `VideoBitrate`).
#pragma once

#include "Montaro/Output/FormatProfile.h"
#include "platform/base/base.h"
#include "platform/xml/MsXml.h"

// The encoder lists of a profile page, in the order of their control ids.
enum EncoderBoxIndex {
  kBoxVideoEncoder,
  kBoxFrameRate,
  kBoxResolution,
  kBoxVideoBitrate,
  kBoxAudioEncoder,
  kBoxSampleRate,
  kBoxChannels,
  kBoxAudioBitrate,
  kEncoderBoxCount
};
// Control ids of the eight lists on the profile pages.
inline constexpr UINT kEncoderBoxIds[kEncoderBoxCount] = {1047, 1048, 1049, 1198, 1199, 1200, 1201, 1202};

// What one drop-down list becomes.
struct EncoderBox {
  bool filled = false;  // false: the list keeps the items it has
  CStringArray items;
  int selected = -1;  // -1: no selection
  bool enabled = false;
};
struct EncoderLists {
  EncoderBox boxes[kEncoderBoxCount];
};

class CFormatCatalogue {
 public:
  CFormatCatalogue();
  virtual ~CFormatCatalogue();
  CFormatCatalogue(const CFormatCatalogue&) = delete;
  CFormatCatalogue& operator=(const CFormatCatalogue&) = delete;

  // Set before loading: the shipped profile file and the folder of its pictures.
  CString m_strProfilePath;
  CString m_strImageFolder;

  // Builds the catalogue from the profile file once; nothing when it already holds profiles. A
  // file that is missing or not well-formed leaves it empty.
  void LoadProfiles();

  INT_PTR GetProfileCount() const { return m_arrProfiles.GetSize(); }
  // A copy of the profile; an empty profile for an index out of range.
  FormatProfile GetProfile(INT_PTR index) const;
  int GetChosenIndex() const { return m_nChosen; }
  void SetChosenIndex(int index) { m_nChosen = index; }
  FormatProfile GetChosenProfile() const { return GetProfile(m_nChosen); }

  // Per profile: its picture (a Gdiplus::Image*, null without one; owned by the catalogue), its
  // name and its icon name. `m_arrLabelLists` holds one element, the name array, as the grid
  // picker takes its labels.
  const CPtrArray& GetPictures() const { return m_arrPictures; }
  const CStringArray& GetNames() const { return m_arrNames; }
  const CStringArray& GetIconNames() const { return m_arrIconNames; }
  CPtrArray* GetLabelLists() { return &m_arrLabelLists; }

  // The text of the first child element `name` below the node; empty when there is none.
  static CString GetChildText(const IXMLDOMNodePtr& node, const CString& name);

 private:
  void FreePictures();

  CArray<FormatProfile> m_arrProfiles;
  CPtrArray m_arrPictures;
  CStringArray m_arrNames;
  CStringArray m_arrIconNames;
  CPtrArray m_arrLabelLists;
  int m_nChosen = 0;
};

// The contents of the eight encoder lists for a profile, with its defaults selected. When the
// profile has no video encoder, the four video lists are disabled and keep their items; the same
// for the audio lists.
void FillEncoderLists(const FormatProfile& profile, EncoderLists* lists);

// The items of a list text: split at every separator (an empty piece, also after a trailing
// separator, is an empty item), each piece trimmed of white space.
void SplitComboItems(const CString& list, CStringArray* items, const CString& separator);

// The item a drop-down list selects for a text with its start index: the search begins after
// `start`, wraps round, and takes the first item that begins with the text ignoring case; -1 when
// none does.
int FindComboPrefix(const CStringArray& items, int start, const CString& text);
