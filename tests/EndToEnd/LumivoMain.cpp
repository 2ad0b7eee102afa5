// The player's end-to-end test program runs in a private copy of the program folder, standing
// where the player stands (unless the editor of a run started it from that run's folder).
#include "tests/EndToEnd/kit/ProgramCopy.h"

bool MontaroBeforeTests(int argc, char** argv, int* exitCode) {
  const e2e::ProgramCopyPlan plan{MONTARO_PROGRAM_DIR, E2E_RUNS_DIR, "lumivo/lumivo", {}};
  return e2e::EnterProgramCopy(argc, argv, plan, exitCode);
}

int MontaroAfterTests(int result) { return e2e::LeaveProgramCopy(result); }
