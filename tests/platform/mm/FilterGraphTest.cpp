// COM creation and the DirectShow audio graph: sources, rendering, state and position.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/CString.h"
#include "platform/mm/DShow.h"
#include "tests/support/AudioTestSupport.h"

namespace {

// Builds a DirectShow graph around a short WAV file and checks how it accepts sources, renders,
// plays and seeks. SetUp starts COM, creates one graph and asks that same object for its control
// and seeking interfaces, so the three pointers share its state. A test adds a source, finds its
// output pin and renders it before it runs the graph. TearDown gives back the interfaces before it
// ends COM.
class FilterGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    wav = CString(dir.File("tone.dat").c_str()).ToWide();  // a WAV file under another name
    // 2400 frames at 8000 Hz last 300 ms, which the tests expect as 300 * 10000 units of 100 ns.
    audio_test::WriteFile(dir.File("tone.dat"),
                          audio_test::WavBytes(1, 8000, 16, audio_test::Samples16(2400, 1, [](size_t i, int) {
                                                 return static_cast<int16_t>(i * 10);
                                               })));
  }
  // TearDown also runs when an assertion in SetUp fails, so a pointer may still be null here.
  void TearDown() override {
    if (seeking) seeking->Release();
    if (control) control->Release();
    if (graph) graph->Release();
    CoUninitialize();
  }
  ULONG CountFilters() { return audio_test::CountFilters(graph); }

  audio_test::TempDir dir;
  std::wstring wav;
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaSeeking* seeking = nullptr;
};

// A plain TEST without the fixture, because the first creation must happen before COM is
// initialised on this thread.
TEST(Com, CreationRules) {
  IGraphBuilder* g = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder, reinterpret_cast<void**>(&g)),
      CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // S_FALSE still counts as an initialisation and needs its own CoUninitialize, while the refused
  // change of mode does not. Hence two calls at the end.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  // An interface id passed as the class id, so no class is registered under it.
  EXPECT_EQ(CoCreateInstance(IID_IPin, nullptr, CLSCTX_INPROC, IID_IUnknown, reinterpret_cast<void**>(&g)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(
      CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder, reinterpret_cast<void**>(&g)),
      S_OK);
  IPin* nothing = nullptr;
  EXPECT_EQ(g->QueryInterface(IID_IPin, reinterpret_cast<void**>(&nothing)), E_NOINTERFACE);
  EXPECT_EQ(nothing, nullptr);
  // A count of zero also shows that the failed QueryInterface left no extra reference behind.
  EXPECT_EQ(g->Release(), 0u);
  CoUninitialize();
  CoUninitialize();
}

TEST_F(FilterGraphTest, SourcesOnlyForFilesWithAudio) {
  IBaseFilter* source = nullptr;
  EXPECT_EQ(graph->AddSourceFilter(CString(dir.File("missing.wav").c_str()).ToWide().c_str(), L"x", &source),
            VFW_E_NOT_FOUND);
  audio_test::WriteFile(dir.File("text.wav"), std::vector<uint8_t>(500, 'a'));
  EXPECT_EQ(graph->AddSourceFilter(CString(dir.File("text.wav").c_str()).ToWide().c_str(), L"x", &source),
            VFW_E_UNKNOWN_FILE_TYPE);
  // Neither refused file may leave a half-added filter in the graph.
  EXPECT_EQ(CountFilters(), 0u);

  ASSERT_EQ(graph->AddSourceFilter(wav.c_str(), wav.c_str(), &source), S_OK);
  IPin* pin = nullptr;
  EXPECT_EQ(source->FindPin(L"Input", &pin), VFW_E_NOT_FOUND);
  ASSERT_EQ(source->FindPin(L"Output", &pin), S_OK);
  EXPECT_EQ(graph->Render(pin), S_OK);
  // The second Render must fail without adding another renderer, which the count of two confirms.
  EXPECT_EQ(graph->Render(pin), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(CountFilters(), 2u);  // the source and its renderer
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 300 * 10000);
  pin->Release();
  EXPECT_EQ(graph->RemoveFilter(source), S_OK);
  EXPECT_EQ(graph->RemoveFilter(source), VFW_E_NOT_IN_GRAPH);
  // Removal drops only the graph's hold; the reference handed out by AddSourceFilter is still the
  // test's to release.
  source->Release();
  EXPECT_EQ(CountFilters(), 1u);  // the renderer stays, disconnected
}

TEST_F(FilterGraphTest, RunPlaysToTheEndAndStopKeepsThePlace) {
  IBaseFilter* source = nullptr;
  ASSERT_EQ(graph->AddSourceFilter(wav.c_str(), nullptr, &source), S_OK);
  IPin* pin = nullptr;
  ASSERT_EQ(source->FindPin(L"Output", &pin), S_OK);
  ASSERT_EQ(graph->Render(pin), S_OK);
  pin->Release();
  // -1 is none of the graph states, so GetState has to write the value.
  OAFilterState state = -1;
  ASSERT_EQ(control->GetState(200, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  ASSERT_EQ(control->Run(), S_OK);
  control->GetState(200, &state);
  EXPECT_EQ(state, State_Running);
  LONGLONG position = 0;
  // Waits for exact equality, so the position must settle on the duration and not run past it.
  ASSERT_TRUE(audio_test::WaitUntil([&] {
    seeking->GetCurrentPosition(&position);
    return position == 300 * 10000;
  }));
  control->GetState(200, &state);
  EXPECT_EQ(state, State_Running);  // the end of the file does not stop the graph
  ASSERT_EQ(control->Stop(), S_OK);

  LONGLONG at = 100 * 10000;  // 100 ms
  ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  seeking->GetCurrentPosition(&position);
  EXPECT_EQ(position, at);
  // Only the current position can be set; asking for a stop position as well is refused.
  EXPECT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, &at, AM_SEEKING_AbsolutePositioning), E_NOTIMPL);
  ASSERT_EQ(control->Pause(), S_OK);
  control->GetState(200, &state);
  EXPECT_EQ(state, State_Paused);
  // Gives a clock that wrongly kept running 50 ms to move the position away from 100 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  seeking->GetCurrentPosition(&position);
  EXPECT_EQ(position, at) << "a paused graph holds its place";
  source->Release();
}

}  // namespace
