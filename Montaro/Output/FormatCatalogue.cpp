/*
 * Turns an XML profile file into parallel arrays of profiles, names, icon names and pictures, and
 * works out from one profile what the encoder lists should contain and select. Loading comes first
 * and needs the two path members set; after that a profile is fetched by index and handed to
 * FillEncoderLists. That function splits the comma-separated lists into items, rewrites the stored
 * defaults in the wording of the items, and finds the match by prefix. The video and audio halves
 * are handled separately, and each depends on whether its encoder list has items.
 */
#include "Montaro/Output/FormatCatalogue.h"

#include <strings.h>

#include "Montaro/Output/OutputSettings.h"
#include "ReUse/AppData.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"

namespace {

// The members of a profile and the child elements they are read from.
struct ProfileText {
  // A pointer to member lets one loop fill many fields: each table row pairs a field with its
  // element, so reading a further element takes only a new row.
  CString FormatProfile::*member;
  const char* element;
};
// Children of `FormatInfo`.
const ProfileText kProfileTexts[] = {
    {&FormatProfile::description, "description"},       {&FormatProfile::videoEncoderList, "VideoEnclist"},
    {&FormatProfile::resolutionList, "Resolution"},     {&FormatProfile::frameRateList, "FrameRate"},
    {&FormatProfile::videoBitrateList, "VideoBitrate"}, {&FormatProfile::audioEncoderList, "AudioEnclist"},
    {&FormatProfile::sampleRateList, "SampleRate"},     {&FormatProfile::channelList, "Channel"},
    {&FormatProfile::audioBitrateList, "AudioBitrate"},
};
// Children of its `EncParam`: the defaults.
const ProfileText kProfileDefaults[] = {
    {&FormatProfile::sampleRate, "SampleRate"},
    {&FormatProfile::width, "Width"},
    {&FormatProfile::height, "Height"},
    {&FormatProfile::audioEncoder, "AudioEncoder"},
    {&FormatProfile::videoEncoder, "VideoEncoder"},
    {&FormatProfile::channels, "Channels"},
    {&FormatProfile::frameRate, "FrameRate"},
    {&FormatProfile::audioBitrate, "AudioBitrate"},
    {&FormatProfile::videoBitrate, "VideoBitrate"},
};

}  // namespace

// The label list stores the address of the name array, not a copy, so names loaded later show
// through it. That address is valid only as long as this object lives.
CFormatCatalogue::CFormatCatalogue() { m_arrLabelLists.Add(&m_arrNames); }

CFormatCatalogue::~CFormatCatalogue() { FreePictures(); }

// The array holds untyped pointers, so the cast is needed for the image destructor to run. Null
// entries are harmless to delete.
void CFormatCatalogue::FreePictures() {
  for (void* picture : m_arrPictures) delete static_cast<Gdiplus::Image*>(picture);
  m_arrPictures.RemoveAll();
}

FormatProfile CFormatCatalogue::GetProfile(INT_PTR index) const {
  if (index < 0 || index >= m_arrProfiles.GetSize()) return FormatProfile();
  return m_arrProfiles.GetAt(index);
}

// The name is used as a query relative to the node, so it finds direct children only. A null node,
// an empty name and a missing child give the same empty text.
CString CFormatCatalogue::GetChildText(const IXMLDOMNodePtr& node, const CString& name) {
  if (!node || name.IsEmpty()) return CString();
  IXMLDOMNodePtr child = node->selectSingleNode(name);
  return child ? child->GetnodeTypedValue() : CString();
}

void CFormatCatalogue::LoadProfiles() {
  // Only a catalogue with profiles counts as loaded. After a failed attempt the next call tries
  // again, which is why the arrays are cleared below.
  if (!m_arrProfiles.IsEmpty()) return;
  FreePictures();
  m_arrNames.RemoveAll();
  m_arrIconNames.RemoveAll();
  m_arrProfiles.RemoveAll();

  IXMLDOMDocumentPtr doc;
  if (FAILED(doc.CreateInstance(CLSID_DOMDocument))) return;
  // The profile file is read through a plain-text copy beside it.
  const CString textPath = m_strProfilePath + ".tmp";
  ExportAppDataText(m_strProfilePath, textPath);
  if (doc->load(textPath) == VARIANT_TRUE) {
    IXMLDOMNodeListPtr infos = doc->selectNodes("Product/FormatInfo");
    for (long i = 0; i < infos->Getlength(); ++i) {
      IXMLDOMNodePtr info = infos->Getitem(i);
      CString icon, format;
      IXMLDOMNamedNodeMapPtr attributes = info->Getattributes();
      for (long a = 0; a < attributes->Getlength(); ++a) {
        IXMLDOMNodePtr attribute = attributes->Getitem(a);
        const CString attrName = attribute->GetnodeName();
        if (attrName.CompareNoCase("icon") == 0) icon = attribute->Gettext();
        if (attrName.CompareNoCase("Format") == 0) format = attribute->Gettext();
      }
      // An entry without a format or a name is skipped before anything is added, so the four
      // arrays stay the same length and share one index.
      if (format.IsEmpty()) continue;
      const CString name = GetChildText(info, "name");
      if (name.IsEmpty()) continue;
      const CString picturePath = m_strImageFolder + "/" + icon + ".dat";
      Gdiplus::Image* picture = CFileManager::FileExists(picturePath) ? LoadAppDataImage(picturePath) : nullptr;
      // Added even when null, to keep the picture array in step with the others.
      m_arrPictures.Add(picture);
      m_arrNames.Add(name);
      m_arrIconNames.Add(icon);

      FormatProfile profile;
      profile.name = name;
      profile.format = format;
      // SampleRate, FrameRate and the two bit rates occur both here, as lists, and under EncParam,
      // as defaults. They do not collide, because the lookup sees only direct children.
      for (const ProfileText& t : kProfileTexts) profile.*t.member = GetChildText(info, t.element);
      if (IXMLDOMNodePtr defaults = info->selectSingleNode("EncParam"))
        for (const ProfileText& t : kProfileDefaults) profile.*t.member = GetChildText(defaults, t.element);
      m_arrProfiles.Add(profile);
    }
  }
  // The plain-text copy is needed only during the load and is removed whether or not parsing
  // succeeded.
  if (CFileManager::FileExists(textPath)) DeleteFileA(textPath);
}

void SplitComboItems(const CString& list, CStringArray* items, const CString& separator) {
  if (!items) return;
  items->RemoveAll();
  CStringArray pieces;
  CStringManager::SplitString(list, separator, &pieces, 0, CString());
  // The loop variable is a copy, since Trim changes the string it is called on. "25 fps, 29.97
  // fps" becomes "25 fps" and "29.97 fps".
  for (CString piece : pieces) items->Add(piece.Trim());
}

int FindComboPrefix(const CStringArray& items, int start, const CString& text) {
  const int count = static_cast<int>(items.GetSize());
  if (count == 0) return -1;
  // An index outside the list starts the search at item 0, any other just after it. With three
  // items and start 0 the order is 1, 2, 0, so item 0 is still found, but last. With start 2,
  // first is 3 and the modulo brings it back to 0.
  const int first = (start < 0 || start >= count) ? 0 : start + 1;
  for (int n = 0; n < count; ++n) {
    const int i = (first + n) % count;
    const CString& item = items.GetAt(i);
    // The length test lets only items at least as long as the text match. An empty text matches
    // the first item tried.
    if (item.GetLength() >= text.GetLength() && strncasecmp(item, text, static_cast<size_t>(text.GetLength())) == 0)
      return i;
  }
  return -1;
}

namespace {

// Marks the box for refilling even if the list yields no items, and drops the old selection, whose
// index would refer to the earlier items.
void Fill(EncoderBox* box, const CString& list) {
  box->filled = true;
  SplitComboItems(list, &box->items, ",");
  box->selected = -1;
}

void Select(EncoderBox* box, const CString& text) { box->selected = FindComboPrefix(box->items, 0, text); }

// An encoder default selects its item; an empty one selects the first item.
void SelectEncoder(EncoderBox* box, const CString& text) {
  // Handled apart because a prefix search with empty text would start at item 1 and so pick the
  // second item of a longer list.
  if (text.IsEmpty())
    box->selected = box->items.IsEmpty() ? -1 : 0;
  else
    Select(box, text);
}

CString KbpsText(const CString& bitsPerSecond) {
  CString text;
  // Integer division drops the remainder: 1500000 gives "1500 kbps", and so does 1500999.
  text.Format("%d kbps", LeadingInt(bitsPerSecond) / 1000);
  return text;
}

}  // namespace

// The filled flags are only ever set here, not cleared, so the caller should pass a fresh
// EncoderLists. Otherwise a box left untouched would still be marked from an earlier profile.
void FillEncoderLists(const FormatProfile& profile, EncoderLists* lists) {
  if (!lists) return;
  EncoderBox* box = lists->boxes;

  Fill(&box[kBoxVideoEncoder], profile.videoEncoderList);
  const bool video = !box[kBoxVideoEncoder].items.IsEmpty();
  for (int b : {kBoxVideoEncoder, kBoxFrameRate, kBoxResolution, kBoxVideoBitrate}) box[b].enabled = video;
  if (video) {
    SelectEncoder(&box[kBoxVideoEncoder], profile.videoEncoder);
    // The rate is stored in thousandths and must be worded like the list items: 25000 becomes "25
    // fps", and 29970 leaves a fraction and becomes "29.97 fps".
    const float fps = static_cast<float>(LeadingInt(profile.frameRate)) / 1000.0f;
    CString rate;
    if (fps - static_cast<float>(static_cast<int>(fps)) > 1e-7f)
      rate.Format("%.2f fps", fps);
    else
      rate.Format("%d fps", static_cast<int>(fps));
    Fill(&box[kBoxFrameRate], profile.frameRateList);
    Select(&box[kBoxFrameRate], rate);
    Fill(&box[kBoxResolution], profile.resolutionList);
    // Joined with "*" as in the resolution items, so 640 and 480 look for "640*480".
    Select(&box[kBoxResolution], profile.width + "*" + profile.height);
    Fill(&box[kBoxVideoBitrate], profile.videoBitrateList);
    Select(&box[kBoxVideoBitrate], KbpsText(profile.videoBitrate));
  }

  Fill(&box[kBoxAudioEncoder], profile.audioEncoderList);
  const bool audio = !box[kBoxAudioEncoder].items.IsEmpty();
  for (int b : {kBoxAudioEncoder, kBoxSampleRate, kBoxChannels, kBoxAudioBitrate}) box[b].enabled = audio;
  if (!audio) return;
  SelectEncoder(&box[kBoxAudioEncoder], profile.audioEncoder);
  Fill(&box[kBoxSampleRate], profile.sampleRateList);
  Select(&box[kBoxSampleRate], profile.sampleRate);
  Fill(&box[kBoxChannels], profile.channelList);
  // The prefix match lets a short default find a longer item: "2" selects "2 (Stereo)".
  Select(&box[kBoxChannels], profile.channels);
  Fill(&box[kBoxAudioBitrate], profile.audioBitrateList);
  Select(&box[kBoxAudioBitrate], KbpsText(profile.audioBitrate));
}
