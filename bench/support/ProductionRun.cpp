/*
 * Sets up project records and drives a production from the calling thread, polling until the
 * producer no longer reports that it is producing.
 */
#include "bench/support/ProductionRun.h"

#include <unistd.h>

#include <chrono>

namespace benchrun {

ProjectRecord& AddProject(CQorProjManager* pm, int64_t durationMs, float frameRate) {
  pm->projectList.projects.emplace_back();
  // The index of the record just appended: a third project gets 2.
  pm->currentProject = static_cast<int>(pm->projectList.projects.size()) - 1;
  ProjectRecord& project = pm->projectList.projects.back();
  project.duration = durationMs;
  project.videoInfo.frameRate = frameRate;
  return project;
}

bool ProduceToEnd(CAVProducer* producer, CQorProjManager* pm, const std::string& folder, const OutputSettings* settings,
                  double* startSeconds) {
  producer->projectManager = pm;
  producer->toolFolder = folder.c_str();
  producer->tempFolder = folder.c_str();
  const auto t0 = std::chrono::steady_clock::now();
  const bool started = producer->StartProduction(settings) == 1;
  // Covers the StartProduction call alone, and is written even when the start failed.
  if (startSeconds) *startSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  while (started && producer->IsProducing()) usleep(2000);
  // Reached after a failed start too.
  producer->player.Stop();
  return started;
}

}  // namespace benchrun
