// The player's display tier runs in a private copy of the program folder, standing where the
// player stands.
#include "tests/EndToEnd/kit/ProgramCopy.h"

bool MontaroBeforeTests(int argc, char** argv, int* exitCode) {
  const e2e::ProgramCopyPlan plan{MONTARO_PROGRAM_DIR, E2E_RUNS_DIR, "lumivo/lumivo", {}};
  return e2e::EnterProgramCopy(argc, argv, plan, exitCode);
}

int MontaroAfterTests(int result) { return e2e::LeaveProgramCopy(result); }
