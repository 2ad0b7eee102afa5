// Puts the editor's dialogs into the seams through which its windows reach one another: the
// gradient and transparency pickers of the annotation pages, the effect-parameter child of the clip
// settings, the colour picker of that child, the clip settings'
// preset lists, the panels' media preview and camera recorder, the caption editor's font and grid
// pages, and the output wizard's profile picker. The program calls InstallEditorSeams() once at
// start-up.
#pragma once

#include <memory>

#include "Montaro/ClipConfig/EffectParamSeam.h"
#include "platform/base/Collections.h"

class CWnd;
class CPreviewMediaDlg;
class COutputProfilePicker;
struct CaptionRecord;

void InstallEditorSeams();

// The effect-parameter child (template 270) with the items, as a shown child of parent; null when
// its window cannot be made.
std::unique_ptr<CWnd> MakeImageEffectChild(CWnd* parent, const EffectParamChildItems& items);
// The items of the caption editor's font page, bound to the caption's style in place.
EffectParamChildItems CaptionFontItems(CaptionRecord* caption);
// Shows the preview popup playing the file.
void ShowMediaPreview(CPreviewMediaDlg* preview, const CString& path, const CString& appFolder,
                      const CString& tempFolder);
// Runs the camera recorder; on IDOK *recordedFile holds the recorded file.
int RunCameraRecorder(CString* recordedFile);
// The output wizard's profile picker over the pop-up grid picker.
COutputProfilePicker* MakeProfileGridPicker();
