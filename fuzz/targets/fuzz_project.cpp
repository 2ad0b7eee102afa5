// The project file as the editor opens it: the record tree, then what the editor does with a
// loaded project (the timeline's length, the play list, undo and redo, saving). The clip sources
// named in the file are never opened (the decoders' own readers have targets of their own), so
// the services hand out no decoders; everything else is the recording container's.
#include <fstream>
#include <iterator>
#include <vector>

#include "ReUse/HulTimeline/PlayTrack.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

class NoSourceServices : public QorModelServices {
 public:
  ClipDecoderRef CreateRecordingDecoder(const CString&, const CString&) override { return nullptr; }
};

std::vector<char> ReadAll(const CString& path) {
  std::ifstream in(path.GetString(), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NoSourceServices services;
  const CString path = fuzz::WriteScratchFile("project.umproj", data, size);
  CQorProjManager manager;
  manager.SetServices(&services);
  if (!manager.LoadProject(path)) return 0;

  manager.GetDisplayDuration();
  const ProjectRecord* project = manager.GetCurrentProject();
  const int64_t middle = manager.GetDuration() / 2;
  for (int t = 0; project && t < project->trackCount(); ++t) manager.FindClipAtTime(t, middle);
  {
    PlayList list;
    manager.BuildPlayList(&list);
  }
  if (manager.PushUndo()) {
    manager.Undo();
    manager.Redo();
  }

  // Saving what was loaded and loading that again gives the same file.
  const CString saved = fuzz::ScratchPath("saved.umproj");
  if (!manager.WriteProjectFile(saved)) return 0;
  CQorProjManager reloaded;
  reloaded.SetServices(&services);
  if (!reloaded.LoadProject(saved)) std::abort();
  const CString savedAgain = fuzz::ScratchPath("saved-again.umproj");
  if (!reloaded.WriteProjectFile(savedAgain) || ReadAll(saved) != ReadAll(savedAgain)) std::abort();
  return 0;
}
