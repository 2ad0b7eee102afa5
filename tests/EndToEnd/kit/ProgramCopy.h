// The program folder of an end-to-end test run: a private copy of the program folder that the
// build assembled, with the test program standing in it where the real program stands, so that
// everything the program finds beside its executable (data files, tools, Temp/, Proj/, settings)
// is found in the copy and nothing leaks between runs or into the build.
//
// A test program calls EnterProgramCopy first thing (from MontaroBeforeTests): it makes the copy and
// starts itself again from there with the same arguments; in the copy it goes on with the tests.
// LeaveProgramCopy removes the copy after a run whose tests all passed and keeps it (for its
// pictures, outputs and reports) otherwise.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct ProgramCopyPlan {
  std::string builtFolder;  // the program folder the build assembled
  std::string runsFolder;   // where the copies are made, one folder per run
  std::string ownPlace;     // where the test program stands in the copy ("montaro", "lumivo/lumivo")
  // Further files of the copy replaced by other programs: (place in the copy, program).
  std::vector<std::pair<std::string, std::string>> standIns;
};

// In the copy already (or only listing the tests): true, and the tests run. Otherwise makes the
// copy and starts the program again in it; false only when that failed (*exitCode is then 1).
bool EnterProgramCopy(int argc, char** argv, const ProgramCopyPlan& plan, int* exitCode);
// Removes the copy when `result` is 0; answers `result`.
int LeaveProgramCopy(int result);

// Makes another copy of a program folder the build assembled, its programs linked as in a run's
// copy: for a test that starts the real programs as processes of their own. False when it failed.
bool CopyProgramFolder(const std::string& builtFolder, const std::string& to);

// Places the program `builtRelative` of the program folder the build assembled (`builtFolder`) in
// the run's copy at `placeRelative` (the test program stands at the program's own place), so that
// it finds its data, Temp/ and Proj/ there as the real program does: for a test that starts it as a
// process of its own. Its path there; empty when it could not be placed.
std::string PlaceRealProgram(const std::string& builtFolder, const std::string& builtRelative,
                             const std::string& placeRelative);

// The report that the player's test program, standing where the player stands and started by the
// editor, writes as it ends (GTEST_OUTPUT=xml:`path`), waited for within the long limit and checked to
// tell of one case that passed: its text, for what else the caller looks for in it ("" when none came).
std::string PassedPlayerReport(const std::string& path);

// The folder of the running program (in a run: its place in the copy).
std::string ProgramFolder();
// The copy's top folder (the editor's program folder); empty outside a copy.
std::string ProgramCopyRoot();

}  // namespace e2e
