// The project and production steps the production benches share.
#pragma once

#include <cstdint>
#include <string>

#include "ReUse/HulTimeline/AVProducer.h"

namespace benchrun {

// A new project in `pm`, made its current one: `durationMs` long at `frameRate`, without tracks.
ProjectRecord& AddProject(CQorProjManager* pm, int64_t durationMs, float frameRate);

// Runs the production of the current project of `pm` with `settings` to its end (its sample and
// temporary files in `folder`), then stops the player; true when the production started. The
// seconds its start took (the sample made, the writer opened, the play started) go to
// *startSeconds when given.
bool ProduceToEnd(CAVProducer* producer, CQorProjManager* pm, const std::string& folder, const OutputSettings* settings,
                  double* startSeconds = nullptr);

}  // namespace benchrun
