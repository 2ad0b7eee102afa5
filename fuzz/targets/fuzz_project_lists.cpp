// The project's companion lists as the editor reloads them: callouts (".cot"), captions (".cap"),
// effect lists (".spe"), cursor effects with their pictures (".cse"), quizzes and surveys
// (".sqz"), markers (".mrk"), transitions (".tsn") and the time list. The first input byte picks
// the list; what was read is saved and read back, as the panels do after every edit.
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

// `save` returns how many records the saved file holds, or -1 when it was not saved.
template <class T, class Load, class Save>
void LoadSaveLoad(const CString& path, const CString& saved, Load load, Save save) {
  CArray<T> list;
  load(path, &list);
  if (list.IsEmpty()) return;
  const INT_PTR stored = save(saved, list);
  if (stored < 0) return;
  CArray<T> again;
  load(saved, &again);
  if (again.GetSize() != stored) std::abort();  // a saved list reads back whole
}

// The count of a list that the saver wrote, or -1.
template <class T>
INT_PTR Saved(int result, const CArray<T>& list) {
  return result ? list.GetSize() : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QorModelServices services;
  if (size < 1) return 0;
  const CString path = fuzz::WriteScratchFile("list", data + 1, size - 1);
  const CString saved = fuzz::ScratchPath("saved");
  const CString temp = fuzz::ScratchPath("cursor.png");
  CQorProjManager m;
  m.SetServices(&services);
  switch (data[0] % 8) {
    case 0:
      LoadSaveLoad<CalloutRecord>(
          path, saved, [&](const CString& p, CArray<CalloutRecord>* l) { m.LoadCalloutRecords(p, l); },
          [&](const CString& p, const CArray<CalloutRecord>& l) { return Saved(m.SaveCalloutRecords(p, l), l); });
      break;
    case 1:
      LoadSaveLoad<CaptionRecord>(
          path, saved, [&](const CString& p, CArray<CaptionRecord>* l) { m.LoadCaptionRecords(p, l); },
          [&](const CString& p, const CArray<CaptionRecord>& l) { return Saved(m.SaveCaptionRecords(p, l), l); });
      break;
    case 2:
      LoadSaveLoad<EffectList>(
          path, saved, [&](const CString& p, CArray<EffectList>* l) { m.LoadEffectLists(p, l); },
          [&](const CString& p, const CArray<EffectList>& l) {
            CArray<EffectList> copy;  // lists without id or entries are dropped from it as they are saved
            copy.Copy(l);
            return Saved(m.SaveEffectLists(p, &copy), copy);
          });
      break;
    case 3:
      LoadSaveLoad<CursorRecord>(
          path, saved, [&](const CString& p, CArray<CursorRecord>* l) { m.LoadCursorRecords(p, temp, l); },
          [&](const CString& p, const CArray<CursorRecord>& l) {
            return Saved(m.SaveCursorRecords(p, fuzz::ScratchPath(""), l), l);
          });
      break;
    case 4:
      LoadSaveLoad<SurveyRecord>(
          path, saved, [&](const CString& p, CArray<SurveyRecord>* l) { services.LoadSurveyData(p, l, 0); },
          [&](const CString& p, const CArray<SurveyRecord>& l) { return Saved(services.SaveSurveyData(p, l), l); });
      break;
    case 5:
      LoadSaveLoad<MarkerRecord>(
          path, saved, [&](const CString& p, CArray<MarkerRecord>* l) { m.LoadMarkerRecords(p, l); },
          [&](const CString& p, const CArray<MarkerRecord>& l) { return Saved(m.SaveMarkerRecords(p, l), l); });
      break;
    case 6:
      LoadSaveLoad<TransitionRecord>(
          path, saved, [&](const CString& p, CArray<TransitionRecord>* l) { m.LoadTransitionList(p, l); },
          [&](const CString& p, const CArray<TransitionRecord>& l) { return Saved(m.SaveTransitionList(p, l), l); });
      break;
    case 7:
      LoadSaveLoad<int64_t>(
          path, saved, [&](const CString& p, CArray<int64_t>* l) { m.LoadTimeList(p, l); },
          [&](const CString& p, const CArray<int64_t>& l) { return Saved(m.SaveTimeList(p, l), l); });
      break;
  }
  return 0;
}
