// The editor's end-to-end test program runs in a private copy of the program folder, standing
// where the editor stands; the player's test program stands where the player does.
#include "tests/EndToEnd/kit/ProgramCopy.h"

bool MontaroBeforeTests(int argc, char** argv, int* exitCode) {
  const e2e::ProgramCopyPlan plan{
      MONTARO_PROGRAM_DIR, E2E_RUNS_DIR, "montaro", {{"lumivo/lumivo", E2E_LUMIVO_PROGRAM}}};
  return e2e::EnterProgramCopy(argc, argv, plan, exitCode);
}

int MontaroAfterTests(int result) { return e2e::LeaveProgramCopy(result); }
