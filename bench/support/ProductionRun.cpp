#include "bench/support/ProductionRun.h"

#include <unistd.h>

namespace benchrun {

ProjectRecord& AddProject(CQorProjManager* pm, int64_t durationMs, float frameRate) {
  pm->projectList.projects.emplace_back();
  pm->currentProject = static_cast<int>(pm->projectList.projects.size()) - 1;
  ProjectRecord& project = pm->projectList.projects.back();
  project.duration = durationMs;
  project.videoInfo.frameRate = frameRate;
  return project;
}

bool ProduceToEnd(CAVProducer* producer, CQorProjManager* pm, const std::string& folder,
                  const OutputSettings* settings) {
  producer->projectManager = pm;
  producer->toolFolder = folder.c_str();
  producer->tempFolder = folder.c_str();
  const bool started = producer->StartProduction(settings) == 1;
  while (started && producer->IsProducing()) usleep(2000);
  producer->player.Stop();
  return started;
}

}  // namespace benchrun
